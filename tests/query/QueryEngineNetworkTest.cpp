// Full refreshes against fake masters and servers, each test inside a private network namespace where the
// catalogue's master host names resolve to 198.18.0.x (support/NetworkTest.h).

#include "core/LogTestSupport.h"
#include "query/NetLog.h"
#include "query/QueryClient.h"
#include "support/FakeFarm.h"
#include "support/NetworkTest.h"
#include "tests/query/QueryEngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>

using namespace Qvl::Net;
using Qvl::Query::EGame;
using Qvl::Query::EProtocolFamily;
using Qvl::Query::GetGame;
using Qvl::Query::SServerAddress;
using QvlTest::CFakeFarm;
using QvlTest::CResultCollector;
using QvlTest::EFakeReply;
using QvlTest::FakeMasterOf;
using QvlTest::FarmAddress;
using QvlTest::ListedAddresses;
using QvlTest::ResultsOf;
using QvlTest::SEngineFixture;
using QvlTest::SFakeMaster;
using QvlTest::SFakeServer;
using namespace std::chrono_literals;

namespace
{

// Builds a fake server at farm address n. Quake II family servers are given info in their own
// backslash key-and-value shape.
SFakeServer FarmServer(std::uint32_t n, EProtocolFamily family = EProtocolFamily::Quake3,
                       std::chrono::milliseconds delay = 0ms)
{
    SFakeServer server;
    server.address = FarmAddress(n);
    server.family = family;
    server.delay = delay;
    if (family == EProtocolFamily::Quake2)
        server.info = "\\hostname\\Fake\\mapname\\q2dm1\\maxclients\\8";
    return server;
}

// Farm addresses first through end-1; end itself is excluded.
std::vector<SServerAddress> FarmRange(std::uint32_t first, std::uint32_t end)
{
    std::vector<SServerAddress> addresses;
    for (std::uint32_t n = first; n < end; ++n)
        addresses.push_back(FarmAddress(n));
    return addresses;
}

} // namespace

QVL_NETWORK_TEST(QueryEngine, FullRefreshListsEveryPublicServerOnceAndAsksEachOnce)
{
    QvlTest::CLoggerSession logger({}, {}, Prx::Logging::ELogOutput::Sinks);
    SEngineFixture engine;
    // Servers 0 to 20. Master 1 lists none of server 20's address, which reaches the refresh only
    // as a favourite.
    for (std::uint32_t n = 0; n < 21; ++n)
        engine.farm.AddServer(FarmServer(n));
    std::vector<SServerAddress> first = FarmRange(0, 10);
    // Public servers cannot have these three addresses, so the engine must not ask them and must
    // report them in one warning.
    for (const std::uint32_t ip : {0x0A000001u, 0x7F000001u, 0xC0A80001u}) // 10/8, 127/8, 192.168/16
        first.push_back(SServerAddress{ip, 27960});
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake3, 0, first));
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake3, 1, FarmRange(5, 15))); // overlaps the first
    SFakeMaster third = FakeMasterOf(EGame::Quake3, 2, FarmRange(15, 20));
    third.perDatagram = 2;
    engine.farm.AddMaster(third);
    engine.Start();
    // From here on: the start may warn that the system keeps the receive buffer small.
    QvlTest::CCapturedLog log(LogNet);

    // Favourite 20 is listed by no master; favourite 0 is also listed by the first master and must
    // still be listed only once.
    const std::vector<SServerAddress> favourites{FarmAddress(20), FarmAddress(0)};
    // The client's first request, so its generation is 1.
    const std::uint32_t generation = engine.client.Refresh(EGame::Quake3, favourites);
    EXPECT_EQ(generation, 1u);
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, generation));

    const auto& results = engine.collector.results;
    ASSERT_TRUE(std::holds_alternative<SServersListed>(results.front()));
    EXPECT_EQ(std::get<SServersListed>(results.front()).servers, favourites) << "the favourites come first";
    EXPECT_TRUE(std::holds_alternative<SRefreshDone>(results.back()));
    EXPECT_EQ(ResultsOf<SRefreshDone>(results).size(), 1u);
    EXPECT_TRUE(ResultsOf<SMasterFailed>(results).empty());
    for (const QueryResult& result : results)
        EXPECT_EQ(QvlTest::GenerationOf(result), generation);

    const auto listed = ListedAddresses(results);
    // Masters give 0–9, 5–14 and 15–19; the favourites add 20. Without duplicates and the three
    // private addresses that is 21.
    EXPECT_EQ(listed.size(), 21u);
    std::set<std::uint64_t> keys;
    for (const SServerAddress& address : listed)
        keys.insert(Qvl::Query::ServerKey(address));
    // ServerKey turns each address into one number, so a repeated address would leave the set
    // smaller than 21.
    EXPECT_EQ(keys.size(), 21u) << "no address is listed twice";
    EXPECT_EQ(ResultsOf<SServerAnswered>(results).size(), 21u);
    for (std::size_t n = 0; n < 21; ++n)
        EXPECT_EQ(engine.farm.ServerRequests(n).size(), 1u) << n;
    for (std::size_t m = 0; m < 3; ++m)
    {
        EXPECT_EQ(engine.farm.MasterRequests(m).size(), 1u) << m;
        // Every master receives the same request bytes.
        EXPECT_EQ(engine.farm.LastMasterRequest(m), "\xFF\xFF\xFF\xFFgetservers 68 empty full");
    }

    const auto lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("INFO Quake III Arena: 21 of 21 servers answered in ")) << lines[0];
    EXPECT_EQ(lines[1],
              "WARNING Quake III Arena: masters listed 3 addresses no public server can have, first "
              "10.0.0.1:27960; they were not asked");
}

