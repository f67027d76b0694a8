/*
 * Drives CStatusScheduler with a fake clock to pin its pacing, time-outs, retries and reply
 * matching. Add queues jobs, TakeDue moves the ones the pacing allows into flight, and MatchReply
 * removes one that was answered. CollectTimeouts puts a job back at the front of the queue after
 * its first silence and reports it after the second. NextDeadline tells the caller when to call
 * again.
 */
#include "query/StatusScheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace Qvl::Net;
using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;
using namespace std::chrono_literals;

namespace
{

// A fake clock: any point far from the clock's zero.
const SteadyTime Start = SteadyTime{} + 1000s;

SServerAddress Server(std::uint32_t n)
{
    return SServerAddress{0x0B000000u + n, 27960};
}

// Attempt 0 marks a job that was never sent; TakeDue hands it out as attempt 1.
void Queue(CStatusScheduler& scheduler, std::uint32_t count, EGame game = EGame::Quake3)
{
    for (std::uint32_t n = 0; n < count; ++n)
        scheduler.Add(SStatusJob{game, Server(n), 0});
}

std::vector<SStatusJob> TakeDue(CStatusScheduler& scheduler, SteadyTime now)
{
    std::vector<SStatusJob> due;
    scheduler.TakeDue(now, due);
    return due;
}

} // namespace

TEST(StatusScheduler, BurstOfNineThenOneEveryTwoMillisecondsUpTo256InFlight)
{
    CStatusScheduler scheduler;
    Queue(scheduler, 1000);

    // At Start nine go out in the order they were added; the loop then checks that each 1 ms earns
    // nothing and each 2 ms step earns exactly one, so 247 steps reach the limit.
    const auto first = TakeDue(scheduler, Start);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first.front().address, Server(0));
    EXPECT_EQ(first.front().attempt, 1);
    EXPECT_EQ(first.back().address, Server(8));

    SteadyTime now = Start;
    std::size_t inFlight = first.size();
    while (inFlight < CStatusScheduler::InFlightLimit)
    {
        EXPECT_TRUE(TakeDue(scheduler, now + 1ms).empty()) << "paced: nothing before the next 2 ms step";
        now += 2ms;
        ASSERT_EQ(TakeDue(scheduler, now).size(), 1u) << inFlight;
        inFlight += 1;
    }
    EXPECT_EQ(scheduler.InFlightCount(), 256u);

    // Full: a pause earns no more than the burst, and nothing goes out until something leaves the flight.
    EXPECT_TRUE(TakeDue(scheduler, now + 500ms).empty());
    // The earliest time-out is the only deadline left; the send pacing no longer counts.
    EXPECT_EQ(scheduler.NextDeadline(), Start + 1s);

    // Once a reply frees one slot, exactly one request may go at that same instant.
    ASSERT_TRUE(scheduler.MatchReply(Server(0), now + 500ms));
    EXPECT_EQ(TakeDue(scheduler, now + 500ms).size(), 1u) << "255 in flight: one more may go";
}

TEST(StatusScheduler, RequestTimesOutAfterExactlyOneSecond)
{
    CStatusScheduler scheduler;
    Queue(scheduler, 1);
    ASSERT_EQ(TakeDue(scheduler, Start).size(), 1u);

    std::vector<SStatusJob> silent;
    // One nanosecond short of a second is not yet a time-out; exactly one second is.
    scheduler.CollectTimeouts(Start + 999'999'999ns, silent);
    EXPECT_EQ(scheduler.InFlightCount(), 1u);
    scheduler.CollectTimeouts(Start + 1s, silent);
    EXPECT_EQ(scheduler.InFlightCount(), 0u);
    EXPECT_EQ(scheduler.QueuedCount(), 1u) << "the first time-out is retried";
    EXPECT_TRUE(silent.empty());
}

