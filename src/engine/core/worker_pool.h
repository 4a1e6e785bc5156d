// The engine's one pool of worker threads for background jobs: transfers, the decoding of
// downloads, preparing courses. A job runs on a worker of its priority's lane; a lane grows by a
// thread whenever a job finds no idle worker, so a long transfer never holds back another job,
// and idle workers take the next job instead of a new thread being made for each. The workers of
// the low lane run below the main loop and the audio thread (their OS priority is lowered once,
// as an unprivileged thread cannot raise it again), so low-priority decoding stays low.
//
// The process has one pool (`shared`); it stops when the last scene tree goes: every job still
// queued or running finishes and the workers are joined. A job submitted after that starts the
// workers again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
public:
    enum class Priority { Normal, Low };

    // What the submitter keeps of a job: whether it returned, and a wait for it.
    class Job {
    public:
        bool is_done() const { return _done.load(); }
        void wait() const;

    private:
        friend class WorkerPool;
        std::atomic<bool> _done{false};
        mutable std::mutex _mutex;
        mutable std::condition_variable _finished;
    };

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    static WorkerPool &shared();

    // Queues the job; null when it is empty or no worker can be made for it.
    std::shared_ptr<const Job> submit(std::function<void()> job,
                                      Priority priority = Priority::Normal);
    // Lets every queued and running job finish (and the jobs they submit meanwhile), then joins
    // the workers.
    void stop();

    // Workers made and not yet joined, per lane; for tests and benches.
    int worker_count(Priority priority) const;

private:
    struct Queued {
        std::function<void()> run;
        std::shared_ptr<Job> job;
    };
    struct Lane {
        std::deque<Queued> queue;
        std::vector<std::thread> threads;
        int idle = 0;
        std::condition_variable ready;
    };

    void _work(Lane &lane, Priority priority);
    Lane &_lane(Priority priority) { return priority == Priority::Low ? _low : _normal; }
    const Lane &_lane(Priority priority) const {
        return priority == Priority::Low ? _low : _normal;
    }

    mutable std::mutex _mutex;
    Lane _normal;
    Lane _low;
    bool _stopping = false;
};

}  // namespace engine
