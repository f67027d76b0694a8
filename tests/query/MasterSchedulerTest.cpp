/*
 * Steps CMasterScheduler through master queries on a fake clock. Start opens one query per master
 * of a game under a refresh number, and OnResolved delivers each lookup result. Tick at a given
 * time hands out the requests to send and the queries that ended, each with a reason.
 * MatchDatagram ties incoming datagrams back to a query, NoteReadable marks them as useful, and
 * Accept counts their addresses. The tests pin the timing rules: two sends 2 s apart, a 5 s lookup
 * limit, a 1.5 s quiet period, a 10 s ceiling after the first datagram, and a 4096-address cap.
 */
#include "query/MasterScheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace Qvl::Net;
using Qvl::Query::EGame;
using Qvl::Query::SMasterServer;
using Qvl::Query::SServerAddress;
using namespace std::chrono_literals;

namespace
{

// Every time in these tests is an offset from this fixed point.
const SteadyTime Start = SteadyTime{} + 1000s;

constexpr std::array<SMasterServer, 2> TwoMasters{{{"one.example", 27950}, {"two.example", 27950}}};
constexpr std::array<SMasterServer, 1> OneMaster{{{"one.example", 27950}}};

// The lookup result carries the same IPv4 value as MasterOne, so datagrams from MasterOne match
// the resolved master on port 27950.
const SResolveOutcome Resolved{0x0B000001u, {}};
const SServerAddress MasterOne{0x0B000001u, 27950};

// The scheduler with what its ticks handed out, driven by a fake clock.
struct SDriver
{
    CMasterScheduler scheduler;
    std::vector<SMasterSend> sends;
    std::vector<SMasterFinished> finished;

    // Clearing first makes sends and finished hold only what this one Tick produced.
    void Tick(SteadyTime now)
    {
        sends.clear();
        finished.clear();
        scheduler.Tick(now, sends, finished);
    }

    // One master, resolved and asked at Start.
    void AskOneMaster()
    {
        scheduler.Start(EGame::Et, 1, OneMaster, Start);
        scheduler.OnResolved(EGame::Et, 1, 0, Resolved, Start);
        Tick(Start);
    }

    // A readable datagram from that master.
    std::optional<EGame> Receive(SteadyTime now)
    {
        const std::optional<EGame> game = scheduler.MatchDatagram(MasterOne, now);
        scheduler.NoteReadable(MasterOne);
        return game;
    }
};

} // namespace

TEST(MasterScheduler, SilentMasterIsAskedTwiceTwoSecondsApartThenDidNotAnswer)
{
    SDriver driver;
    driver.scheduler.Start(EGame::Et, 1, OneMaster, Start);
    const SteadyTime resolved = Start + 30ms;
    // After the game come the refresh number, the master's index in its list and the lookup
    // outcome.
    driver.scheduler.OnResolved(EGame::Et, 1, 0, Resolved, resolved);

    struct SStep
    {
        std::chrono::nanoseconds at;
        std::size_t sends;
        bool finished;
    };
    // Times are offsets from the resolve time. The first send comes in the tick that sees the
    // lookup done and the second 2 s later. At 4 s with no reply the master finishes, and the
    // steps just before each deadline see nothing.
    const std::array<SStep, 5> steps{{
        {0ns, 1, false}, // asked in the tick that saw the lookup finish
        {1999ms, 0, false},
        {2s, 1, false}, // asked again
        {3999ms, 0, false},
        {4s, 0, true}, // given up
    }};
    for (const SStep& step : steps)
    {
        driver.Tick(resolved + step.at);
        EXPECT_EQ(driver.sends.size(), step.sends) << step.at.count();
        ASSERT_EQ(driver.finished.size(), step.finished ? 1u : 0u) << step.at.count();
        if (!driver.sends.empty())
        {
            EXPECT_EQ(driver.sends[0].address, MasterOne);
        }
    }
    EXPECT_EQ(driver.finished[0].host, "one.example");
    EXPECT_EQ(driver.finished[0].reason, "did not answer");
    EXPECT_FALSE(driver.scheduler.HasPending(EGame::Et));
    // With no query left, NextDeadline is empty and there is nothing to wait for.
    EXPECT_FALSE(driver.scheduler.NextDeadline());
}

