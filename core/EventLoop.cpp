/*
 * Runs one epoll thread per started loop, which waits on an eventfd wake signal and on watched
 * descriptors, with a timeout taken from the earliest timer. Any thread hands tasks over through a
 * lock-free linked queue in SLoopState: producers swap the tail and then link their node, and the
 * loop thread alone takes from the head. Each pass of the loop waits, calls the callbacks of
 * readable watches, runs the posted tasks and then runs the due timers. Watches and timers are
 * plain vectors meant for the loop thread, and they draw ids from one counter, so an id names at
 * most one of them. Start builds the state and its thread, Stop wakes and joins that thread, and
 * Post reaches the state only through m_postTarget.
 */
#include "core/EventLoop.h"

#include "core/Logging.h"
#include "core/Threading.h"
#include "core/ThreadingLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <limits>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Prx::Threading
{
namespace
{

// The epoll data of the wake descriptor. Watch ids count up from 0 through nextId, so they stay
// below it; AddTimer also returns it when there is no loop.
constexpr std::uint64_t WakeData = std::numeric_limits<std::uint64_t>::max();
// Events beyond 32 are not lost: the default level-triggered readiness reports those descriptors
// again on the next wait.
constexpr int MaxEvents = 32;

// Set by Run for the whole life of the loop thread, so IsInLoopThread is true only on that thread.
thread_local const CEventLoop* t_currentLoop = nullptr;

std::string ErrorText(int error)
{
    return std::system_category().message(error);
}

void LogLine(Logging::ELogLevel level, std::string text)
{
    Logging::Log(LogThreading, level, Logging::ELogOutput::All, std::move(text));
}

// Nanoseconds since the steady clock's epoch, the unit used for timer deadlines and by
// WaitTimeoutMs.
std::int64_t SteadyNanoseconds(std::chrono::steady_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// One cache line per task, so producers linking nodes do not share a line with the consumer's head.
struct alignas(64) STaskNode
{
    std::function<void()> task;
    // Stored once, by the producer whose node follows this one. It is null while that producer is
    // between its tail swap and the link.
    std::atomic<STaskNode*> next{nullptr};
};
// The std::function and the pointer must fit in the single line that the alignment gives.
static_assert(sizeof(STaskNode) == 64);

struct SWatch
{
    std::uint64_t id = 0;
    int descriptor = -1;
    std::function<void()> onReadable;
};

struct STimer
{
    std::uint64_t id = 0;
    std::int64_t deadline = 0;
    std::function<void()> task;
};

} // namespace

int WaitTimeoutMs(std::optional<std::int64_t> earliestDeadlineNs, std::int64_t nowNs)
{
    if (!earliestDeadlineNs)
        return -1;
    if (*earliestDeadlineNs <= nowNs)
        return 0;
    // Unsigned so that any pair of deadlines subtracts without overflow.
    const std::uint64_t remaining =
        static_cast<std::uint64_t>(*earliestDeadlineNs) - static_cast<std::uint64_t>(nowNs);
    // Rounded up so the wait never ends before the deadline. Example: 2,500,001 ns left gives 2 ms
    // plus 1 for the remainder, 3 ms.
    const std::uint64_t milliseconds = remaining / 1'000'000 + (remaining % 1'000'000 != 0 ? 1 : 0);
    // Waits of about 24.8 days or more are capped, and the loop simply waits again afterwards.
    return static_cast<int>(std::min<std::uint64_t>(milliseconds, INT_MAX));
}

// Shared by the owner and the loop thread. It lives on the heap, so the address captured by the
// thread and stored in m_postTarget stays fixed.
struct alignas(64) CEventLoop::SLoopState
{
    int epollDescriptor = -1;
    int wakeDescriptor = -1;
    std::thread thread;
    // Set by Stop, and read at the top of each pass and by Post.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> failed{false};
    // Producers link behind the tail; once the queue is closed the tail is this marker and Post refuses.
    alignas(64) std::atomic<STaskNode*> queueTail{nullptr};
    // Used by the consumer only. This is a stub node whose task was already taken; the first
    // pending task sits in its next node.
    alignas(64) STaskNode* queueHead = nullptr;
    std::vector<std::function<void()>> batch;
    std::vector<SWatch> watches;
    std::vector<STimer> timers;
    // Watch ids reported by the last wait, kept as a member so its storage is reused from pass to
    // pass.
    std::vector<std::uint64_t> readyIds;
    // Only ever incremented, so no id is handed out twice.
    std::uint64_t nextId = 0;
    // Used only for its address, as the closed sign in queueTail. It is never linked into the
    // queue.
    STaskNode closedMarker;

    SLoopState()
    {
        // One empty stub from the start means head and tail are never null, and a producer always
        // has a node to link behind.
        queueHead = std::make_unique<STaskNode>().release();
        queueTail.store(queueHead, std::memory_order_relaxed);
    }

    ~SLoopState()
    {
        // After Stop both descriptors are already -1, so nothing is closed twice. After a failed
        // OpenDescriptors, this closes whatever was opened.
        CloseDescriptors();
        // Every task still queued is destroyed without being called.
        CloseQueue();
        batch.clear();
        // The node left over is the last stub, whose task was already moved out.
        std::unique_ptr<STaskNode> stub(queueHead);
    }

    SLoopState(const SLoopState&) = delete;
    SLoopState& operator=(const SLoopState&) = delete;

    bool AddToEpoll(int fd, std::uint64_t data)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = data;
        if (epoll_ctl(epollDescriptor, EPOLL_CTL_ADD, fd, &event) == 0)
            return true;
        const int error = errno;
        LogLine(Logging::ELogLevel::Error,
                fmt::format("Event loop: cannot watch descriptor {}: {}", fd, ErrorText(error)));
        return false;
    }

    bool RemoveFromEpoll(int fd)
    {
        if (epoll_ctl(epollDescriptor, EPOLL_CTL_DEL, fd, nullptr) == 0)
            return true;
        const int error = errno;
        LogLine(Logging::ELogLevel::Warning,
                fmt::format("Event loop: cannot unwatch descriptor {}: {}", fd, ErrorText(error)));
        return false;
    }

    bool OpenDescriptors()
    {
        epollDescriptor = epoll_create1(EPOLL_CLOEXEC);
        if (epollDescriptor < 0)
        {
            const int error = errno;
            LogLine(Logging::ELogLevel::Error,
                    fmt::format("Event loop: epoll_create1 failed: {}", ErrorText(error)));
            return false;
        }
        // Non-blocking, so that ResetWake gets EAGAIN instead of blocking when the count is
        // already zero.
        wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeDescriptor < 0)
        {
            const int error = errno;
            LogLine(Logging::ELogLevel::Error,
                    fmt::format("Event loop: eventfd failed: {}", ErrorText(error)));
            return false;
        }
        // Registered with WakeData so that Wait can tell the wake signal apart from watch ids.
        return AddToEpoll(wakeDescriptor, WakeData);
    }

    void CloseDescriptors()
    {
        if (wakeDescriptor >= 0 && close(wakeDescriptor) != 0)
        {
            const int error = errno;
            LogLine(Logging::ELogLevel::Warning,
                    fmt::format("Event loop: cannot close the wake signal: {}", ErrorText(error)));
        }
        if (epollDescriptor >= 0 && close(epollDescriptor) != 0)
        {
            const int error = errno;
            LogLine(Logging::ELogLevel::Warning,
                    fmt::format("Event loop: cannot close epoll: {}", ErrorText(error)));
        }
        // Reset even when close failed, so a second call closes nothing.
        wakeDescriptor = -1;
        epollDescriptor = -1;
    }

    void Wake()
    {
        const std::uint64_t one = 1;
        // Adds 1 to the eventfd counter. Several wakes made before the loop reads merge into one
        // readiness.
        if (write(wakeDescriptor, &one, sizeof(one)) == static_cast<ssize_t>(sizeof(one)))
            return;
        const int error = errno;
        LogLine(Logging::ELogLevel::Error,
                fmt::format("Event loop: cannot wake the loop: {}", ErrorText(error)));
    }

    void ResetWake()
    {
        std::uint64_t count = 0;
        // One read returns the whole count and sets it to zero. EAGAIN only means the counter was
        // already zero.
        if (read(wakeDescriptor, &count, sizeof(count)) >= 0)
            return;
        const int error = errno;
        if (error != EAGAIN)
            LogLine(Logging::ELogLevel::Error,
                    fmt::format("Event loop: cannot reset the wake signal: {}", ErrorText(error)));
    }

    bool Post(std::function<void()>& task)
    {
        auto node = std::make_unique<STaskNode>();
        // The task moves into the node before the closed check, so a refused task is destroyed
        // along with the node.
        node->task = std::move(task);
        STaskNode* tail = queueTail.load(std::memory_order_acquire);
        do
        {
            if (tail == &closedMarker)
                return false;
        } while (!queueTail.compare_exchange_weak(tail, node.get(), std::memory_order_acq_rel,
                                                  std::memory_order_acquire));
        // Until this store the consumer stops at the old tail, and CloseQueue waits for it.
        tail->next.store(node.release(), std::memory_order_release);
        // Each accepted post wakes the loop, which also covers a link made after the consumer last
        // looked.
        Wake();
        return true;
    }

    // Consumer side: move every linked task into the batch, stopping at a node whose producer has not
    // linked yet (its wake starts another pass).
    void TakeLinked()
    {
        for (;;)
        {
            STaskNode* const next = queueHead->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return;
            // The task is moved out and the old stub freed, so next becomes the new stub.
            batch.push_back(std::move(next->task));
            std::unique_ptr<STaskNode> old(queueHead);
            queueHead = next;
        }
    }

    // Refuses further posts and takes every task accepted before, waiting for producers that are between
    // winning the tail and linking their node.
    void CloseQueue()
    {
        // After this exchange no post can succeed. last is the final node that any post has linked
        // or is about to link.
        STaskNode* const last = queueTail.exchange(&closedMarker, std::memory_order_acq_rel);
        // A second close, such as the destructor's after a failed wait, finds nothing to take.
        if (last == &closedMarker)
            return;
        while (queueHead != last)
        {
            // A null next before last means a producer is still mid-post, so the thread yields
            // until that producer links.
            if (queueHead->next.load(std::memory_order_acquire) == nullptr)
                std::this_thread::yield();
            TakeLinked();
        }
    }

    void RunBatch()
    {
        for (std::function<void()>& task : batch)
            task();
        // Tasks that post again during the batch go into the queue, not into this batch.
        batch.clear();
    }

    std::vector<STimer>::iterator EarliestTimer()
    {
        return std::min_element(timers.begin(), timers.end(),
                                [](const STimer& a, const STimer& b) {
                                    // When deadlines tie, the lower id wins, so the timer added
                                    // earlier runs first.
                                    return a.deadline < b.deadline ||
                                           (a.deadline == b.deadline && a.id < b.id);
                                });
    }

    int ComputeTimeout()
    {
        const auto earliest = EarliestTimer();
        // With no timers the wait has no limit and ends only on a ready descriptor or the wake
        // signal.
        if (earliest == timers.end())
            return WaitTimeoutMs(std::nullopt, 0);
        return WaitTimeoutMs(earliest->deadline, SteadyNanoseconds(std::chrono::steady_clock::now()));
    }

    bool Wait(int timeout)
    {
        readyIds.clear();
        std::array<epoll_event, MaxEvents> events{};
        const int count = epoll_wait(epollDescriptor, events.data(), MaxEvents, timeout);
        if (count < 0)
        {
            const int error = errno;
            // A signal interrupting the wait is not a failure; the pass goes on with no ready ids.
            if (error == EINTR)
                return true;
            LogLine(Logging::ELogLevel::Error,
                    fmt::format("Event loop stopped: epoll_wait failed: {}", ErrorText(error)));
            return false;
        }
        for (int i = 0; i < count; ++i)
        {
            const std::uint64_t data = events[static_cast<std::size_t>(i)].data.u64;
            if (data == WakeData)
                ResetWake();
            else
                readyIds.push_back(data);
        }
        return true;
    }

    void DispatchReady()
    {
        for (const std::uint64_t id : readyIds)
        {
            const auto watch =
                std::find_if(watches.begin(), watches.end(), [id](const SWatch& w) { return w.id == id; });
            // Skips an id that an earlier callback of this pass has unwatched.
            if (watch == watches.end())
                continue;
            // A copy: the callback may add or remove watches, its own included.
            const std::function<void()> onReadable = watch->onReadable;
            onReadable();
        }
    }

    void RunPosted()
    {
        // Only tasks linked by now run in this pass. A later task's own Post wakes the loop for
        // it.
        TakeLinked();
        RunBatch();
    }

    void RunDueTimers()
    {
        const std::int64_t now = SteadyNanoseconds(std::chrono::steady_clock::now());
        // Timers added during this pass get ids from limit upward and wait for the next pass even
        // if already due. This way a timer that re-adds itself at a past deadline cannot keep this
        // loop going.
        const std::uint64_t limit = nextId;
        for (;;)
        {
            const auto earliest = EarliestTimer();
            if (earliest == timers.end() || earliest->deadline > now || earliest->id >= limit)
                return;
            // The task is moved out and erased before it is called, so it may add or cancel
            // timers, itself included.
            const std::function<void()> task = std::move(earliest->task);
            timers.erase(earliest);
            task();
        }
    }

    void Run(const CEventLoop* owner, const std::string& threadName)
    {
        OnThreadStart();
        SetCurrentThreadName(threadName);
        t_currentLoop = owner;
        // Stop sets the flag and then wakes the wait, so the loop exits after finishing its
        // current pass.
        while (!stopRequested.load(std::memory_order_acquire))
        {
            if (!Wait(ComputeTimeout()))
            {
                // The owner sees the failure and further posts are refused; what was accepted still runs.
                failed.store(true, std::memory_order_release);
                CloseQueue();
                RunBatch();
                break;
            }
            DispatchReady();
            RunPosted();
            RunDueTimers();
        }
        t_currentLoop = nullptr;
        OnThreadExit();
    }
};

