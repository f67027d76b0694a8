#pragma once

#include "core/NoCopy.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Prx::Threading
{

// Worker threads that run queued tasks, lowest priority value first and in queue order within a priority.
class CThreadPool
{
public:
    explicit CThreadPool(std::uint64_t workerCount);
    // Stops the workers; tasks still queued (a pool without workers) are destroyed without running.
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;
    CThreadPool(CThreadPool&&) = delete;
    CThreadPool& operator=(CThreadPool&&) = delete;

    // Any thread; an empty task is ignored.
    void Enqueue(std::function<void()> task, std::uint8_t priority);
    // The workers finish every queued task, then are joined. Never from a worker.
    void Stop();
    std::uint64_t GetWorkerCount() const { return m_workerCount; }

private:
    struct STask
    {
        std::function<void()> task;
        std::uint8_t priority = 0;
        std::uint64_t sequence = 0;
    };

    void WorkerLoop(std::uint64_t index);

    std::uint64_t m_workerCount = 0;
    std::vector<std::thread> m_workers;
    std::vector<STask> m_queue; // a heap
    std::uint64_t m_nextSequence = 0;
    std::mutex m_mutex;
    std::condition_variable m_wakeCondition;
    bool m_stopping = false;
};

// The pool priority of a job, lower first.
enum class EJobPriority : std::uint8_t
{
    High = 0,
    Normal = 1,
    Low = 2,
};

class IJob
{
public:
    virtual ~IJob() = default;
    virtual void Execute() = 0;
};

// Runs jobs on the service's pool and counts those pending and running.
class CJobScheduler : private SNoCopyNoMove
{
public:
    CJobScheduler() = default;

    // Without a pool (or with a null job) the job is destroyed unrun and nothing is counted.
    void SubmitJob(std::unique_ptr<IJob> job, EJobPriority priority);
    // Blocks until no job is pending or running; with no workers a pending job never runs. On return every
    // finished job is destroyed and no worker touches this scheduler any more.
    void WaitAll();
    std::int64_t GetPendingCount() const { return m_pending.load(std::memory_order_acquire); }
    std::int64_t GetRunningCount() const { return m_running.load(std::memory_order_acquire); }

private:
    std::mutex m_mutex;
    std::condition_variable m_idleCondition;
    std::atomic<std::int64_t> m_pending{0};
    std::atomic<std::int64_t> m_running{0};
};

} // namespace Prx::Threading