TEST(MasterScheduler, LookupFailureOrTimeoutEndsTheMasterWithItsReason)
{
    SDriver driver;
    driver.scheduler.Start(EGame::Et, 4, TwoMasters, Start);
    // A failed lookup is reported on the next Tick, not by OnResolved itself, with its error text
    // after "cannot be resolved: ".
    driver.scheduler.OnResolved(EGame::Et, 4, 0, SResolveOutcome{std::nullopt, "Name or service not known"},
                                Start + 10ms);
    EXPECT_TRUE(driver.scheduler.HasPending(EGame::Et)) << "a failure not yet reported is still pending";

    driver.Tick(Start + 10ms);
    ASSERT_EQ(driver.finished.size(), 1u);
    EXPECT_EQ(driver.finished[0].host, "one.example");
    EXPECT_EQ(driver.finished[0].reason, "cannot be resolved: Name or service not known");
    // The surviving lookup began at Start and lookups get 5 s, so its deadline is Start + 5s.
    EXPECT_EQ(driver.scheduler.NextDeadline(), Start + 5s) << "the other lookup's deadline";

    driver.Tick(Start + 5s - 1ns);
    EXPECT_TRUE(driver.finished.empty());
    driver.Tick(Start + 5s);
    ASSERT_EQ(driver.finished.size(), 1u);
    EXPECT_EQ(driver.finished[0].host, "two.example");
    EXPECT_EQ(driver.finished[0].reason, "could not be resolved in time");

    // The late answer changes nothing.
    driver.scheduler.OnResolved(EGame::Et, 4, 1, Resolved, Start + 6s);
    driver.Tick(Start + 6s);
    EXPECT_TRUE(driver.sends.empty());
    EXPECT_FALSE(driver.scheduler.HasPending(EGame::Et));
}

TEST(MasterScheduler, AnsweringMasterIsDoneOneAndAHalfSecondsAfterItsLastDatagram)
{
    SDriver driver;
    driver.AskOneMaster();

    // A datagram from the right IP but another port is not matched.
    EXPECT_FALSE(driver.scheduler.MatchDatagram(SServerAddress{MasterOne.ip, 27951}, Start + 50ms));
    for (const auto at : {100ms, 1100ms, 2100ms})
    {
        ASSERT_EQ(driver.Receive(Start + at), EGame::Et);
    }
    // The last datagram came at 2100 ms, so 1.5 s of quiet ends at 3600 ms; the tick one
    // millisecond earlier sees nothing.
    driver.Tick(Start + 3599ms);
    EXPECT_TRUE(driver.finished.empty());
    EXPECT_TRUE(driver.sends.empty()) << "a receiving master is not asked again";
    driver.Tick(Start + 3600ms);
    ASSERT_EQ(driver.finished.size(), 1u);
    EXPECT_EQ(driver.finished[0].reason, "") << "it answered";
}

// However long a master keeps sending, its receiving phase ends 10 s after its first datagram; one still
// sending then is reported.
TEST(MasterScheduler, ReceivingEndsAtTheCeilingTenSecondsAfterTheFirstDatagram)
{
    struct SCase
    {
        const char* name;
        std::chrono::nanoseconds lastDatagram; // one datagram every 500 ms from 100 ms on, up to this one
        std::chrono::nanoseconds end;
        std::string reason;
    };
    // Datagrams start at 100 ms, so the ceiling falls at 10100 ms. Stopping at 7100 ms ends at
    // 7100 + 1500 = 8600 ms. Stopping at 8600 ms reaches quiet exactly at 10100 ms, which still
    // counts as an answer. Still sending at 9600 ms would need 11100 ms, so the master is cut off
    // at the ceiling with a reason.
    const std::array<SCase, 3> cases{{
        {"never stops", 9600ms, 10100ms, "kept sending for more than 10 s and was cut off"},
        {"quiet period ends at the ceiling", 8600ms, 10100ms, ""},
        {"stops in time", 7100ms, 8600ms, ""},
    }};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDriver driver;
        driver.AskOneMaster();
        // Ticking before each datagram checks that the query never finishes early while datagrams
        // keep arriving.
        for (auto at = std::chrono::nanoseconds(100ms); at <= c.lastDatagram; at += 500ms)
        {
            driver.Tick(Start + at);
            ASSERT_TRUE(driver.finished.empty()) << at.count();
            ASSERT_EQ(driver.Receive(Start + at), EGame::Et);
        }
        EXPECT_EQ(driver.scheduler.NextDeadline(), Start + c.end);
        driver.Tick(Start + c.end - 1ns);
        EXPECT_TRUE(driver.finished.empty());
        driver.Tick(Start + c.end);
        ASSERT_EQ(driver.finished.size(), 1u);
        EXPECT_EQ(driver.finished[0].reason, c.reason);
        EXPECT_FALSE(driver.scheduler.MatchDatagram(MasterOne, Start + c.end)) << "a finished master is deaf";
        EXPECT_FALSE(driver.scheduler.HasPending(EGame::Et));
    }
}

TEST(MasterScheduler, DatagramsAfterTheCapDoNotKeepTheMasterOpen)
{
    SDriver driver;
    driver.AskOneMaster();
    ASSERT_EQ(driver.Receive(Start + 100ms), EGame::Et);
    // Asking for 5000 accepts only 4096, filling the cap in one call.
    ASSERT_EQ(driver.scheduler.Accept(MasterOne, 5000), 4096u);

    // With the cap reached, these datagrams still match but do not push the end back. It stays 1.5
    // s after the 100 ms datagram, at 1600 ms.
    for (const auto at : {1000ms, 1500ms})
    {
        EXPECT_EQ(driver.scheduler.MatchDatagram(MasterOne, Start + at), EGame::Et)
            << "still read and counted";
        EXPECT_EQ(driver.scheduler.Accept(MasterOne, 100), 0u);
    }
    driver.Tick(Start + 1600ms - 1ns);
    EXPECT_TRUE(driver.finished.empty());
    driver.Tick(Start + 1600ms);
    ASSERT_EQ(driver.finished.size(), 1u);
    EXPECT_EQ(driver.finished[0].reason, "") << "it answered";
}

