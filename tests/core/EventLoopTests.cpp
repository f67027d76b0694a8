/*
 * Tests CEventLoop: posting tasks from many threads, timer order, descriptor watching, stopping,
 * restarting and destroying, a failed wait, and the rounding done by WaitTimeoutMs. It also tests
 * thread naming and its hook. Most tests start a loop, do their setup on the loop thread through
 * RunOnLoop, and check the outcome after Stop. Results written by loop callbacks are read only
 * after the test has waited for a signal from the loop. Linux-only helpers read /proc/self/fd to
 * find the loop's epoll descriptor and to count open descriptors.
 */
#include "core/Threading.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Prx::Threading::CEventLoop;
using Clock = std::chrono::steady_clock;

// Runs a function on the loop thread and waits until it has run.
template <class Function>
void RunOnLoop(CEventLoop& loop, Function function)
{
    std::promise<void> done;
    // If Post is refused, ASSERT_TRUE returns from this helper before the wait, so a stopped loop
    // cannot hang the test. The by-reference captures stay valid because the helper waits until
    // the task has run.
    ASSERT_TRUE(loop.Post(
        [&]
        {
            function();
            done.set_value();
        }));
    done.get_future().wait();
}

// Records whether a task ran and whether it was destroyed.
struct SProbe
{
    std::atomic<bool> ran{false};
    std::atomic<bool> destroyed{false};
};

std::function<void()> ProbeTask(SProbe& probe)
{
    // The deleter marks the probe destroyed instead of freeing it. The returned task holds the
    // only copy, so destroyed turns true once every copy of the task is gone, whether or not it
    // ran.
    auto guard = std::shared_ptr<SProbe>(&probe, [](SProbe* p) { p->destroyed = true; });
    return [guard] { guard->ran = true; };
}

std::string CurrentThreadName()
{
    // Linux thread names hold at most 15 bytes plus the terminator.
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    return name.data();
}

std::set<int> EpollDescriptors()
{
    std::set<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        // Entries whose link cannot be read are skipped; for example, the descriptor used by the
        // directory listing may already be closed.
        if (!error && target.string() == "anon_inode:[eventpoll]")
            found.insert(std::stoi(entry.path().filename().string()));
    }
    return found;
}

