/*
 * A worker pool that orders tasks by priority, with a job scheduler built on it. The pool keeps
 * its tasks in a heap under one mutex, and workers sleep on a condition variable, pop the earliest
 * task and run it outside the lock. The scheduler wraps each job in a pool task and keeps counts
 * that WaitAll waits on.
 */
#include "core/ThreadPool.h"

#include "core/Threading.h"

#include <fmt/format.h>

#include <algorithm>

namespace Prx::Threading
{
namespace
{

// Heap comparator: the task that runs later ranks lower, so the heap front runs first. Between two
// tasks of priority 1 with sequences 3 and 5, sequence 3 runs first, and any priority 0 task runs
// before both.
template <class Task>
bool RunsLater(const Task& a, const Task& b)
{
    return a.priority > b.priority || (a.priority == b.priority && a.sequence > b.sequence);
}

} // namespace

CThreadPool::CThreadPool(std::uint64_t workerCount) : m_workerCount(workerCount)
{
    m_workers.reserve(workerCount);
    // Threads start only in the constructor body, after every member their loop uses has been
    // constructed.
    for (std::uint64_t index = 0; index < workerCount; ++index)
        m_workers.emplace_back([this, index] { WorkerLoop(index); });
}

CThreadPool::~CThreadPool()
{
    Stop();
}

void CThreadPool::Enqueue(std::function<void()> task, std::uint8_t priority)
{
    if (!task)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(STask{std::move(task), priority, m_nextSequence++});
        std::push_heap(m_queue.begin(), m_queue.end(), RunsLater<STask>);
    }
    m_wakeCondition.notify_one();
}

void CThreadPool::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set under the mutex so a worker between its predicate check and its wait
        // cannot miss the wake-up.
        m_stopping = true;
    }
    m_wakeCondition.notify_all();
    for (std::thread& worker : m_workers)
    {
        if (worker.joinable())
            worker.join();
    }
    m_workers.clear();
}

void CThreadPool::WorkerLoop(std::uint64_t index)
{
    OnThreadStart();
    SetCurrentThreadName(fmt::format("PrxWorker {}", index));
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wakeCondition.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping alone does not end the loop: a worker leaves only once the queue is also
            // empty, so queued tasks drain first.
            if (m_queue.empty())
                break;
            std::pop_heap(m_queue.begin(), m_queue.end(), RunsLater<STask>);
            task = std::move(m_queue.back().task);
            m_queue.pop_back();
        }
        // Runs outside the lock so other workers and Enqueue can proceed meanwhile.
        task();
    }
    OnThreadExit();
}

void CJobScheduler::SubmitJob(std::unique_ptr<IJob> job, EJobPriority priority)
{
    CThreadPool* const pool = GetThreadPool();
    if (!job || pool == nullptr)
        return;
    // Counted before enqueueing, so WaitAll cannot see zero while the task is queued.
    m_pending.fetch_add(1, std::memory_order_acq_rel);
    // std::function needs a copyable callable; the task stays the job's only owner.
    std::shared_ptr<IJob> owned(std::move(job));
    pool->Enqueue(
        [this, owned]() mutable
        {
            {
                // Pending and running change together under the mutex, so WaitAll's predicate
                // never sees both at zero between the two updates.
                const std::lock_guard lock(m_mutex);
                m_pending.fetch_sub(1, std::memory_order_acq_rel);
                m_running.fetch_add(1, std::memory_order_acq_rel);
            }
            owned->Execute();
            // The job goes first and the scheduler is last touched under its lock, so once WaitAll returns
            // its owner may destroy both.
            owned.reset();
            const std::lock_guard lock(m_mutex);
            m_running.fetch_sub(1, std::memory_order_acq_rel);
            m_idleCondition.notify_all();
        },
        static_cast<std::uint8_t>(priority));
}

void CJobScheduler::WaitAll()
{
    std::unique_lock lock(m_mutex);
    m_idleCondition.wait(lock, [this] { return m_pending.load() == 0 && m_running.load() == 0; });
}

} // namespace Prx::Threading