QVL_NETWORK_TEST(QueryEngine, SilentUnresolvableAndUnreadableMastersAllFail)
{
    QvlTest::CLoggerSession logger({}, {}, Prx::Logging::ELogOutput::Sinks);
    QvlTest::CCapturedLog log(LogNet);
    const auto& masters = GetGame(EGame::Quake3).masters;
    std::string error;
    // Mapping this master's host to no address makes its name fail to resolve. Its SMasterFailed
    // reason must start with "cannot be resolved".
    ASSERT_TRUE(QvlTest::MapMasterHosts({{std::string(masters[1].host), std::nullopt}}, error)) << error;
    SEngineFixture engine;
    // Catalogue master 0 stays silent and master 2 sends garbage. With master 1 unresolvable,
    // every master fails in a different way.
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake3, 0, {}, EFakeReply::Silent));
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake3, 2, FarmRange(0, 3), EFakeReply::Garbage));
    engine.Start();

    const std::uint32_t generation = engine.client.Refresh(EGame::Quake3, {});
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake3, generation));

    const auto failed = ResultsOf<SMasterFailed>(engine.collector.results);
    ASSERT_EQ(failed.size(), 3u) << "as many failures as masters: the browser keeps its list";
    std::map<std::string, std::string> reasons;
    for (const SMasterFailed& failure : failed)
        reasons[failure.master] = failure.reason;
    EXPECT_EQ(reasons[std::string(masters[0].host)], "did not answer");
    EXPECT_TRUE(reasons[std::string(masters[1].host)].starts_with("cannot be resolved: "))
        << reasons[std::string(masters[1].host)];
    EXPECT_EQ(reasons[std::string(masters[2].host)], "sent no readable reply");
    EXPECT_TRUE(ListedAddresses(engine.collector.results).empty());

    const auto asked = engine.farm.MasterRequests(0);
    ASSERT_EQ(asked.size(), 2u);
    // The silent master is asked a second time, at least 1900 ms after the first.
    EXPECT_GE(asked[1] - asked[0], 1900ms);
    // Farm indices follow AddMaster calls, so farm master 1 is catalogue master 2, the garbage
    // sender. It sent something, so it gets no retry.
    EXPECT_EQ(engine.farm.MasterRequests(1).size(), 1u) << "a master that sent something is not asked again";

    const auto lines = log.Take();
    const auto has = [&lines](const std::string& line)
    { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("WARNING Quake III Arena: master " + std::string(masters[0].host) + " did not answer"));
    EXPECT_TRUE(
        has("WARNING Quake III Arena: master " + std::string(masters[2].host) + " sent no readable reply"));
    EXPECT_TRUE(has("WARNING Quake III Arena: 1 master datagrams were unreadable (wrong header); their "
                    "complete entries were kept"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                // Even with nothing listed, the refresh still logs its summary
                                // with 0 of 0.
                                return line.starts_with("INFO Quake III Arena: 0 of 0 servers answered in ");
                            }));
}

