// The query engine end to end on plain loopback: single-server refreshes need no master, so no private
// namespace is needed here.

#include "query/QueryClient.h"

#include "core/LogTestSupport.h"
#include "query/NetLog.h"
#include "support/FakeFarm.h"
#include "tests/query/QueryEngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <thread>
#include <unistd.h>

using namespace Qvl::Net;
using Qvl::Query::EGame;
using Qvl::Query::EProtocolFamily;
using Qvl::Query::SServerAddress;
using QvlTest::CFakeFarm;
using QvlTest::CResultCollector;
using QvlTest::EFakeReply;
using QvlTest::ResultsOf;
using QvlTest::SEngineFixture;
using QvlTest::SFakeServer;
using namespace std::chrono_literals;

namespace
{

constexpr std::uint32_t Loopback = 0x7F000001u;

SFakeServer LoopbackServer(EFakeReply reply = EFakeReply::Answer, std::chrono::milliseconds delay = 0ms)
{
    SFakeServer server;
    server.address = SServerAddress{Loopback, 0};
    server.reply = reply;
    server.delay = delay;
    return server;
}

// Lists the numbers of this process's open descriptors that are epoll instances by reading every
// link in /proc/self/fd, where Linux shows an epoll instance as anon_inode:[eventpoll]. Comparing
// the sets taken before and after Start finds the engine's own epoll descriptor.
std::set<int> EpollDescriptors()
{
    std::set<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        // The error_code overload does not throw when a link cannot be read, for example when
        // another thread closed that descriptor meanwhile. On failure it returns an empty path,
        // which never matches.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:[eventpoll]")
            descriptors.insert(std::stoi(entry.path().filename().string()));
    }
    return descriptors;
}

} // namespace

// A lone RefreshServer needs no master. It yields exactly three results in order: a listing
// holding just that address, its answer, and the end. All three carry generation 1, because this
// is the client's first request.
TEST(QueryClient, RefreshServerAloneListsAsksAndEndsWithoutMasters)
{
    SEngineFixture engine;
    SFakeServer fake = LoopbackServer(EFakeReply::Answer, 30ms);
    // Two lines shaped as score, ping and quoted name, and one that is not. The status keeps the
    // two players and counts the third line as unreadable.
    fake.playerLines = {"12 48 \"one\"", "3 20 \"two\"", "not a player line"};
    const std::size_t server = engine.farm.AddServer(fake);
    engine.Start();
    const SServerAddress address = engine.farm.ServerAddress(server);

    engine.client.RefreshServer(EGame::Quake3, address);
    // Waits for the end of Quake3 generation 1 before the results are checked.
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 1));

    const auto& results = engine.collector.results;
    ASSERT_EQ(results.size(), 3u);
    const auto& listed = std::get<SServersListed>(results[0]);
    EXPECT_EQ(listed.servers, std::vector<SServerAddress>{address});
    const auto& answered = std::get<SServerAnswered>(results[1]);
    EXPECT_EQ(answered.address, address);
    // The fake waits 30 ms before replying, so a lower ping would mean the clock started after the
    // send. 1000 ms is far above any loopback delay.
    EXPECT_GE(answered.pingMs, 30u);
    EXPECT_LT(answered.pingMs, 1000u);
    EXPECT_EQ(answered.status.FindInfo("sv_hostname"), "Fake server");
    ASSERT_EQ(answered.status.players.size(), 2u);
    EXPECT_EQ(answered.status.unreadablePlayerLines, 1u);
    EXPECT_TRUE(std::holds_alternative<SRefreshDone>(results[2]));
    for (const QueryResult& result : results)
        EXPECT_EQ(QvlTest::GenerationOf(result), 1u);
    // One request only: the server answered the first ask, so no retry went out. WrongRequests
    // stays zero when every request matched what the farm expected.
    EXPECT_EQ(engine.farm.ServerRequests(server).size(), 1u);
    EXPECT_EQ(engine.farm.WrongRequests(), 0u);
}