TEST(MasterScheduler, MasterThatSentOnlyUnreadableDatagramsHasNotAnswered)
{
    SDriver driver;
    driver.AskOneMaster();
    ASSERT_EQ(driver.scheduler.MatchDatagram(MasterOne, Start + 100ms), EGame::Et);

    // A matched datagram that was never noted readable does not count as an answer; 1.5 s after
    // it, the master finishes with that reason.
    driver.Tick(Start + 1600ms);
    ASSERT_EQ(driver.finished.size(), 1u);
    EXPECT_EQ(driver.finished[0].reason, "sent no readable reply");
}

TEST(MasterScheduler, EachMasterQueryAcceptsAtMost4096Addresses)
{
    SDriver driver;
    driver.scheduler.Start(EGame::Et, 1, OneMaster, Start);
    // Before its lookup completes, the master has no address to match, and Accept returns 0.
    EXPECT_EQ(driver.scheduler.Accept(MasterOne, 10), 0u) << "still resolving: nothing is accepted";
    driver.scheduler.OnResolved(EGame::Et, 1, 0, Resolved, Start);
    driver.Tick(Start);

    // 5000 addresses in several datagrams.
    EXPECT_EQ(driver.scheduler.Accept(MasterOne, 2000), 2000u);
    EXPECT_EQ(driver.scheduler.Accept(MasterOne, 2000), 2000u);
    // 2000 + 2000 leaves 96 under the 4096 cap, so the 900 offered are cut to 96 and any later
    // call gets 0.
    EXPECT_EQ(driver.scheduler.Accept(MasterOne, 900), 96u);
    EXPECT_EQ(driver.scheduler.Accept(MasterOne, 100), 0u);
    EXPECT_EQ(driver.scheduler.Accept(SServerAddress{0x0B000002u, 27950}, 10), 0u) << "not a master";
    // accepted on the query records the running total for that master.
    EXPECT_EQ(driver.scheduler.Queries()[0].accepted, 4096u);
}

TEST(MasterScheduler, TwoGamesSharingAMasterAddressAreRenewedTogether)
{
    SDriver driver;
    driver.scheduler.Start(EGame::Et, 1, OneMaster, Start);
    driver.scheduler.Start(EGame::Quake3, 2, OneMaster, Start);
    driver.scheduler.OnResolved(EGame::Et, 1, 0, Resolved, Start);
    driver.scheduler.OnResolved(EGame::Quake3, 2, 0, Resolved, Start);
    driver.Tick(Start);
    ASSERT_EQ(driver.sends.size(), 2u);

    // Both queries share one master address. A datagram matches the query started last, while
    // Accept charges addresses to the first, and both move to Receiving.
    EXPECT_EQ(driver.scheduler.MatchDatagram(MasterOne, Start + 100ms), EGame::Quake3) << "the last one";
    EXPECT_EQ(driver.scheduler.Accept(MasterOne, 4096), 4096u);
    EXPECT_EQ(driver.scheduler.Queries()[0].accepted, 4096u) << "the cap is charged to the first one";
    EXPECT_EQ(driver.scheduler.Queries()[1].accepted, 0u);
    for (const SMasterQuery& query : driver.scheduler.Queries())
        EXPECT_EQ(query.state, EMasterState::Receiving);
}

TEST(MasterScheduler, NewRefreshReplacesTheGamesQueriesAndDropsTheirLateLookups)
{
    SDriver driver;
    driver.scheduler.Start(EGame::Et, 1, TwoMasters, Start);
    driver.scheduler.Start(EGame::Quake2, 2, OneMaster, Start);
    // Starting Et again with refresh 3 replaces its two refresh-1 queries, so the total is two Et
    // queries plus one Quake2 query.
    driver.scheduler.Start(EGame::Et, 3, TwoMasters, Start + 1s);
    EXPECT_EQ(driver.scheduler.Queries().size(), 3u);

    // This result is tagged with the replaced refresh 1, so it is ignored.
    driver.scheduler.OnResolved(EGame::Et, 1, 0, Resolved, Start + 1s);
    driver.Tick(Start + 1s);
    EXPECT_TRUE(driver.sends.empty()) << "the old generation's lookup is dropped";

    driver.scheduler.OnResolved(EGame::Et, 3, 1, Resolved, Start + 1s);
    driver.Tick(Start + 1s);
    ASSERT_EQ(driver.sends.size(), 1u);
    EXPECT_EQ(driver.sends[0].game, EGame::Et);

    // Cancel removes only Et's queries. The remaining Quake2 lookup began at Start, so the next
    // deadline is its 5 s lookup limit.
    driver.scheduler.Cancel(EGame::Et);
    EXPECT_FALSE(driver.scheduler.HasPending(EGame::Et));
    EXPECT_TRUE(driver.scheduler.HasPending(EGame::Quake2));
    EXPECT_EQ(driver.scheduler.NextDeadline(), Start + 5s);
}