std::size_t OpenDescriptorCount()
{
    std::size_t count = 0;
    // The count includes the listing's own descriptor, but that is equal on every call, so
    // differences between two counts still hold.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(EventLoop, TasksFromManyThreadsRunOnTheLoopThreadInPostingOrder)
{
    constexpr int Producers = 4;
    constexpr int PerProducer = 500;
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    EXPECT_FALSE(loop.IsInLoopThread());

    std::vector<std::vector<int>> seen(Producers);
    std::atomic<bool> allOnLoop{true};
    std::string loopName;
    // One count per task, so the wait below covers all 2000 tasks, not just the producers'
    // posting.
    std::latch finished(Producers * PerProducer);
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p)
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < PerProducer; ++i)
                    loop.Post(
                        [&, p, i]
                        {
                            if (!loop.IsInLoopThread())
                                allOnLoop = false;
                            // Each producer has its own vector, and every push happens on the loop
                            // thread, so no lock is needed.
                            seen[static_cast<std::size_t>(p)].push_back(i);
                            loopName = CurrentThreadName();
                            finished.count_down();
                        });
            });
    for (std::thread& producer : producers)
        producer.join();
    finished.wait();
    loop.Stop();

    EXPECT_TRUE(allOnLoop);
    EXPECT_EQ(loopName, "TestLoop");
    for (const std::vector<int>& order : seen)
    {
        ASSERT_EQ(order.size(), static_cast<std::size_t>(PerProducer));
        // Only the order within each producer is promised; how producers interleave is not
        // checked.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

TEST(EventLoop, TimersRunByDeadlineThenInTheOrderAdded)
{
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    std::vector<char> order;
    std::promise<void> done;
    RunOnLoop(loop,
              [&]
              {
                  // Every deadline is already past, so all the timers come due in the same pass.
                  // 'c' is one millisecond earlier and runs first. 'a' and 'b' share a deadline
                  // and run in the order they were added. 'x' is cancelled before the pass. The
                  // last timer was added last with the same deadline, so done fires after 'a' and
                  // 'b'.
                  const auto deadline = Clock::now() - std::chrono::milliseconds(1);
                  loop.AddTimer(deadline, [&] { order.push_back('a'); });
                  loop.AddTimer(deadline, [&] { order.push_back('b'); });
                  const auto cancelled = loop.AddTimer(deadline, [&] { order.push_back('x'); });
                  loop.AddTimer(deadline - std::chrono::milliseconds(1), [&] { order.push_back('c'); });
                  loop.AddTimer(deadline, [&] { done.set_value(); });
                  loop.CancelTimer(cancelled);
              });
    done.get_future().wait();
    loop.Stop();
    EXPECT_EQ(order, (std::vector<char>{'c', 'a', 'b'}));
}

TEST(EventLoop, TimerAddedByATimerWaitsForTheNextPass)
{
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    std::vector<std::string> order;
    std::promise<void> done;
    RunOnLoop(loop,
              [&]
              {
                  // The second timer is already overdue when it is added, yet it must wait for the
                  // next pass.
                  loop.AddTimer(Clock::now(),
                                [&]
                                {
                                    order.emplace_back("first timer");
                                    loop.AddTimer(Clock::now() - std::chrono::seconds(1),
                                                  [&]
                                                  {
                                                      order.emplace_back("second timer");
                                                      done.set_value();
                                                  });
                                    // Runs at the start of the next pass, before that pass's timers.
                                    loop.Post([&] { order.emplace_back("posted"); });
                                });
              });
    done.get_future().wait();
    loop.Stop();
    EXPECT_EQ(order, (std::vector<std::string>{"first timer", "posted", "second timer"}));
}

TEST(EventLoop, UnwatchedDescriptorReportedInTheSameWaitIsSkipped)
{
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    // Each counter starts at 1 and the handlers never read it, so both descriptors stay readable.
    const int first = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    const int second = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);

    std::vector<int> called;
    std::uint64_t ids[2] = {};
    RunOnLoop(loop,
              [&]
              {
                  // Both are readable before the next wait, so it reports both.
                  const int fds[2] = {first, second};
                  for (int i = 0; i < 2; ++i)
                  {
                      const auto id = loop.Watch(fds[i],
                                                 [&, i]
                                                 {
                                                     called.push_back(i);
                                                     // Whichever handler runs first unwatches both. The
                                                     // other descriptor, although reported by the same
                                                     // wait, must not be dispatched.
                                                     loop.Unwatch(ids[0]);
                                                     loop.Unwatch(ids[1]);
                                                 });
                      ASSERT_TRUE(id.has_value());
                      ids[i] = *id;
                  }
              });
    // If the unwatch had failed, the still-readable descriptors would fire again during this extra
    // round trip.
    RunOnLoop(loop, [] {}); // at least one more pass after the one that dispatched
    loop.Stop();
    close(first);
    close(second);
    EXPECT_EQ(called.size(), 1u);
}

TEST(EventLoop, WatchingADescriptorTwiceFailsWithoutUsingAnId)
{
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::optional<std::uint64_t> firstId;
    std::optional<std::uint64_t> secondId;
    std::uint64_t timerId = 0;
    RunOnLoop(loop,
              [&]
              {
                  // The first watch gets id 0; the second watch of the same descriptor fails. The
                  // timer then gets id 1, which shows that watches and timers draw from one
                  // counter and that the failed watch consumed nothing.
                  firstId = loop.Watch(fd, [] {});
                  secondId = loop.Watch(fd, [] {});
                  timerId = loop.AddTimer(Clock::now() + std::chrono::hours(1), [] {});
                  loop.CancelTimer(*firstId); // a watch's id names no timer
                  loop.Unwatch(*firstId);
              });
    loop.Stop();
    close(fd);
    EXPECT_EQ(firstId, 0u);
    EXPECT_FALSE(secondId.has_value());
    EXPECT_EQ(timerId, 1u);
}

struct STimeoutCase
{
    // deadline and now are in nanoseconds (Ms is one millisecond in nanoseconds), and the expected
    // timeout is in milliseconds, with -1 when there is no deadline.
    std::optional<std::int64_t> deadline;
    std::int64_t now;
    int expected;
};

