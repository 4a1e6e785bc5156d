#include "engine/core/worker_pool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace engine {

namespace {

// Lowers the calling thread alone (Linux keeps a nice value per thread).
void lower_own_priority() {
    auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    int current = ::getpriority(PRIO_PROCESS, tid);
    if (::setpriority(PRIO_PROCESS, tid, current < 10 ? 10 : current) != 0)
        log_warning("A low-priority worker kept its normal priority");
}

}  // namespace

void WorkerPool::Job::wait() const {
    std::unique_lock lock(_mutex);
    _finished.wait(lock, [&] { return _done.load(); });
}

WorkerPool &WorkerPool::shared() {
    // Leaked on purpose: jobs may still run while the process exits, after static destruction
    // began.
    static WorkerPool *pool = new WorkerPool();
    return *pool;
}

WorkerPool::~WorkerPool() {
    stop();
}

std::shared_ptr<const WorkerPool::Job> WorkerPool::submit(std::function<void()> run,
                                                          Priority priority) {
    if (!run) return nullptr;
    auto job = std::make_shared<Job>();
    std::lock_guard lock(_mutex);
    Lane &lane = _lane(priority);
    if (lane.idle <= static_cast<int>(lane.queue.size())) {
        try {
            lane.threads.emplace_back([this, &lane, priority] { _work(lane, priority); });
        } catch (...) {
            // The busy workers take it when they are done; without any, nothing would.
            if (lane.threads.empty()) return nullptr;
        }
    }
    lane.queue.push_back({std::move(run), job});
    lane.ready.notify_one();
    return job;
}

void WorkerPool::_work(Lane &lane, Priority priority) {
    if (priority == Priority::Low) lower_own_priority();
    std::unique_lock lock(_mutex);
    ++lane.idle;
    for (;;) {
        lane.ready.wait(lock, [&] { return _stopping || !lane.queue.empty(); });
        // Stopping drains the queue first: nothing that was accepted is dropped.
        if (lane.queue.empty()) {
            --lane.idle;
            return;
        }
        --lane.idle;
        Queued next = std::move(lane.queue.front());
        lane.queue.pop_front();
        lock.unlock();
        next.run();
        next.run = nullptr;  // the job's captures go before it reports done
        lock.lock();
        // Idle again before the job reports done, so a job submitted on its completion finds
        // this worker instead of making another.
        ++lane.idle;
        {
            std::lock_guard done(next.job->_mutex);
            next.job->_done.store(true);
        }
        next.job->_finished.notify_all();
    }
}

void WorkerPool::stop() {
    std::unique_lock lock(_mutex);
    _stopping = true;
    // A job may submit another while the workers are being joined (a load that asks for a
    // sub-resource in the background); its worker joins the next round, so none is left over.
    for (;;) {
        std::vector<std::thread> threads;
        for (Lane *lane : {&_normal, &_low}) {
            lane->ready.notify_all();
            for (std::thread &t : lane->threads) threads.push_back(std::move(t));
            lane->threads.clear();
        }
        if (threads.empty()) break;
        lock.unlock();
        for (std::thread &t : threads)
            if (t.joinable()) t.join();
        lock.lock();
    }
    _stopping = false;
}

int WorkerPool::worker_count(Priority priority) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_lane(priority).threads.size());
}

}  // namespace engine