// Sends the system refuses: each request to the master is logged, each status request only counted.
QVL_NETWORK_TEST(QueryEngine, RefusedSendsAreReportedAndTheRefreshEndsByTimeOut)
{
    QvlTest::CLoggerSession logger({}, {}, Prx::Logging::ELogOutput::Sinks);
    const std::string master(GetGame(EGame::Kingpin).masters[0].host);
    std::string error;
    // The Kingpin master's host resolves to RefusedIp, where the system refuses every send.
    ASSERT_TRUE(QvlTest::MapMasterHosts({{master, QvlTest::RefusedIp}}, error)) << error;
    SEngineFixture engine;
    engine.Start();
    QvlTest::CCapturedLog log(LogNet);

    // The favourite also sits on RefusedIp, so its status requests are refused too.
    const SServerAddress refused{QvlTest::RefusedIp, 27910};
    const std::uint32_t generation = engine.client.Refresh(EGame::Kingpin, std::vector{refused});
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Kingpin, generation));

    const auto& results = engine.collector.results;
    const auto failed = ResultsOf<SMasterFailed>(results);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].reason, "did not answer");
    const auto silent = ResultsOf<SServerSilent>(results);
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].address, refused);
    EXPECT_FALSE(silent[0].unreadable);

    // Two warnings for the master: the first ask and its retry. Both status sends, first and
    // retry, are refused but appear as one counted line at the end.
    EXPECT_THAT(
        log.Take(),
        testing::ElementsAre(
            "WARNING Kingpin: Life of Crime: cannot ask master 198.19.255.255:27900: Permission denied",
            "WARNING Kingpin: Life of Crime: cannot ask master 198.19.255.255:27900: Permission denied",
            "WARNING Kingpin: Life of Crime: master " + master + " did not answer",
            testing::StartsWith("INFO Kingpin: Life of Crime: 0 of 1 servers answered in "),
            "WARNING Kingpin: Life of Crime: 1 servers did not answer, first 198.19.255.255:27910",
            "WARNING Kingpin: Life of Crime: 2 status requests could not be sent, first to "
            "198.19.255.255:27910: Permission denied"));
}

QVL_NETWORK_TEST(QueryEngine, MasterListingMoreThan4096AddressesIsCut)
{
    SEngineFixture engine;
    // 5000 addresses, more than the 4096 the engine keeps from one refresh.
    SFakeMaster flood = FakeMasterOf(EGame::Et, 0, FarmRange(0, 5000));
    flood.perDatagram = 112;
    engine.farm.AddMaster(flood);
    engine.farm.AddMaster(FakeMasterOf(EGame::Et, 1, {}));
    engine.Start();

    const std::uint32_t generation = engine.client.Refresh(EGame::Et, {});
    // Waits until at least 4096 addresses are listed.
    ASSERT_TRUE(engine.collector.WaitUntil(engine.client, [](const auto& results)
                                           { return ListedAddresses(results).size() >= 4096; }));
    // Leaves time for anything past the cap to be posted before the results are taken.
    std::this_thread::sleep_for(300ms);
    engine.client.TakeResults(engine.collector.results);
    const auto listed = ListedAddresses(engine.collector.results);
    EXPECT_EQ(listed.size(), 4096u);
    // The first 4096 addresses in the master's own order are kept, ending at farm address 4095.
    EXPECT_EQ(listed.back(), FarmAddress(4095));

    // No fake server stands behind these addresses; Cancel ends the refresh instead of waiting out
    // their silence.
    engine.client.Cancel(EGame::Et);
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Et, generation));
}

