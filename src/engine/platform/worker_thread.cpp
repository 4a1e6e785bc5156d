#include "engine/platform/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace engine {

namespace {

// Lowers the calling thread alone (Linux keeps a nice value per thread), so background work
// yields to the main loop and the audio thread.
void lower_own_priority() {
    auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    int current = ::getpriority(PRIO_PROCESS, tid);
    if (::setpriority(PRIO_PROCESS, tid, current < 10 ? 10 : current) != 0)
        log_warning("A worker thread kept its normal priority");
}

}  // namespace

WorkerThread::~WorkerThread() {
    join();
}

bool WorkerThread::start(std::function<void()> job, Priority priority) {
    if (_thread.joinable() || !job) return false;
    auto running = std::make_shared<std::atomic<bool>>(true);
    try {
        _thread = std::thread([job = std::move(job), priority, running] {
            if (priority == Priority::Low) lower_own_priority();
            job();
            running->store(false);
        });
    } catch (...) {
        return false;
    }
    _running = std::move(running);
    return true;
}

void WorkerThread::join() {
    if (_thread.joinable()) _thread.join();
}

}  // namespace engine
