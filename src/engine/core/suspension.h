// How the engine's awaitables hold a waiting coroutine. A `Suspension` owns one suspended frame
// until something resumes it; if nothing ever does (the emitter or the tree went away), dropping
// the last reference destroys the frame, so frames never leak and never run late. A coroutine
// bound to an object (a node's own coroutine) is destroyed instead of resumed once that object
// is freed: no frame touches a freed node.
//
// Several sources may share one Suspension (a wait with a deadline): the first to resume wins,
// the others find it spent.
#pragma once

#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"

namespace engine::detail {

class Suspension;

// What every task's shared state has: the suspension it currently waits in, so the task can be
// cancelled from outside.
struct TaskCoreBase {
    std::weak_ptr<Suspension> current;
};

// Base of the promise of every engine coroutine type.
class PromiseBase {
public:
    WeakRef<Object> bound;
    bool has_bound = false;
    std::shared_ptr<TaskCoreBase> core;
};

class Suspension {
public:
    Suspension(std::coroutine_handle<> handle, WeakRef<Object> bound, bool has_bound)
        : _handle(handle), _bound(std::move(bound)), _has_bound(has_bound) {}
    ~Suspension() { cancel(); }
    Suspension(const Suspension &) = delete;
    Suspension &operator=(const Suspension &) = delete;

    bool pending() const { return static_cast<bool>(_handle); }

    // Continues the frame, or destroys it when its bound object is gone. A spent suspension
    // does nothing.
    void resume() {
        std::coroutine_handle<> handle = std::exchange(_handle, {});
        if (!handle) return;
        if (_has_bound && !_bound) {
            handle.destroy();
            return;
        }
        handle.resume();
    }

    // Destroys the waiting frame without running it further.
    void cancel() {
        std::coroutine_handle<> handle = std::exchange(_handle, {});
        if (handle) handle.destroy();
    }

private:
    std::coroutine_handle<> _handle;
    WeakRef<Object> _bound;
    bool _has_bound;
};

using SuspensionPtr = std::shared_ptr<Suspension>;

// Called from an awaiter's await_suspend. Returns null after destroying the frame when its bound
// object is already gone; the awaiter must then return at once without touching itself (it
// lived in that frame).
template <class Promise>
SuspensionPtr suspend(std::coroutine_handle<Promise> handle) {
    static_assert(std::is_base_of_v<PromiseBase, Promise>,
                  "engine awaitables are awaited from engine::Task coroutines");
    PromiseBase &promise = handle.promise();
    if (promise.has_bound && !promise.bound) {
        handle.destroy();
        return nullptr;
    }
    auto suspension = std::make_shared<Suspension>(handle, promise.bound, promise.has_bound);
    if (promise.core) promise.core->current = suspension;
    return suspension;
}

}  // namespace engine::detail
