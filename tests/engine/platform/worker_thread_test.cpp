/*
 * Checks that a worker runs one job at a time, can be reused after join(), and lowers only its own
 * priority when asked.
 */
#include "engine/platform/worker_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace engine {
namespace {

// On Linux each thread has its own nice value, so asking by thread id reads the calling thread's
// alone.
int own_nice() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(WorkerThread, RunsJoinsAndReportsWhetherItIsAlive) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    WorkerThread worker;
    EXPECT_FALSE(worker.is_alive());
    // The job blocks until released, so the alive check cannot lose a race against a job that ends
    // early.
    ASSERT_TRUE(worker.start([&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    }));
    EXPECT_TRUE(worker.is_alive());
    EXPECT_FALSE(worker.start([] {}));  // one job at a time
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    worker.join();
    EXPECT_FALSE(worker.is_alive());
    EXPECT_FALSE(worker.is_started());
    ASSERT_TRUE(worker.start([] {}));  // joined: usable again
}

TEST(WorkerThread, LowPriorityLowersOnlyTheWorker) {
    int main_before = own_nice();
    int normal = 0, low = 0;
    {
        WorkerThread a, b;
        a.start([&] { normal = own_nice(); });
        b.start([&] { low = own_nice(); }, WorkerThread::Priority::Low);
    }
    // Leaving the block destroyed both workers, which waits for their jobs, so the two values are
    // written by now.
    EXPECT_EQ(normal, main_before);
    EXPECT_GE(low, 10);
    EXPECT_EQ(own_nice(), main_before);
}

}  // namespace
}  // namespace engine
