/*
 * The process-wide threading service. It names threads and passes each name to an optional hook,
 * and it sets up and tears down per-thread memory. It also owns the global pool and scheduler,
 * which Initialize creates and Terminate destroys.
 */
#include "core/Threading.h"

#include "core/MemoryBackend.h"
#include "core/ThreadingLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <pthread.h>
#include <sys/sysinfo.h>

namespace Prx::Threading
{


namespace
{

constexpr std::size_t MaxThreadNameBytes = 15;

constinit std::atomic<ThreadNameHook> g_threadNameHook{nullptr};

std::unique_ptr<CThreadPool> g_pool;
std::unique_ptr<CJobScheduler> g_scheduler;

void LogInfo(std::string text)
{
    Logging::Log(LogThreading, Logging::ELogLevel::Info, Logging::ELogOutput::All, std::move(text));
}

} // namespace

void SetCurrentThreadName(std::string_view name)
{
    // The buffer is zero-filled with one spare byte, so copying at most 15 bytes always leaves a
    // terminator; "PrxWorker 12" fits whole.
    std::array<char, MaxThreadNameBytes + 1> buffer{};
    std::copy_n(name.begin(), std::min(name.size(), MaxThreadNameBytes), buffer.begin());
    pthread_setname_np(pthread_self(), buffer.data());
    const ThreadNameHook hook = g_threadNameHook.load(std::memory_order_acquire);
    if (hook != nullptr)
        hook(name);
}

void SetThreadNameHook(ThreadNameHook hook)
{
    g_threadNameHook.store(hook, std::memory_order_release);
}

void OnThreadStart()
{
    Memory::Backend::InitializeThread();
}

void OnThreadExit()
{
    Memory::Backend::FinalizeThread();
}

bool Initialize(std::int64_t workerCount)
{
    std::uint64_t count = 0;
    // -1 asks the system for its processor count and falls back to 4 if that is not positive; 0
    // and any other negative value give a pool with no workers.
    if (workerCount == -1)
    {
        const int processors = get_nprocs();
        count = processors > 0 ? static_cast<std::uint64_t>(processors) : 4;
    }
    else if (workerCount > 0)
    {
        count = static_cast<std::uint64_t>(workerCount);
    }
    g_pool = std::make_unique<CThreadPool>(count);
    g_scheduler = std::make_unique<CJobScheduler>();
    LogInfo(fmt::format("Initialized ({} workers)", count));
    return true;
}

void Terminate()
{
    if (g_pool)
    {
        // The pool goes first because its destructor drains queued tasks, and those tasks capture
        // the scheduler and may still use it.
        g_pool.reset();
        LogInfo("Terminated");
    }
    g_scheduler.reset();
}

std::uint64_t GetWorkerCount()
{
    return g_pool ? g_pool->GetWorkerCount() : 0;
}

CThreadPool* GetThreadPool()
{
    return g_pool.get();
}

CJobScheduler* GetJobScheduler()
{
    return g_scheduler.get();
}

} // namespace Prx::Threading