TEST(QueryClient, SilentServerIsAskedAgainAfterOneSecondThenReportedSilent)
{
    QvlTest::CLoggerSession logger({}, {}, Prx::Logging::ELogOutput::Sinks);
    SEngineFixture engine;
    const std::size_t server = engine.farm.AddServer(LoopbackServer(EFakeReply::Silent));
    engine.Start();
    // From here on: the start may warn that the system keeps the receive buffer small.
    QvlTest::CCapturedLog log(LogNet);
    const SServerAddress address = engine.farm.ServerAddress(server);

    engine.client.RefreshServer(EGame::Quake3, address);
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 1));

    const auto requests = engine.farm.ServerRequests(server);
    ASSERT_EQ(requests.size(), 2u);
    // The retry follows the first ask by about one second. The window from 950 ms to 2500 ms
    // allows timer slack but rejects a retry sent at once or one sent far too late.
    EXPECT_GE(requests[1] - requests[0], 950ms);
    EXPECT_LT(requests[1] - requests[0], 2500ms);
    const auto silent = ResultsOf<SServerSilent>(engine.collector.results);
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].address, address);
    // unreadable stays false because nothing arrived at all; the Garbage test below shows the
    // other case.
    EXPECT_FALSE(silent[0].unreadable);

    const auto lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    // The summary time begins with 2: one second until the retry, then about another second of
    // waiting before the server is given up.
    EXPECT_TRUE(lines[0].starts_with("INFO Quake III Arena: 0 of 1 servers answered in 2.")) << lines[0];
    EXPECT_EQ(lines[1], "WARNING Quake III Arena: 1 servers did not answer, first " + address.ToString());
}

TEST(QueryClient, ServerThatAnswersOnlyTheRetryCountsItsPingFromTheRetry)
{
    SEngineFixture engine;
    SFakeServer fake = LoopbackServer();
    fake.ignoreFirst = 1;
    const std::size_t server = engine.farm.AddServer(fake);
    engine.Start();

    engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(server));
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 1));

    const auto answered = ResultsOf<SServerAnswered>(engine.collector.results);
    ASSERT_EQ(answered.size(), 1u);
    // Timed from the first send, the ping would be about a second, since the retry came that long
    // after it. Under 500 ms shows the ping was measured from the retry the server actually
    // answered.
    EXPECT_LT(answered[0].pingMs, 500u);
    EXPECT_EQ(engine.farm.ServerRequests(server).size(), 2u);
}

TEST(QueryClient, UnreadableReplyIsSilentAndNotAskedAgain)
{
    QvlTest::CLoggerSession logger({}, {}, Prx::Logging::ELogOutput::Sinks);
    SEngineFixture engine;
    const std::size_t server = engine.farm.AddServer(LoopbackServer(EFakeReply::Garbage));
    engine.Start();
    // From here on: the start may warn that the system keeps the receive buffer small.
    QvlTest::CCapturedLog log(LogNet);
    const SServerAddress address = engine.farm.ServerAddress(server);

    engine.client.RefreshServer(EGame::Quake3, address);
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 1));

    const auto silent = ResultsOf<SServerSilent>(engine.collector.results);
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_TRUE(silent[0].unreadable);
    // Unlike silence, a reply that arrived but could not be read gets no retry, so the server sees
    // a single request.
    EXPECT_EQ(engine.farm.ServerRequests(server).size(), 1u);
    const auto lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    // lines[0] is the summary; the second line counts the unreadable replies, names the first
    // sender and gives the reason.
    EXPECT_EQ(lines[1], "WARNING Quake III Arena: 1 status replies were unreadable, first from " +
                            address.ToString() + " (wrong header)");
}

TEST(QueryClient, RepliesNobodyAskedForAreDropped)
{
    SEngineFixture engine;
    // The real answer is held back 300 ms, so the stray replies sent below arrive at the engine
    // first.
    const std::size_t server = engine.farm.AddServer(LoopbackServer(EFakeReply::Answer, 300ms));
    engine.Start();
    const SServerAddress address = engine.farm.ServerAddress(server);

    engine.client.RefreshServer(EGame::Quake3, address);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls for up to 5 s until the farm has received a request from the engine. That request
    // reveals the engine's socket address, which the stray replies are sent to.
    while (!engine.farm.LastClient() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const auto engineAddress = engine.farm.LastClient();
    ASSERT_TRUE(engineAddress);

    // A well-formed reply from an address that was never asked, and one from the right host but wrong port.
    const std::string reply = CFakeFarm::StatusReply(LoopbackServer());
    ASSERT_TRUE(QvlTest::SendDatagram(SServerAddress{0x7F000002u, 0}, *engineAddress, reply));
    ASSERT_TRUE(QvlTest::SendDatagram(SServerAddress{Loopback, 0}, *engineAddress, reply));
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 1));

    const auto answered = ResultsOf<SServerAnswered>(engine.collector.results);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].address, address);
    // A ping of at least 300 ms shows that the accepted answer is the delayed real one, not a
    // stray that came earlier.
    EXPECT_GE(answered[0].pingMs, 300u) << "the real reply, not the early stranger";
}

