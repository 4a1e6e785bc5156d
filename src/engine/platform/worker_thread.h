// A worker thread for background jobs (decoding downloads, preparing courses): started at normal
// or low priority, joined, and asked whether it is still running. Joins in its destructor, so a
// worker never outlives its owner.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace engine {

class WorkerThread {
public:
    enum class Priority { Normal, Low };

    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // False when a worker was started and not joined yet, or no thread can be made.
    bool start(std::function<void()> job, Priority priority = Priority::Normal);
    // Waits for the job to return; nothing happens when none was started.
    void join();
    bool is_started() const { return _thread.joinable(); }
    // Started and the job has not returned yet.
    bool is_alive() const { return _thread.joinable() && _running && _running->load(); }

private:
    std::thread _thread;
    std::shared_ptr<std::atomic<bool>> _running;
};

}  // namespace engine
