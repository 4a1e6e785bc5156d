/*
 * Hands one job at a time to the shared worker pool and waits for it in join or on destruction.
 */
#include "engine/platform/worker_thread.h"

namespace engine {

WorkerThread::~WorkerThread() {
    join();
}

bool WorkerThread::start(std::function<void()> job, Priority priority) {
    // Even a finished job blocks a new start until join has cleared it.
    if (_job || !job) return false;
    _job = WorkerPool::shared().submit(std::move(job), priority == Priority::Low
                                                           ? WorkerPool::Priority::Low
                                                           : WorkerPool::Priority::Normal);
    return _job != nullptr;
}

void WorkerThread::join() {
    if (!_job) return;
    _job->wait();
    _job.reset();
}

}  // namespace engine
