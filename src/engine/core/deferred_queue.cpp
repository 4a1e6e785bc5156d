/*
 * Passes calls from any thread to the one that flushes. The mutex protects only the list and the
 * closing flag; calls are run and dropped with it released, because either can queue more. The
 * free functions forward to whichever queue is registered as main.
 */
#include "engine/core/deferred_queue.h"

#include "engine/core/log.h"

namespace engine {

namespace {
std::atomic<DeferredQueue *> main_queue{nullptr};
}

DeferredQueue::~DeferredQueue() {
    clear();
    DeferredQueue *self = this;
    // Unregisters only if this queue is still the main one, so a successor stays in place. `self`
    // is a local copy because a failed exchange overwrites it.
    main_queue.compare_exchange_strong(self, nullptr);
}

void DeferredQueue::push(std::function<void()> call) {
    std::unique_lock lock(_mutex);
    if (_closing) {
        lock.unlock();
        return;  // `call` is destroyed here, outside the lock
    }
    _calls.push_back(Call{{}, false, std::move(call)});
}

void DeferredQueue::push(WeakRef<Object> guard, std::function<void()> call) {
    std::unique_lock lock(_mutex);
    if (_closing) {
        lock.unlock();
        return;
    }
    _calls.push_back(Call{std::move(guard), true, std::move(call)});
}

std::size_t DeferredQueue::flush() {
    std::size_t ran = 0;
    while (true) {
        // Declared outside the locked block, so the call runs and is destroyed without the mutex
        // held.
        Call call;
        {
            std::lock_guard lock(_mutex);
            if (_calls.empty()) break;
            if (ran >= MAX_CALLS_PER_FLUSH) {
                log_error("Deferred queue passed %zu calls in one flush; %zu carried to the next",
                          MAX_CALLS_PER_FLUSH, _calls.size());
                break;
            }
            call = std::move(_calls.front());
            _calls.pop_front();
        }
        // Counted before the guard check, so skipped calls also use up the limit.
        ++ran;
        if (call.guarded && !call.guard) continue;
        if (call.fn) call.fn();
    }
    return ran;
}

std::size_t DeferredQueue::pending() const {
    std::lock_guard lock(_mutex);
    return _calls.size();
}

void DeferredQueue::clear() {
    // Dropping a call can queue another (a destroyed coroutine frame wakes its waiters), so
    // keep dropping until nothing is left; new calls are refused while this runs.
    std::unique_lock lock(_mutex);
    // Remembered so that a clear() nested inside a dropped call does not reopen the queue while
    // the outer one is still dropping.
    bool was_closing = _closing;
    _closing = true;
    while (!_calls.empty()) {
        std::deque<Call> dropped;
        // Swapping empties the list under the lock; the calls are then destroyed outside it, since
        // their destructors may call push(), which takes the same mutex.
        dropped.swap(_calls);
        lock.unlock();
        dropped.clear();
        lock.lock();
    }
    _closing = was_closing;
}

DeferredQueue *DeferredQueue::main() {
    // Pairs with the release store in set_main, so a thread that sees the pointer also sees the
    // queue set up before it.
    return main_queue.load(std::memory_order_acquire);
}

void DeferredQueue::set_main(DeferredQueue *queue) {
    main_queue.store(queue, std::memory_order_release);
}

void call_deferred(std::function<void()> call) {
    if (DeferredQueue *queue = DeferredQueue::main()) {
        queue->push(std::move(call));
    } else {
        log_error("call_deferred without a running scene tree; call dropped");
    }
}

void call_deferred(WeakRef<Object> guard, std::function<void()> call) {
    if (DeferredQueue *queue = DeferredQueue::main()) {
        queue->push(std::move(guard), std::move(call));
    } else {
        log_error("call_deferred without a running scene tree; call dropped");
    }
}

}  // namespace engine