QVL_NETWORK_TEST(QueryEngine, MasterRepeatingItsListForeverIsCutOffAndItsServersAreStillAsked)
{
    QvlTest::CLoggerSession logger({}, {}, Prx::Logging::ELogOutput::Sinks);
    QvlTest::CCapturedLog log(LogNet);
    SEngineFixture engine;
    for (std::uint32_t n = 0; n < 3; ++n)
        engine.farm.AddServer(FarmServer(n));
    // The whole list, end mark included, again every second: always inside the quiet period.
    SFakeMaster endless = FakeMasterOf(EGame::Rtcw, 0, FarmRange(0, 3));
    // Sends the whole list again every second. That is always inside the quiet period, so the
    // master never falls silent on its own.
    endless.repeat = 1000ms;
    engine.farm.AddMaster(endless);
    engine.Start();

    const std::uint32_t generation = engine.client.Refresh(EGame::Rtcw, {});
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Rtcw, generation))
        << "the refresh never ended";

    const auto& results = engine.collector.results;
    const auto failed = ResultsOf<SMasterFailed>(results);
    ASSERT_EQ(failed.size(), 1u);
    // The engine stops listening to the master after 10 s and reports it as failed.
    EXPECT_EQ(failed[0].reason, "kept sending for more than 10 s and was cut off");
    // The repeated copies add nothing: each address is listed once, in order.
    EXPECT_EQ(ListedAddresses(results), FarmRange(0, 3));
    EXPECT_EQ(ResultsOf<SServerAnswered>(results).size(), 3u);
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_EQ(engine.farm.ServerRequests(n).size(), 1u) << n;
    // The master itself is asked only once; its repeats are unrequested.
    EXPECT_EQ(engine.farm.MasterRequests(0).size(), 1u);

    const auto lines = log.Take();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "WARNING Return to Castle Wolfenstein: master wolfmaster.idsoftware.com kept sending for "
                  "more than 10 s and was cut off"),
        lines.end());
}

QVL_NETWORK_TEST(QueryEngine, SecondRefreshOfAGameSupersedesTheFirst)
{
    SEngineFixture engine;
    for (std::uint32_t n = 0; n < 20; ++n)
        engine.farm.AddServer(FarmServer(n, EProtocolFamily::Quake2, 200ms));
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake2, 0, FarmRange(0, 10)));
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake2, 1, FarmRange(10, 20)));
    engine.Start();

    const std::uint32_t first = engine.client.Refresh(EGame::Quake2, {});
    // Waits until the first refresh has listed something, so the second one replaces a refresh
    // that is really running.
    ASSERT_TRUE(engine.collector.WaitUntil(engine.client, [](const auto& results)
                                           { return !ListedAddresses(results).empty(); }));
    const std::size_t before = engine.collector.results.size();
    // A new Refresh for the same game takes the next generation and replaces the running one.
    const std::uint32_t second = engine.client.Refresh(EGame::Quake2, {});
    ASSERT_EQ(second, first + 1);
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake2, second));
    std::this_thread::sleep_for(300ms); // late replies to the first refresh would show up now
    engine.client.TakeResults(engine.collector.results);

    const auto& results = engine.collector.results;
    // Searches from where the results stood before the second Refresh for the first result
    // carrying the new generation.
    const auto secondStart =
        std::find_if(results.begin() + static_cast<std::ptrdiff_t>(before), results.end(),
                     [&](const QueryResult& r) { return QvlTest::GenerationOf(r) == second; });
    ASSERT_NE(secondStart, results.end());
    for (auto result = secondStart; result != results.end(); ++result)
        EXPECT_EQ(QvlTest::GenerationOf(*result), second)
            << "nothing of the first refresh after the second began";
    const auto ends = ResultsOf<SRefreshDone>(results);
    // The only SRefreshDone belongs to the second refresh; the replaced one posts no end.
    ASSERT_EQ(ends.size(), 1u) << "the replaced refresh ends silently";
    EXPECT_EQ(ends[0].generation, second);
    std::vector<QueryResult> secondResults(secondStart, results.end());
    EXPECT_EQ(ListedAddresses(secondResults).size(), 20u);
    EXPECT_EQ(ResultsOf<SServerAnswered>(secondResults).size(), 20u);
    // Master 0 is asked once for each refresh.
    EXPECT_EQ(engine.farm.MasterRequests(0).size(), 2u) << "the masters are asked again";
}

