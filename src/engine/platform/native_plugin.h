// The seam to a native plugin reached by name (the services plugin on handhelds): a dynamic object
// called by method name with dynamic values, probed for methods and signals, whose signals are
// delivered queued: a handler runs later on the main loop, never inside the emission, whichever
// thread emits. The desktop has no plugins; tests register a scripted one (ScriptedPlugin).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/variant.h"

namespace engine {

class NativePlugin : public Object {
public:
    using Args = std::vector<Variant>;
    using Handler = std::function<void(const Args &)>;
    using ConnectionId = std::uint64_t;

    NativePlugin() = default;
    ~NativePlugin() override;
    NativePlugin(const NativePlugin &) = delete;
    NativePlugin &operator=(const NativePlugin &) = delete;

    virtual bool has_method(const std::string &name) const = 0;
    // The methods the plugin says it implements, when it answers that query; callers that probe
    // use this list in preference to `has_method` when it is offered.
    virtual std::optional<std::vector<std::string>> implemented_methods() const {
        return std::nullopt;
    }
    virtual bool has_signal(const std::string &name) const = 0;
    // Calls `name`; null for a method the plugin lacks (and for methods that answer nothing).
    virtual Variant call(const std::string &name, const Args &args = {}) = 0;

    // A probe as callers make it: the offered method list when there is one, else `has_method`.
    bool probe_method(const std::string &name) const;

    // Connects `handler` to `signal`, delivered queued on the main loop; with a `receiver`, it
    // is dropped once the receiver is freed (also for emissions already queued). 0 when the
    // plugin does not declare the signal.
    ConnectionId connect(const std::string &signal, Handler handler,
                         const Object *receiver = nullptr);
    void disconnect(ConnectionId id);
    // Disconnects every handler of `receiver`.
    void disconnect_all(const Object *receiver);
    int connection_count(const std::string &signal) const;

protected:
    // Any thread: queues one delivery per connected handler on the main loop's queue. Handlers
    // disconnected before their turn do not run.
    void emit_signal(const std::string &signal, Args args);

private:
    struct Slot {
        ConnectionId id = 0;
        std::string signal;
        Handler handler;
        WeakRef<Object> receiver;
        bool has_receiver = false;
        std::atomic<bool> connected{true};
    };
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Slot>> _slots;
    ConnectionId _next_id = 1;
};

}  // namespace engine