TEST(QueryClient, CancelEndsAnActiveRefreshOnceAndIgnoresLateReplies)
{
    SEngineFixture engine;
    const std::size_t server = engine.farm.AddServer(LoopbackServer(EFakeReply::Answer, 400ms));
    engine.Start();

    engine.client.Cancel(EGame::Quake3); // nothing is running: nothing is posted
    engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(server));
    // Cancelled right after it started, long before the server's 400 ms reply. The refresh
    // therefore ends with only its listing and its end.
    engine.client.Cancel(EGame::Quake3);
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 1));
    std::this_thread::sleep_for(700ms); // the server's reply arrives meanwhile
    // Moves anything posted after WaitForDone returned into the collector's list. An accepted late
    // reply would show up here as a third result.
    engine.client.TakeResults(engine.collector.results);

    const auto& results = engine.collector.results;
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SServersListed>(results[0]));
    EXPECT_TRUE(std::holds_alternative<SRefreshDone>(results[1]));
}

TEST(QueryClient, OwnerIsWokenOncePerBatchUntilItTakesTheResults)
{
    SEngineFixture engine;
    std::vector<std::size_t> servers;
    // Forty servers, so their answers are posted as many results while nobody takes them.
    for (int i = 0; i < 40; ++i)
        servers.push_back(engine.farm.AddServer(LoopbackServer()));
    engine.Start();

    // The first starts a refresh; the others join it and carry its generation.
    for (const std::size_t server : servers)
        engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(server));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls for up to 5 s until the first wake.
    while (engine.collector.Wakes() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(1s); // many more results are posted, nobody takes them
    // A single wake despite all the results posted since: the owner is not woken again until it
    // has taken the batch.
    EXPECT_EQ(engine.collector.Wakes(), 1);

    std::vector<QueryResult> taken;
    engine.client.TakeResults(taken);
    EXPECT_EQ(ResultsOf<SServerAnswered>(taken).size(), 40u);
    ASSERT_EQ(ResultsOf<SRefreshDone>(taken).size(), 1u);
    for (const QueryResult& result : taken)
        EXPECT_EQ(QvlTest::GenerationOf(result), 1u);

    // Once taken, the next batch wakes the owner once more.
    engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(servers[0]));
    const auto again = std::chrono::steady_clock::now() + 5s;
    while (engine.collector.Wakes() < 2 && std::chrono::steady_clock::now() < again)
        std::this_thread::sleep_for(5ms);
    // Leaves time for the listing, the answer and the end to be posted before they are taken.
    std::this_thread::sleep_for(300ms);
    taken.clear();
    engine.client.TakeResults(taken);
    ASSERT_EQ(taken.size(), 3u) << "listed, answered, done";
    // 41 because each of the 40 earlier RefreshServer calls used up a number, including those that
    // joined the running refresh.
    EXPECT_EQ(QvlTest::GenerationOf(taken.back()), 41u);
    EXPECT_EQ(engine.collector.Wakes(), 2) << "one more batch, one more wake";
}

TEST(QueryClient, ResultsOfTwoGamesCarryTheirOwnGenerations)
{
    SEngineFixture engine;
    SFakeServer quake2 = LoopbackServer();
    quake2.family = EProtocolFamily::Quake2;
    // A Quake II family fake needs its info as backslash-separated keys and values, as written
    // here.
    quake2.info = "\\hostname\\Q2\\mapname\\q2dm1\\maxclients\\8";
    const std::size_t first = engine.farm.AddServer(quake2);
    const std::size_t second = engine.farm.AddServer(LoopbackServer());
    engine.Start();

    engine.client.RefreshServer(EGame::Quake2, engine.farm.ServerAddress(first));
    engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(second));
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake2, 1));
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 2));

    for (const QueryResult& result : engine.collector.results)
        EXPECT_EQ(QvlTest::GenerationOf(result), QvlTest::GameOf(result) == EGame::Quake2 ? 1u : 2u);
    const auto answered = ResultsOf<SServerAnswered>(engine.collector.results);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(engine.farm.WrongRequests(), 0u) << "each family's own status request";
}