QVL_NETWORK_TEST(QueryEngine, RefreshServerDuringARefreshJoinsIt)
{
    SEngineFixture engine;
    for (std::uint32_t n = 0; n < 5; ++n)
        engine.farm.AddServer(FarmServer(n, EProtocolFamily::Quake3, n == 0 ? 0ms : 700ms));
    // FarmAddress(9) is listed by no master and reaches the refresh only through RefreshServer.
    const std::size_t extra = engine.farm.AddServer(FarmServer(9));
    engine.farm.AddMaster(FakeMasterOf(EGame::Rtcw, 0, FarmRange(0, 5)));
    engine.Start();

    const std::uint32_t generation = engine.client.Refresh(EGame::Rtcw, {});
    ASSERT_TRUE(engine.collector.WaitUntil(engine.client, [](const auto& results)
                                           { return !ResultsOf<SServerAnswered>(results).empty(); }));
    engine.client.RefreshServer(EGame::Rtcw, FarmAddress(0)); // answered already: asked again
    engine.client.RefreshServer(EGame::Rtcw, FarmAddress(9)); // new to the refresh: listed
    engine.client.RefreshServer(EGame::Rtcw, FarmAddress(1)); // still in flight: not asked twice
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Rtcw, generation));

    const auto& results = engine.collector.results;
    for (const QueryResult& result : results)
        EXPECT_EQ(QvlTest::GenerationOf(result), generation) << "the running refresh's generation";
    const auto listed = ListedAddresses(results);
    // Five from the master plus server 9. Server 0 is asked again but not listed a second time.
    EXPECT_EQ(listed.size(), 6u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), FarmAddress(0)), 1);
    EXPECT_EQ(engine.farm.ServerRequests(0).size(), 2u);
    EXPECT_EQ(engine.farm.ServerRequests(1).size(), 1u);
    EXPECT_EQ(engine.farm.ServerRequests(extra).size(), 1u);
    // Seven answers: the five listed servers, server 9, and server 0's second answer.
    EXPECT_EQ(ResultsOf<SServerAnswered>(results).size(), 7u);
    EXPECT_EQ(ResultsOf<SRefreshDone>(results).size(), 1u);
}

QVL_NETWORK_TEST(QueryEngine, GenerationsCountEveryRequestAcrossGames)
{
    SEngineFixture engine;
    // Masters that list nothing, so each refresh ends as soon as its masters have replied.
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake2, 0, {}));
    engine.farm.AddMaster(FakeMasterOf(EGame::Quake2, 1, {}));
    engine.farm.AddMaster(FakeMasterOf(EGame::Kingpin, 0, {}));
    const std::size_t server = engine.farm.AddServer(FarmServer(0));
    engine.Start();

    EXPECT_EQ(engine.client.Refresh(EGame::Quake2, {}), 1u);
    engine.client.RefreshServer(EGame::Et, engine.farm.ServerAddress(server)); // 2, used inside
    EXPECT_EQ(engine.client.Refresh(EGame::Kingpin, {}), 3u);
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Quake2, 1));
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Et, 2));
    ASSERT_TRUE(engine.collector.WaitForDone(engine.client, EGame::Kingpin, 3));

    for (const QueryResult& result : engine.collector.results)
    {
        const EGame game = QvlTest::GameOf(result);
        // Quake2 got 1, Et got 2 from RefreshServer and Kingpin got 3: the counter is shared by
        // all games.
        EXPECT_EQ(QvlTest::GenerationOf(result), game == EGame::Quake2 ? 1u : game == EGame::Et ? 2u : 3u);
    }
    EXPECT_TRUE(ResultsOf<SMasterFailed>(engine.collector.results).empty())
        << "a master that lists nothing has answered";
    // Farm master 2 is Kingpin's. It receives the request text "query", not the getservers request
    // the Quake III masters receive.
    EXPECT_EQ(engine.farm.LastMasterRequest(2), "query");
}