CEventLoop::CEventLoop() = default;

CEventLoop::~CEventLoop()
{
    Stop();
}

bool CEventLoop::Start(std::string_view threadName)
{
    if (m_state)
    {
        LogLine(Logging::ELogLevel::Warning,
                fmt::format("Event loop: '{}' is already running and is not started again", threadName));
        return false;
    }
    auto state = std::make_unique<SLoopState>();
    if (!state->OpenDescriptors())
        return false; // the state's destructor closes what was opened
    // The state is owned before the thread exists, so a failed thread creation can be undone by
    // the reset below.
    m_state = std::move(state);
    try
    {
        // The thread gets a raw pointer to the state, which stays valid until Stop has joined the
        // thread and reset m_state.
        m_state->thread = std::thread([state = m_state.get(), owner = this, name = std::string(threadName)]
                                      { state->Run(owner, name); });
    }
    catch (...)
    {
        // std::thread throws when no thread can be made. The state then has no joinable thread,
        // and its destructor closes the descriptors.
        m_state.reset();
        throw;
    }
    // Published last, so Post finds no target until the state is complete and its thread exists.
    m_postTarget.store(m_state.get());
    return true;
}

void CEventLoop::Stop()
{
    if (!m_state)
        return;
    // From now on Post refuses, and the loop leaves after its current pass.
    m_state->stopRequested.store(true);
    m_postTarget.store(nullptr);
    // Posts count themselves before they read the target. One counted before the target was cleared may
    // still write the wake descriptor and is waited for; one counted later finds no target. Sequentially
    // consistent atomics leave no third case.
    while (m_posting.load() != 0)
        std::this_thread::yield();
    // After the wait above no post can write the wake descriptor any more. This wake also ends a
    // wait that has no timeout.
    m_state->Wake();
    if (m_state->thread.joinable())
        m_state->thread.join();
    m_state->CloseDescriptors();
    // Destroys the queued tasks unrun and leaves the handle empty, so Start may be called again.
    m_state.reset();
}