class WaitTimeout : public ::testing::TestWithParam<STimeoutCase>
{
};

TEST_P(WaitTimeout, RoundsUpAndClamps)
{
    const STimeoutCase c = GetParam();
    EXPECT_EQ(Prx::Threading::WaitTimeoutMs(c.deadline, c.now), c.expected);
}

constexpr std::int64_t Ms = 1'000'000;
// Worked cases: a gap of 1 ns rounds up to 1 ms, and Ms + 1 ns rounds up to 2 ms. A deadline at or
// before now gives 0. Thirty days is 2,592,000,000 ms, above INT_MAX (2,147,483,647), so it
// clamps. The int64 max-minus-min gap would overflow a plain subtraction and must still clamp to
// INT_MAX.
constexpr std::int64_t ThirtyDays = 30LL * 24 * 3600 * 1000 * Ms;
INSTANTIATE_TEST_SUITE_P(EventLoop, WaitTimeout,
                         ::testing::Values(STimeoutCase{std::nullopt, 5, -1}, STimeoutCase{100, 100, 0},
                                           STimeoutCase{100, 200, 0}, STimeoutCase{101, 100, 1},
                                           STimeoutCase{Ms, 0, 1}, STimeoutCase{Ms + 1, 0, 2},
                                           STimeoutCase{ThirtyDays + 7, 7, INT_MAX},
                                           STimeoutCase{std::numeric_limits<std::int64_t>::max(),
                                                        std::numeric_limits<std::int64_t>::min(), INT_MAX}));

TEST(EventLoop, TasksLeftAtStopAreDestroyedWithoutRunning)
{
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    std::latch blocking(1);
    ASSERT_TRUE(loop.Post(
        [&]
        {
            // The first task spins inside the pass until IsRunning turns false, so the probe task
            // posted below stays queued when the stop arrives.
            blocking.count_down();
            // Hold this pass until the stop is requested, so the next task is never drained.
            while (loop.IsRunning())
                std::this_thread::yield();
        }));
    blocking.wait();
    SProbe probe;
    ASSERT_TRUE(loop.Post(ProbeTask(probe)));
    loop.Stop();
    EXPECT_FALSE(probe.ran);
    EXPECT_TRUE(probe.destroyed);
    // Once stopped, the loop refuses new posts.
    EXPECT_FALSE(loop.Post([] {}));
}

// Posts from other threads racing Stop: refused once the stop is requested, and never written to a closed
// descriptor (descriptors opened right after Stop take the closed ones' numbers and must stay untouched).
TEST(EventLoop, PostsRacingStopAreRefusedAndNeverTouchTheClosedDescriptors)
{
    // Posters sample stopped before calling Post. Only a post that began after the stop was
    // recorded and still got accepted is counted; posts racing the stop itself may go either way.
    constexpr int Posters = 4;
    for (int round = 0; round < 50; ++round)
    {
        CEventLoop loop;
        ASSERT_TRUE(loop.Start("TestLoop"));
        std::atomic<bool> stopped{false};
        std::atomic<bool> finish{false};
        std::atomic<int> acceptedAfterStop{0};
        std::latch posting(Posters);
        std::vector<std::thread> posters;
        for (int p = 0; p < Posters; ++p)
            posters.emplace_back(
                [&]
                {
                    posting.count_down();
                    while (!finish.load())
                    {
                        const bool afterStop = stopped.load();
                        if (loop.Post([] {}) && afterStop)
                            acceptedAfterStop.fetch_add(1);
                    }
                });
        posting.wait();
        loop.Stop();
        stopped.store(true);
        // Opened right after Stop, these descriptors are likely to reuse the numbers the loop just
        // closed. A late post that wrote to a stale number would land in one of them.
        const std::array<int, 2> reused{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK),
                                        eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
        // Gives the posters a moment to run against the reused numbers.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finish.store(true);
        for (std::thread& poster : posters)
            poster.join();

        EXPECT_EQ(acceptedAfterStop.load(), 0) << "round " << round;
        for (const int fd : reused)
        {
            ASSERT_GE(fd, 0);
            std::uint64_t count = 0;
            // A read from a non-blocking eventfd whose counter is zero fails, so a successful read
            // means something wrote to it.
            EXPECT_LT(read(fd, &count, sizeof(count)), 0)
                << "a late post wrote " << count << ", round " << round;
            close(fd);
        }
    }
}