TEST(QueryClient, ShutdownAndDestructionAreSafeInAnyState)
{
    {
        // A client that was never started: Shutdown, TakeResults and HasFailed each run without a
        // thread behind them.
        CQueryClient never;
        never.Shutdown();
        std::vector<QueryResult> results;
        never.TakeResults(results);
        EXPECT_TRUE(results.empty());
        EXPECT_FALSE(never.HasFailed());
    }
    {
        SEngineFixture engine;
        const std::size_t silent = engine.farm.AddServer(LoopbackServer(EFakeReply::Silent));
        const std::size_t answering = engine.farm.AddServer(LoopbackServer());
        engine.Start();
        engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(silent));
        // Gives the request to the silent server time to go out, so Shutdown meets a refresh that
        // is still waiting for its retry.
        std::this_thread::sleep_for(50ms);
        engine.client.Shutdown();
        EXPECT_FALSE(engine.client.IsStarted());
        std::vector<QueryResult> results;
        engine.client.TakeResults(results); // after Shutdown: nothing, and no harm
        EXPECT_TRUE(results.empty());
        // A second Shutdown on a client that is already stopped.
        engine.client.Shutdown();

        // The same client starts again with the collector's wake function.
        ASSERT_TRUE(engine.client.Start(engine.collector.WakeFunction())) << "may start again";
        engine.collector.results.clear();
        engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(answering));
        // Generation 2: the request counter is not reset by Shutdown and Start.
        ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, 2)) << "the counter goes on";
    }
    {
        // Left running with a request in flight: the destructor stops the thread before anything is freed.
        SEngineFixture engine;
        const std::size_t server = engine.farm.AddServer(LoopbackServer(EFakeReply::Answer, 20ms));
        engine.Start();
        engine.client.RefreshServer(EGame::Quake3, engine.farm.ServerAddress(server));
        // 10 ms is shorter than the fake's 20 ms delay, so the fixture is destroyed while the
        // request is still unanswered.
        std::this_thread::sleep_for(10ms);
    }
}

TEST(QueryClient, EngineWhoseLoopDiedSaysSo)
{
    // Taken before Start, so the epoll descriptor that Start creates can be picked out by
    // difference.
    const std::set<int> before = EpollDescriptors();
    // The wake runs on the engine's thread: there it pulls the epoll set out from under the loop, whose
    // next wait then fails as a real epoll failure would.
    std::atomic<int> sabotage{-1};
    CQueryClient client;
    ASSERT_TRUE(client.Start(
        [&sabotage]
        {
            const int target = sabotage.exchange(-1);
            if (target < 0)
                return;
            // dup2 puts /dev/null in place of the epoll descriptor. The number stays open but no
            // longer refers to an epoll instance, so the loop's next epoll_wait on it fails with
            // EINVAL.
            const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
            dup2(nothing, target);
            close(nothing);
        }));
    EXPECT_FALSE(client.HasFailed());
    std::set<int> added;
    for (const int descriptor : EpollDescriptors())
        if (!before.contains(descriptor))
            added.insert(descriptor);
    // Exactly one new epoll descriptor exists, so it must be the engine's.
    ASSERT_EQ(added.size(), 1u) << "the engine's own event loop";
    sabotage = *added.begin();

    // The first result this refresh posts wakes the owner on the engine's thread, and that wake
    // carries out the sabotage.
    client.RefreshServer(EGame::Quake3, SServerAddress{Loopback, 9});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!client.HasFailed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(client.HasFailed()) << "an owner waiting for the refresh's end must learn it will not come";
    client.RefreshServer(EGame::Quake3, SServerAddress{Loopback, 9}); // refused quietly
    client.Shutdown();
    // Shutdown clears the failed state, so a later Start begins afresh.
    EXPECT_FALSE(client.HasFailed());
}
