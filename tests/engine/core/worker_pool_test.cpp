/*
 * Checks a pool of worker threads with two lanes, Normal and Low. The tests submit jobs and then
 * wait on the returned handles or stop the whole pool. They check that a blocked job delays no
 * other, that idle workers are reused, and that stopping finishes the accepted jobs, even one
 * submitted during the stop. Plain locals written by a job are read only after wait() or stop(),
 * which also makes the write visible to the test thread.
 */
#include "engine/core/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace engine {
namespace {

using Priority = WorkerPool::Priority;
// Bounds the waits inside jobs, so that a pool which fails these tests reports it instead of
// hanging for good.
constexpr auto DEADLINE = std::chrono::seconds(60);

// On Linux the nice value belongs to each thread. Passing the calling thread's own id gives the
// value of the worker that runs the job.
int own_nice() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(WorkerPool, RunsJobsOfEachPriorityAndReportsThemDone) {
    WorkerPool pool;
    const int main_nice = own_nice();
    // -100 lies outside the nice range of -20 to 19, so a job that never ran cannot pass for one
    // that did.
    int normal_nice = -100, low_nice = -100;
    auto normal = pool.submit([&] { normal_nice = own_nice(); });
    auto low = pool.submit([&] { low_nice = own_nice(); }, Priority::Low);
    ASSERT_TRUE(normal && low);
    normal->wait();
    low->wait();
    EXPECT_TRUE(normal->is_done());
    EXPECT_TRUE(low->is_done());
    // Decoding runs below the frame; other work and the caller keep their priority.
    EXPECT_EQ(normal_nice, main_nice);
    EXPECT_GE(low_nice, 10);
    EXPECT_EQ(own_nice(), main_nice);
    // An empty function is refused with a null handle instead of being queued.
    EXPECT_EQ(pool.submit(nullptr), nullptr);
}

TEST(WorkerPool, ABlockedJobHoldsBackNoOther) {
    // A transfer that waits on its peer must not keep a load from running, in either lane.
    for (Priority priority : {Priority::Normal, Priority::Low}) {
        WorkerPool pool;
        std::promise<void> second_ran;
        std::shared_future<void> ran = second_ran.get_future().share();
        std::atomic<bool> first_saw_second{false};
        // The first job finishes early only if the second runs while it is still blocked. With one
        // worker per lane the second would sit behind it, and the first would give up after the
        // deadline and record false.
        auto first = pool.submit(
            [&] { first_saw_second = ran.wait_for(DEADLINE) == std::future_status::ready; },
            priority);
        auto second = pool.submit([&] { second_ran.set_value(); }, priority);
        first->wait();
        second->wait();
        EXPECT_TRUE(first_saw_second);
    }
}

TEST(WorkerPool, IdleWorkersTakeTheNextJobInsteadOfNewThreads) {
    WorkerPool pool;
    // Each job is waited for before the next is submitted, so the one worker is free again every
    // time. The Low lane got no job and therefore has no thread.
    for (int i = 0; i < 20; ++i) pool.submit([] {})->wait();
    EXPECT_EQ(pool.worker_count(Priority::Normal), 1);
    EXPECT_EQ(pool.worker_count(Priority::Low), 0);
}

TEST(WorkerPool, StopFinishesEveryAcceptedJobAndTheWorkersStartAgain) {
    WorkerPool pool;
    std::atomic<int> ran{0};
    std::vector<std::shared_ptr<const WorkerPool::Job>> jobs;
    // Even numbers go to Normal and odd ones to Low, 25 jobs each, so stop() has to drain both
    // lanes.
    for (int i = 0; i < 50; ++i)
        jobs.push_back(pool.submit([&] { ++ran; }, i % 2 ? Priority::Low : Priority::Normal));
    pool.stop();
    EXPECT_EQ(ran.load(), 50);
    // No handle was waited on, so stop() itself must return only after the jobs are done.
    for (const auto &job : jobs) EXPECT_TRUE(job->is_done());
    EXPECT_EQ(pool.worker_count(Priority::Normal), 0);
    EXPECT_EQ(pool.worker_count(Priority::Low), 0);

    // A stopped pool still accepts work and starts a new worker for it.
    auto again = pool.submit([&] { ++ran; });
    ASSERT_TRUE(again);
    again->wait();
    EXPECT_EQ(ran.load(), 51);
}

TEST(WorkerPool, AJobMaySubmitAnother) {
    WorkerPool pool;
    std::shared_ptr<const WorkerPool::Job> inner;
    std::atomic<bool> inner_ran{false};
    // The outer job sets inner, so the wait() at the end must come before inner is read.
    // Submitting from a worker must not block on anything that the worker itself holds.
    pool.submit([&] { inner = pool.submit([&] { inner_ran = true; }, Priority::Low); })->wait();
    ASSERT_TRUE(inner);
    inner->wait();
    EXPECT_TRUE(inner_ran);
}

TEST(WorkerPool, AJobSubmittedWhileTheWorkersStopRunsAndItsWorkerIsJoinedToo) {
    WorkerPool pool;
    std::shared_ptr<const WorkerPool::Job> inner;
    std::atomic<bool> inner_ran{false};
    // This job keeps its worker busy until stop() has begun, which it recognises by the Normal
    // count falling to zero. Only then does it submit the second job, so that job needs a new
    // worker after the existing ones were taken for joining.
    pool.submit([&] {
        // The pool counts no worker of its own once stopping has taken them to be joined.
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (pool.worker_count(Priority::Normal) > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        inner = pool.submit([&] { inner_ran = true; }, Priority::Low);
    });
    pool.stop();
    ASSERT_TRUE(inner);
    // Nothing waits on inner, so stop() must also have joined the worker that was started while it
    // ran.
    EXPECT_TRUE(inner->is_done());
    EXPECT_TRUE(inner_ran);
    EXPECT_EQ(pool.worker_count(Priority::Normal), 0);
    EXPECT_EQ(pool.worker_count(Priority::Low), 0);
}

}  // namespace
}  // namespace engine
