#pragma once

#include "core/EventLoop.h"
#include "core/ThreadPool.h"

#include <cstdint>
#include <string_view>

namespace Prx::Threading
{

using ThreadNameHook = void (*)(std::string_view name);

// Names the calling thread (the system keeps the first 15 bytes), then hands the whole name to the hook.
void SetCurrentThreadName(std::string_view name);
// Set before any library thread starts; null clears.
void SetThreadNameHook(ThreadNameHook hook);

// Every thread the library starts calls the first as its very first step and the second as its very last.
void OnThreadStart();
void OnThreadExit();

// The threading service, on the main thread. workerCount -1 means one worker per processor.
bool Initialize(std::int64_t workerCount);
void Terminate();
std::uint64_t GetWorkerCount();
// Null before Initialize and after Terminate.
CThreadPool* GetThreadPool();
CJobScheduler* GetJobScheduler();

} // namespace Prx::Threading
