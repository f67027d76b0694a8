#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace Prx::Threading
{

// Runs posted tasks, callbacks of readable descriptors and steady-clock timers on a thread of its own (epoll
// and eventfd). The handle is empty until Start succeeds and empty again after Stop.
class CEventLoop
{
public:
    CEventLoop();
    // A loop still running is stopped first, as Stop would.
    ~CEventLoop();
    CEventLoop(const CEventLoop&) = delete;
    CEventLoop& operator=(const CEventLoop&) = delete;
    CEventLoop(CEventLoop&&) = delete;
    CEventLoop& operator=(CEventLoop&&) = delete;

    // Owner thread. False when the descriptors cannot be set up or the loop is already running.
    bool Start(std::string_view threadName);
    // Owner thread, never the loop thread: joins it. Tasks still queued are destroyed without running.
    void Stop();

    // Any thread, also while the owner runs Start or Stop (not while the loop is destroyed). True when the
    // task was queued for the loop thread. False (the task is destroyed unrun) when the handle is empty, a
    // stop was requested, or the loop thread ended after a failed wait. Stop closes the descriptors only
    // once every post that could still reach them has returned.
    bool Post(std::function<void()> task);

    // Loop thread only.
    std::optional<std::uint64_t> Watch(int fd, std::function<void()> onReadable);
    void Unwatch(std::uint64_t id);
    std::uint64_t AddTimer(std::chrono::steady_clock::time_point deadline, std::function<void()> task);
    void CancelTimer(std::uint64_t id);

    bool IsInLoopThread() const;
    // Owner thread or the loop thread: started, not stopped, and its thread still serves the queue.
    bool IsRunning() const;
    // Owner thread: the loop thread ended because waiting failed. Stop still has to be called.
    bool HasFailed() const;

private:
    struct SLoopState;
    std::unique_ptr<SLoopState> m_state;
    // What Post reads instead of m_state: the state while it takes posts, else null. Each Post counts
    // itself in m_posting before reading it, so Stop can wait for the posts that still hold the state.
    std::atomic<SLoopState*> m_postTarget{nullptr};
    std::atomic<std::int32_t> m_posting{0};
};

// Milliseconds for epoll_wait until the earliest deadline (steady-clock nanoseconds): rounded up, 0 when due,
// at most 2,147,483,647, and -1 (no limit) without a deadline.
int WaitTimeoutMs(std::optional<std::int64_t> earliestDeadlineNs, std::int64_t nowNs);

} // namespace Prx::Threading
