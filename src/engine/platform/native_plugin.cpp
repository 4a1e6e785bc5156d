/*
 * Keeps the handlers connected to a plugin's signals as shared slots and turns each emission into
 * one queued call per matching slot. The mutex guards the slot list; the queued calls run without
 * it, so the atomic connected flag is what stops a call that is already queued. Slots are shared
 * so that a queued call can still read its slot after the list has dropped it.
 */
#include "engine/platform/native_plugin.h"

#include <algorithm>

#include "engine/core/deferred_queue.h"

namespace engine {

NativePlugin::~NativePlugin() {
    std::lock_guard lock(_mutex);
    for (auto &slot : _slots) slot->connected = false;
}

bool NativePlugin::probe_method(const std::string &name) const {
    // An offered list is final: a name missing from it counts as absent, and has_method is not
    // asked.
    if (auto offered = implemented_methods())
        return std::find(offered->begin(), offered->end(), name) != offered->end();
    return has_method(name);
}

NativePlugin::ConnectionId NativePlugin::connect(const std::string &signal, Handler handler,
                                                 const Object *receiver) {
    // Ids start at 1, so 0 can only mean a refusal; an empty handler is refused too.
    if (!handler || !has_signal(signal)) return 0;
    auto slot = std::make_shared<Slot>();
    slot->signal = signal;
    slot->handler = std::move(handler);
    if (receiver) {
        slot->receiver = WeakRef<Object>(const_cast<Object *>(receiver));
        // Tells a freed receiver from one that was never given: both leave the reference null, but
        // only the first must stop delivery.
        slot->has_receiver = true;
    }
    std::lock_guard lock(_mutex);
    slot->id = _next_id++;
    _slots.push_back(std::move(slot));
    return _slots.back()->id;
}

void NativePlugin::disconnect(ConnectionId id) {
    std::lock_guard lock(_mutex);
    auto it = std::find_if(_slots.begin(), _slots.end(), [&](auto &s) { return s->id == id; });
    if (it == _slots.end()) return;
    (*it)->connected = false;
    _slots.erase(it);
}

void NativePlugin::disconnect_all(const Object *receiver) {
    if (!receiver) return;
    std::lock_guard lock(_mutex);
    ObjectId id = receiver->id();
    std::erase_if(_slots, [&](auto &s) {
        bool match = s->has_receiver && s->receiver.id() == id;
        if (match) s->connected = false;
        return match;
    });
}

int NativePlugin::connection_count(const std::string &signal) const {
    std::lock_guard lock(_mutex);
    return int(std::count_if(_slots.begin(), _slots.end(), [&](auto &s) {
        return s->signal == signal && (!s->has_receiver || s->receiver);
    }));
}

void NativePlugin::emit_signal(const std::string &signal, Args args) {
    std::vector<std::shared_ptr<Slot>> targets;
    {
        std::lock_guard lock(_mutex);
        for (auto &slot : _slots)
            if (slot->signal == signal) targets.push_back(slot);
    }
    if (targets.empty()) return;
    // One read-only copy of the arguments serves every delivery of this emission.
    auto shared = std::make_shared<const Args>(std::move(args));
    // The plugin's own lifetime guards the deliveries: a plugin freed before the flush delivers
    // nothing more.
    for (auto &slot : targets) {
        call_deferred(WeakRef<Object>(this), [slot, shared] {
            if (!slot->connected) return;
            if (slot->has_receiver && !slot->receiver) return;
            // A copy, so a handler that disconnects itself does not destroy what is running.
            Handler handler = slot->handler;
            handler(*shared);
        });
    }
}

}  // namespace engine
