/*
 * Exercises CThreadPool and the job scheduler: task order by priority, draining on Stop, a pool
 * with no workers, worker naming, and pending and running counts. Latches hold a worker busy, so
 * later tasks stay queued and the counts can be read at a known moment. Initialize and Terminate
 * manage a process-wide pool and scheduler, so the tests that use them pair the two, and one test
 * calls Terminate first so that it starts with none.
 */
#include "core/Threading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <sys/sysinfo.h>
#include <vector>

namespace
{

using namespace Prx::Threading;

TEST(ThreadPool, LowerPriorityValuesRunFirstThenInQueueOrder)
{
    // There is one worker, blocked by the first task until release, so every later task waits in
    // the queue and then runs in priority order.
    CThreadPool pool(1);
    std::latch busy(1);
    std::latch release(1);
    pool.Enqueue(
        [&]
        {
            busy.count_down();
            release.wait();
        },
        0);
    // Waits until the worker has taken the blocking task, so that task is not part of the ordering
    // checked below.
    busy.wait();

    std::vector<std::string> order;
    pool.Enqueue([&] { order.emplace_back("5a"); }, 5);
    pool.Enqueue([&] { order.emplace_back("1"); }, 1);
    // An empty function is not queued and never runs.
    pool.Enqueue({}, 0); // ignored
    pool.Enqueue([&] { order.emplace_back("5b"); }, 5);
    pool.Enqueue([&] { order.emplace_back("0"); }, 0);
    release.count_down();
    pool.Stop();
    // Lower values run first, and equal values (5a, 5b) run in the order they were enqueued.
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "5a", "5b"}));
}

TEST(ThreadPool, StopRunsEveryQueuedTaskFirst)
{
    CThreadPool pool(2);
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i)
        pool.Enqueue([&] { ++ran; }, static_cast<std::uint8_t>(i % 3));
    pool.Stop();
    // Stop returns only after every queued task has run, on whichever of the two workers took it.
    EXPECT_EQ(ran, 50);
    pool.Stop(); // nothing left to join
}

TEST(ThreadPool, PoolWithoutWorkersDestroysItsTasksUnrun)
{
    auto ran = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = ran;
    {
        // With no workers nothing runs; the task, and the shared_ptr it captured, are held until
        // the pool is destroyed.
        CThreadPool pool(0);
        pool.Enqueue([ran] { *ran = true; }, 1);
        ran.reset();
        EXPECT_FALSE(alive.expired());
    }
    // Destroying the pool destroyed the unrun task, and with it the last owner of the bool.
    EXPECT_TRUE(alive.expired());
}

// The hook is called from each worker thread, so names are collected under a mutex; the hook
// lambda captures nothing, so the storage sits at namespace scope.
std::mutex g_namesMutex;
std::vector<std::string> g_names;

TEST(ThreadPool, WorkersAreNamedFromPrxWorkerZero)
{
    g_names.clear();
    SetThreadNameHook(
        [](std::string_view name)
        {
            const std::lock_guard lock(g_namesMutex);
            g_names.emplace_back(name);
        });
    {
        CThreadPool pool(3);
        pool.Stop();
    }
    SetThreadNameHook(nullptr);
    // Workers start in no fixed order, so the names are compared after sorting.
    std::sort(g_names.begin(), g_names.end());
    EXPECT_EQ(g_names, (std::vector<std::string>{"PrxWorker 0", "PrxWorker 1", "PrxWorker 2"}));
}

// Counts executions and, given latches, signals that it started and then blocks until released;
// null latches skip both steps.
class CRecordingJob final : public IJob
{
public:
    CRecordingJob(std::atomic<int>& executed, std::latch* started, std::latch* release)
        : m_executed(executed), m_started(started), m_release(release)
    {
    }
    void Execute() override
    {
        if (m_started != nullptr)
            m_started->count_down();
        if (m_release != nullptr)
            m_release->wait();
        ++m_executed;
    }

private:
    std::atomic<int>& m_executed;
    std::latch* m_started;
    std::latch* m_release;
};

