// One background job at a time for an owner (decoding a download, running a transfer): started
// at normal or low priority on the engine's worker pool, joined, and asked whether it is still
// running. Joins in its destructor, so a job never outlives its owner.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/worker_pool.h"

namespace engine {

class WorkerThread {
public:
    enum class Priority { Normal, Low };

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // False when a job was started and not joined yet, or the pool cannot run it.
    bool start(std::function<void()> job, Priority priority = Priority::Normal);
    // Waits for the job to return; nothing happens when none was started.
    void join();
    bool is_started() const { return _job != nullptr; }
    // Started and the job has not returned yet.
    bool is_alive() const { return _job && !_job->is_done(); }

private:
    std::shared_ptr<const WorkerPool::Job> _job;
};

}  // namespace engine