TEST(StatusScheduler, RetriesGoFirstInReverseSendOrderAndSecondSilenceIsReported)
{
    CStatusScheduler scheduler;
    Queue(scheduler, 2); // A = Server(0), B = Server(1)
    ASSERT_EQ(TakeDue(scheduler, Start).size(), 2u);
    // Added after A and B were sent, so it waits in the queue while they time out.
    scheduler.Add(SStatusJob{EGame::Quake3, Server(7), 0}); // an older job still waiting

    std::vector<SStatusJob> silent;
    scheduler.CollectTimeouts(Start + 1s, silent);
    ASSERT_TRUE(silent.empty());

    // The queue is now B, A, then the older job.
    const auto retries = TakeDue(scheduler, Start + 1s);
    ASSERT_EQ(retries.size(), 3u);
    EXPECT_EQ(retries[0].address, Server(1));
    EXPECT_EQ(retries[0].attempt, 2);
    EXPECT_EQ(retries[1].address, Server(0));
    EXPECT_EQ(retries[1].attempt, 2);
    EXPECT_EQ(retries[2].address, Server(7));
    EXPECT_EQ(retries[2].attempt, 1);

    // Both retries go silent again at Start + 2s and are reported in their retry order, B then A,
    // with attempt 2 and no longer pending.
    scheduler.CollectTimeouts(Start + 2s, silent);
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent[0].address, Server(1));
    EXPECT_EQ(silent[1].address, Server(0));
    EXPECT_EQ(silent[0].attempt, 2);
    EXPECT_FALSE(scheduler.IsPending(EGame::Quake3, Server(0)));
    EXPECT_TRUE(scheduler.IsPending(EGame::Quake3, Server(7)))
        << "its first request timed out: one retry left";
}

TEST(StatusScheduler, ReplyMatchesTheEarliestRequestToThatAddressWhateverItsGame)
{
    CStatusScheduler scheduler;
    scheduler.Add(SStatusJob{EGame::Et, Server(1), 0});
    scheduler.Add(SStatusJob{EGame::Quake3, Server(1), 0});
    ASSERT_EQ(TakeDue(scheduler, Start).size(), 2u);

    // Matching needs both IP and port; another port on the same IP is a different server.
    EXPECT_FALSE(scheduler.MatchReply(Server(2), Start + 40ms)) << "never asked";
    EXPECT_FALSE(scheduler.MatchReply(SServerAddress{Server(1).ip, 27961}, Start + 40ms)) << "other port";

    // Two games asked the same address; the reply goes to the earlier request, Et, and the Quake3
    // request stays in flight.
    const auto match = scheduler.MatchReply(Server(1), Start + 40ms);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->game, EGame::Et);
    EXPECT_EQ(match->attempt, 1);
    EXPECT_EQ(match->elapsed, 40ms);
    EXPECT_TRUE(scheduler.IsPending(EGame::Quake3, Server(1)));
    EXPECT_FALSE(scheduler.IsPending(EGame::Et, Server(1)));
}

TEST(StatusScheduler, CancelDropsOnlyThatGame)
{
    CStatusScheduler scheduler;
    Queue(scheduler, 20, EGame::Et);
    Queue(scheduler, 20, EGame::Quake2);
    TakeDue(scheduler, Start);
    ASSERT_TRUE(scheduler.HasJobs(EGame::Et));

    // Cancelling clears Et jobs both in flight and still queued, and leaves the 20 Quake2 jobs
    // where they were.
    scheduler.Cancel(EGame::Et);
    EXPECT_FALSE(scheduler.HasJobs(EGame::Et));
    EXPECT_FALSE(scheduler.IsPending(EGame::Et, Server(0)));
    EXPECT_TRUE(scheduler.HasJobs(EGame::Quake2));
    EXPECT_EQ(scheduler.QueuedCount() + scheduler.InFlightCount(), 20u);
    EXPECT_FALSE(scheduler.HasJobs(EGame::Kingpin));
}

TEST(StatusScheduler, NextDeadlineIsTheSendTimeOrTheEarliestTimeout)
{
    CStatusScheduler scheduler;
    // An empty scheduler has no deadline at all.
    EXPECT_FALSE(scheduler.NextDeadline());
    Queue(scheduler, 10);
    TakeDue(scheduler, Start);
    EXPECT_EQ(scheduler.NextDeadline(), Start + 2ms) << "the tenth job is due at the next step";
    TakeDue(scheduler, Start + 2ms);
    EXPECT_EQ(scheduler.NextDeadline(), Start + 1s) << "only time-outs are left";
}