TEST(EventLoop, StopIsHarmlessWhenNeverStartedOrRepeated)
{
    CEventLoop loop;
    loop.Stop();
    ASSERT_TRUE(loop.Start("TestLoop"));
    loop.Stop();
    loop.Stop();
    EXPECT_FALSE(loop.IsRunning());
    // The same object can be restarted after Stop.
    ASSERT_TRUE(loop.Start("TestLoop")); // a stopped handle can be started again
    loop.Stop();
}

TEST(EventLoop, StartingARunningLoopFailsWithoutOpeningDescriptors)
{
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    // Counted after the first Start, so only descriptors opened by the second Start would change
    // the count.
    const std::size_t before = OpenDescriptorCount();
    EXPECT_FALSE(loop.Start("TestLoop"));
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_TRUE(loop.IsRunning());
    loop.Stop();
}

TEST(EventLoop, DestroyingARunningLoopStopsIt)
{
    SProbe probe;
    {
        CEventLoop loop;
        ASSERT_TRUE(loop.Start("TestLoop"));
        // The round trip ensures the loop thread is up. The posted probe may or may not run before
        // the destructor stops the loop, but either way it must be destroyed.
        RunOnLoop(loop, [] {});
        loop.Post(ProbeTask(probe));
    }
    EXPECT_TRUE(probe.destroyed);
}

TEST(EventLoop, FailedWaitIsVisibleAndLaterPostsAreRefused)
{
    const std::set<int> before = EpollDescriptors();
    CEventLoop loop;
    ASSERT_TRUE(loop.Start("TestLoop"));
    // Removing the descriptors that existed before isolates the epoll instance this loop created.
    std::set<int> ours = EpollDescriptors();
    for (const int fd : before)
        ours.erase(fd);
    ASSERT_EQ(ours.size(), 1u);
    const int epollFd = *ours.begin();

    SProbe accepted;
    RunOnLoop(loop,
              [&]
              {
                  // The loop's next wait meets a descriptor that is not an epoll instance.
                  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
                  // dup2 puts /dev/null under the epoll descriptor's number, so the loop's next
                  // wait on that number fails.
                  dup2(devNull, epollFd);
                  close(devNull);
                  EXPECT_TRUE(loop.Post(ProbeTask(accepted)));
              });
    // Spins until the loop thread has recorded the failure.
    while (!loop.HasFailed())
        std::this_thread::yield();

    EXPECT_FALSE(loop.IsRunning());
    SProbe refused;
    EXPECT_FALSE(loop.Post(ProbeTask(refused)));
    EXPECT_FALSE(refused.ran);
    EXPECT_TRUE(refused.destroyed);
    // Stop is still called on the failed loop to finish it.
    loop.Stop();
    EXPECT_TRUE(accepted.ran); // accepted before the failure, so it still ran
}

// The hook runs on the thread being named, so the shared list is guarded by a mutex.
std::mutex g_namesMutex;
std::vector<std::string> g_hookNames;

void RecordName(std::string_view name)
{
    const std::lock_guard lock(g_namesMutex);
    g_hookNames.emplace_back(name);
}

TEST(ThreadName, SystemNameIsCutToFifteenBytesAndTheHookGetsItWhole)
{
    g_hookNames.clear();
    Prx::Threading::SetThreadNameHook(RecordName);
    std::string systemName;
    std::thread named(
        [&]
        {
            // Twenty characters, longer than the 15-byte system limit.
            Prx::Threading::SetCurrentThreadName("QuorvelNetworkThread");
            systemName = CurrentThreadName();
        });
    named.join();
    // Cleared so that threads named by later tests do not call RecordName.
    Prx::Threading::SetThreadNameHook(nullptr);
    EXPECT_EQ(systemName, "QuorvelNetworkT");
    EXPECT_EQ(g_hookNames, (std::vector<std::string>{"QuorvelNetworkThread"}));
}

} // namespace
