// The main loop's queue of calls to run later: `call_deferred`, set-deferred, queued signal
// connections and coroutine wake-ups go here and run in the order they were queued when the
// tree flushes (after every physics step and at the end of the frame). A call queued while the
// queue is flushing runs in that same flush. Any thread may queue; only the main thread flushes.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/core/object.h"

namespace engine {

class DeferredQueue {
public:
    // More calls than this in one flush is a runaway (a call that re-queues itself): the flush
    // logs it and leaves the rest for the next one.
    static constexpr std::size_t MAX_CALLS_PER_FLUSH = 100000;

    DeferredQueue() = default;
    ~DeferredQueue();
    DeferredQueue(const DeferredQueue &) = delete;
    DeferredQueue &operator=(const DeferredQueue &) = delete;

    void push(std::function<void()> call);
    // Skipped at flush time when `guard` has been freed by then.
    void push(WeakRef<Object> guard, std::function<void()> call);

    // Runs queued calls in order until the queue is empty (or the per-flush limit is reached).
    // Returns how many ran.
    std::size_t flush();
    std::size_t pending() const;
    // Drops every queued call without running it; calls queued while dropping are dropped too.
    void clear();

    // The queue of the tree that runs the main loop, or null when none does. Set by SceneTree.
    static DeferredQueue *main();
    static void set_main(DeferredQueue *queue);

private:
    struct Call {
        WeakRef<Object> guard;
        bool guarded = false;
        std::function<void()> fn;
    };
    mutable std::mutex _mutex;
    std::deque<Call> _calls;
    bool _closing = false;
};

// Queues a call on the main loop's queue. Without a running tree the call cannot run: it is
// dropped and the fault logged.
void call_deferred(std::function<void()> call);
void call_deferred(WeakRef<Object> guard, std::function<void()> call);

}  // namespace engine