TEST(JobScheduler, CountsPendingAndRunningJobs)
{
    ASSERT_TRUE(Initialize(1));
    EXPECT_EQ(GetWorkerCount(), 1u);
    CJobScheduler* const scheduler = GetJobScheduler();
    ASSERT_NE(scheduler, nullptr);

    std::atomic<int> executed{0};
    std::latch started(1);
    std::latch release(1);
    // This first job signals started and then blocks, keeping the single worker busy.
    scheduler->SubmitJob(std::make_unique<CRecordingJob>(executed, &started, &release), EJobPriority::Normal);
    started.wait();
    scheduler->SubmitJob(std::make_unique<CRecordingJob>(executed, nullptr, nullptr), EJobPriority::Low);
    scheduler->SubmitJob(std::make_unique<CRecordingJob>(executed, nullptr, nullptr), EJobPriority::High);
    // One job is running, and two are queued behind it.
    EXPECT_EQ(scheduler->GetRunningCount(), 1);
    EXPECT_EQ(scheduler->GetPendingCount(), 2);
    // A null job is ignored and not counted.
    scheduler->SubmitJob(nullptr, EJobPriority::High);
    EXPECT_EQ(scheduler->GetPendingCount(), 2);

    release.count_down();
    scheduler->WaitAll();
    EXPECT_EQ(executed, 3);
    EXPECT_EQ(scheduler->GetPendingCount(), 0);
    EXPECT_EQ(scheduler->GetRunningCount(), 0);
    Terminate();
    // Terminate clears the process-wide scheduler and the worker count.
    EXPECT_EQ(GetJobScheduler(), nullptr);
    EXPECT_EQ(GetWorkerCount(), 0u);
}

class CCountedJob final : public IJob
{
public:
    explicit CCountedJob(std::atomic<int>& destroyed) : m_destroyed(destroyed) {}
    ~CCountedJob() override { m_destroyed.fetch_add(1); }
    void Execute() override {}

private:
    std::atomic<int>& m_destroyed;
};

// WaitAll's return lets the owner destroy the scheduler at once: no worker may still notify it or hold a
// finished job (ThreadSanitizer sees the first).
TEST(JobScheduler, SchedulerMayBeDestroyedAsSoonAsWaitAllReturns)
{
    ASSERT_TRUE(Initialize(4));
    constexpr int Jobs = 8;
    // Many rounds give a late notification or a leftover job a chance to show up.
    for (int round = 0; round < 500; ++round)
    {
        auto scheduler = std::make_unique<CJobScheduler>();
        std::atomic<int> destroyed{0};
        for (int job = 0; job < Jobs; ++job)
            scheduler->SubmitJob(std::make_unique<CCountedJob>(destroyed), EJobPriority::Normal);
        scheduler->WaitAll();
        // Every job must have been destroyed, not just run, by the time WaitAll returns.
        ASSERT_EQ(destroyed.load(), Jobs) << "round " << round;
        scheduler.reset();
    }
    Terminate();
}

TEST(JobScheduler, JobSubmittedWithoutAPoolIsDroppedUncounted)
{
    // Terminate runs first so that no pool exists; the job is then dropped without being counted,
    // and WaitAll returns with nothing to wait for.
    Terminate();
    CJobScheduler scheduler;
    std::atomic<int> executed{0};
    scheduler.SubmitJob(std::make_unique<CRecordingJob>(executed, nullptr, nullptr), EJobPriority::Normal);
    EXPECT_EQ(scheduler.GetPendingCount(), 0);
    scheduler.WaitAll();
    EXPECT_EQ(executed, 0);
}

TEST(Threading, WorkerCountMinusOneMeansOnePerProcessor)
{
    ASSERT_TRUE(Initialize(-1));
    // -1 asks for one worker per processor, as get_nprocs reports it; 0 asks for none.
    EXPECT_EQ(GetWorkerCount(), static_cast<std::uint64_t>(get_nprocs()));
    Terminate();
    ASSERT_TRUE(Initialize(0));
    EXPECT_EQ(GetWorkerCount(), 0u);
    Terminate();
}

} // namespace