bool CEventLoop::Post(std::function<void()> task)
{
    // An empty function is refused before the post count is touched.
    if (!task)
        return false;
    m_posting.fetch_add(1);
    SLoopState* const state = m_postTarget.load();
    // A post that sees stopRequested is refused even while the target is still set.
    const bool queued = state != nullptr && !state->stopRequested.load() && state->Post(task);
    m_posting.fetch_sub(1);
    return queued;
}

std::optional<std::uint64_t> CEventLoop::Watch(int fd, std::function<void()> onReadable)
{
    // nextId serves as the epoll data and is used up only after epoll accepts the descriptor, so a
    // failed watch consumes no id.
    if (!m_state || !m_state->AddToEpoll(fd, m_state->nextId))
        return std::nullopt;
    const std::uint64_t id = m_state->nextId++;
    m_state->watches.push_back(SWatch{id, fd, std::move(onReadable)});
    return id;
}

void CEventLoop::Unwatch(std::uint64_t id)
{
    if (!m_state)
        return;
    std::vector<SWatch>& watches = m_state->watches;
    const auto watch =
        std::find_if(watches.begin(), watches.end(), [id](const SWatch& w) { return w.id == id; });
    if (watch == watches.end())
        return;
    // A failed removal is logged, and the watch is erased anyway, so its callback no longer runs.
    m_state->RemoveFromEpoll(watch->descriptor);
    watches.erase(watch);
}

std::uint64_t CEventLoop::AddTimer(std::chrono::steady_clock::time_point deadline, std::function<void()> task)
{
    if (!m_state)
        return WakeData; // never the id of a timer or a watch
    const std::uint64_t id = m_state->nextId++;
    m_state->timers.push_back(STimer{id, SteadyNanoseconds(deadline), std::move(task)});
    return id;
}

void CEventLoop::CancelTimer(std::uint64_t id)
{
    if (!m_state)
        return;
    // An unknown id or a timer that already ran erases nothing.
    std::erase_if(m_state->timers, [id](const STimer& timer) { return timer.id == id; });
}

bool CEventLoop::IsInLoopThread() const
{
    return t_currentLoop == this;
}

bool CEventLoop::IsRunning() const
{
    return m_state && !m_state->stopRequested.load(std::memory_order_acquire) &&
           !m_state->failed.load(std::memory_order_acquire);
}

bool CEventLoop::HasFailed() const
{
    return m_state && m_state->failed.load(std::memory_order_acquire);
}

} // namespace Prx::Threading
