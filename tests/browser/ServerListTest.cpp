/*
 * Tests for CServerList, which keeps one record per server address and updates it from query
 * results through Apply. BeginRefresh starts a full refresh and marks its records stale, except
 * favourites. Listings and answers of that generation clear the mark. The SRefreshDone of that
 * generation drops records that are still stale, unless every master of the game failed. Results
 * of other games or older generations change nothing, and the outcome tells the owner which kind
 * of refresh ended. Records live in a vector with an index that Find uses, and Remove fills a hole
 * with the last record, so the tests recheck the index after changes.
 */
#include "browser/ServerList.h"

#include "browser/CountryLookup.h"
#include "browser/CountryTable.h"
#include "query/Catalogue.h"
#include "query/QueryResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace Qvl::Browser;
using Qvl::Query::EGame;
using Qvl::Query::SInfoPair;
using Qvl::Query::SServerAddress;
using Qvl::Query::SStatusPlayer;
namespace Net = Qvl::Net;

namespace
{

// Packs the four octets into one 32-bit address, the first octet highest.
constexpr SServerAddress Address(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                 std::uint16_t port = 27960)
{
    return {a << 24 | b << 16 | c << 8 | d, port};
}

// Public addresses, so that each has a country.
constexpr SServerAddress A = Address(81, 169, 200, 1);
constexpr SServerAddress B = Address(81, 169, 200, 2);
constexpr SServerAddress C = Address(81, 169, 200, 3);
constexpr SServerAddress D = Address(81, 169, 200, 4);
constexpr SServerAddress F = Address(8, 8, 8, 8);

const Qvl::Query::SGameDefinition& Quake3()
{
    return Qvl::Query::GetGame(EGame::Quake3);
}

// Each helper wraps one kind of query result; the caller gives the generation, and the game
// defaults to Quake 3.
Net::QueryResult Listed(std::uint32_t generation, std::vector<SServerAddress> servers,
                        EGame game = EGame::Quake3)
{
    return Net::SServersListed{game, std::move(servers), generation};
}

Net::QueryResult MasterFailed(std::uint32_t generation, EGame game = EGame::Quake3)
{
    return Net::SMasterFailed{game, "master.example", "did not answer", generation};
}

// Builds an answer from raw info pairs and player lines, with a 50 ms ping unless one is given.
Net::QueryResult Answered(SServerAddress address, std::uint32_t generation, std::vector<SInfoPair> info,
                          std::vector<SStatusPlayer> players = {}, std::uint32_t pingMs = 50,
                          EGame game = EGame::Quake3)
{
    Net::SServerAnswered answer{game, address, pingMs, {}, generation};
    answer.status.info = std::move(info);
    answer.status.players = std::move(players);
    return answer;
}

// A plain answer with a host name and a map but no players.
Net::QueryResult Answered(SServerAddress address, std::uint32_t generation, std::string name = "Server")
{
    return Answered(address, generation, {{"sv_hostname", std::move(name)}, {"mapname", "q3dm17"}});
}

Net::QueryResult Silent(SServerAddress address, std::uint32_t generation, bool unreadable = false)
{
    return Net::SServerSilent{EGame::Quake3, address, unreadable, generation};
}

Net::QueryResult Done(std::uint32_t generation, EGame game = EGame::Quake3)
{
    return Net::SRefreshDone{game, generation};
}

// Every result is applied with the Quake 3 definition, so a result that names another game is
// foreign to the list.
EApplyOutcome Apply(CServerList& list, Net::QueryResult result)
{
    return list.Apply(Quake3(), std::move(result));
}

// Addresses in record order, which shows where Remove has moved records.
std::vector<SServerAddress> Addresses(const CServerList& list)
{
    std::vector<SServerAddress> addresses;
    for (const SServer& server : list.Servers())
    {
        addresses.push_back(server.address);
    }
    return addresses;
}

// Every record is found at its own position, and nothing else is found.
void ExpectIndexMatches(const CServerList& list)
{
    for (const SServer& server : list.Servers())
    {
        EXPECT_EQ(list.Find(server.address), &server) << server.address.ToString();
    }
}

// A list after one finished full refresh (generation 1) that answered A, B, C and D, with F a favourite
// that never answered.
CServerList ListAfterFirstRefresh()
{
    // Marking F before the refresh makes it the first record, so the order afterwards is F, A, B,
    // C, D.
    CServerList list;
    list.SetFavourite(F, true);
    list.BeginRefresh(1);
    Apply(list, Listed(1, {A, B, C, D}));
    for (const SServerAddress address : {A, B, C, D})
    {
        Apply(list, Answered(address, 1, "Old " + address.ToString()));
    }
    EXPECT_EQ(Apply(list, Done(1)), EApplyOutcome::FullRefreshEnded);
    return list;
}

} // namespace

TEST(ServerList, ResultsOfOtherGamesAndOlderGenerationsChangeNothing)
{
    struct SCase
    {
        const char* what;
        Net::QueryResult result;
    };
    // An address absent from the list shows whether an ignored listing would have added it.
    const SServerAddress newcomer = Address(81, 169, 201, 1);
    std::vector<SCase> cases;
    cases.push_back({"answer for another game", Answered(A, 7, {{"sv_hostname", "x"}}, {}, 1, EGame::Et)});
    cases.push_back({"answer of an older generation", Answered(A, 6, "x")});
    cases.push_back({"listing of an older generation", Listed(6, {newcomer})});
    cases.push_back({"listing for another game", Listed(7, {newcomer}, EGame::Rtcw)});
    cases.push_back({"silence of an older generation", Silent(A, 6)});
    cases.push_back({"master failure of an older generation", MasterFailed(6)});
    cases.push_back({"master failure for another game", MasterFailed(7, EGame::Et)});
    cases.push_back({"end of an older generation", Done(6)});
    cases.push_back({"end for another game", Done(7, EGame::Kingpin)});

    // One case per call: a failed ASSERT ends that case only.
    const auto check = [](SCase& test)
    {
        // Each case starts with generation 7 in progress, A answered in it and B still stale from
        // generation 1. The case is taken by non-const reference because its result is moved into
        // Apply.
        CServerList list = ListAfterFirstRefresh();
        list.BeginRefresh(7);
        Apply(list, Answered(A, 7, "Current"));

        EXPECT_EQ(Apply(list, std::move(test.result)), EApplyOutcome::Nothing) << test.what;
        EXPECT_EQ(Addresses(list), (std::vector{F, A, B, C, D})) << test.what;
        const SServer* const a = list.Find(A);
        ASSERT_NE(a, nullptr) << test.what;
        EXPECT_EQ(a->name.text, "Current") << test.what;
        EXPECT_EQ(a->state, EServerState::Answered) << test.what;
        const SServer* const b = list.Find(B);
        ASSERT_NE(b, nullptr) << test.what;
        EXPECT_TRUE(b->stale) << test.what;
        EXPECT_EQ(list.MastersFailed(), 0u) << test.what;
        // The full refresh is still the one in progress.
        EXPECT_EQ(Apply(list, Done(7)), EApplyOutcome::FullRefreshEnded) << test.what;
    };
    for (SCase& test : cases)
    {
        check(test);
    }
}

TEST(ServerList, ResultsOfNewerGenerationsApplyButTheirMasterFailuresDoNotCount)
{
    CServerList list;
    list.BeginRefresh(7);
    // Generation 8 is newer than the refresh at 7: its listing adds A as waiting and its answer
    // adds B, but only the failure of generation 7 counts toward MastersFailed.
    Apply(list, Listed(8, {A}));
    Apply(list, Answered(B, 8, "Newer"));
    Apply(list, MasterFailed(8));
    Apply(list, MasterFailed(7));

    ASSERT_NE(list.Find(A), nullptr);
    EXPECT_EQ(list.Find(A)->state, EServerState::Waiting);
    ASSERT_NE(list.Find(B), nullptr);
    EXPECT_EQ(list.Find(B)->name.text, "Newer");
    EXPECT_EQ(list.MastersFailed(), 1u);
}

// The owner clears its "refreshing" flag on any outcome but Nothing; the end of a single server's refresh
// must not look like the end of a full refresh that still runs.
TEST(ServerList, RefreshEndSaysWhichRefreshEnded)
{
    struct SStep
    {
        bool begin; // true: BeginRefresh of the generation; false: its SRefreshDone arrives
        std::uint32_t generation;
        EApplyOutcome outcome;   // of an SRefreshDone
        bool oldServerRemaining; // B was neither listed nor answered by a later full refresh
    };
    struct SCase
    {
        const char* what;
        std::vector<SStep> steps;
    };
    using enum EApplyOutcome;
    // Refresh 1 answers B, so the first full refresh that ends without hearing from B drops it. An
    // end of an older generation gives Nothing, and so does a newer one while a full refresh runs.
    // A newer end with no full refresh running gives RefreshEnded. A later BeginRefresh replaces
    // the refresh that was running, so the earlier one's end gives Nothing.
    const SCase cases[] = {
        {"one server refreshed while idle", {{false, 3, RefreshEnded, true}}},
        {"a stale single-server end arrives after a new full refresh began",
         {{true, 6, Nothing, true}, {false, 5, Nothing, true}, {false, 6, FullRefreshEnded, false}}},
        {"a newer single-server end while the full refresh runs",
         {{true, 6, Nothing, true},
          {false, 7, Nothing, true},
          {false, 6, FullRefreshEnded, false},
          {false, 8, RefreshEnded, false}}},
        {"a full refresh replaced by another",
         {{true, 6, Nothing, true},
          {true, 8, Nothing, true},
          {false, 6, Nothing, true},
          {false, 8, FullRefreshEnded, false}}},
    };

    for (const SCase& test : cases)
    {
        CServerList list;
        list.BeginRefresh(1);
        Apply(list, Answered(B, 1));
        ASSERT_EQ(Apply(list, Done(1)), FullRefreshEnded) << test.what;

        for (const SStep& step : test.steps)
        {
            if (step.begin)
            {
                list.BeginRefresh(step.generation);
            }
            else
            {
                EXPECT_EQ(Apply(list, Done(step.generation)), step.outcome)
                    << test.what << ", end of " << step.generation;
            }
            EXPECT_EQ(list.Find(B) != nullptr, step.oldServerRemaining)
                << test.what << ", after step " << step.generation;
        }
        // Dropping B must leave the index matching the vector.
        ExpectIndexMatches(list);
    }
}

TEST(ServerList, EndOfRefreshDropsUnheardServersUnlessEveryMasterFailed)
{
    struct SCase
    {
        std::uint32_t failures;      // of the full refresh in progress
        std::uint32_t newerFailures; // of a newer single-server refresh; never counted
        bool dropped;
    };
    // The game has three masters.
    const SCase cases[] = {
        {0, 0, true}, {2, 0, true}, {2, 1, true}, {3, 0, false}, {4, 0, false},
    };
    // With three masters, two failures still drop A and D, and three or more keep them. Failures
    // of generation 3 are left out of the count, so 2 + 1 still drops.
    ASSERT_EQ(Quake3().masters.size(), 3u);

    // One case per call: a failed ASSERT ends that case only.
    const auto check = [](const SCase& test)
    {
        SCOPED_TRACE(testing::Message() << test.failures << " failures, " << test.newerFailures << " newer");
        CServerList list = ListAfterFirstRefresh();
        list.BeginRefresh(2);
        for (std::uint32_t i = 0; i < test.failures; ++i)
        {
            Apply(list, MasterFailed(2));
        }
        for (std::uint32_t i = 0; i < test.newerFailures; ++i)
        {
            Apply(list, MasterFailed(3));
        }
        // B is listed and stays silent, C answers without a listing; A and D are not heard from (D's
        // silence clears nothing).
        Apply(list, Listed(2, {B}));
        Apply(list, Silent(B, 2));
        Apply(list, Answered(C, 2, "New C"));
        Apply(list, Silent(D, 2));
        EXPECT_EQ(Apply(list, Done(2)), EApplyOutcome::FullRefreshEnded);

        // When kept, A still holds its old answer while D's silence has made it NoAnswer, so A and
        // C are the two answered records; when dropped, only C is.
        if (test.dropped)
        {
            EXPECT_EQ(Addresses(list), (std::vector{F, B, C}));
        }
        else
        {
            EXPECT_EQ(Addresses(list), (std::vector{F, A, B, C, D}));
            ASSERT_NE(list.Find(A), nullptr);
            EXPECT_EQ(list.Find(A)->name.text, "Old " + A.ToString());
        }
        // The end of the refresh clears every stale mark, whether records were dropped or kept.
        for (const SServer& server : list.Servers())
        {
            EXPECT_FALSE(server.stale) << server.address.ToString();
        }
        ASSERT_NE(list.Find(B), nullptr);
        EXPECT_EQ(list.Find(B)->state, EServerState::NoAnswer);
        ASSERT_NE(list.Find(F), nullptr);
        EXPECT_EQ(list.Find(F)->state, EServerState::Waiting);
        EXPECT_EQ(list.MastersFailed(), test.failures);
        EXPECT_EQ(list.CountAnswered(), test.dropped ? 1u : 2u);
        ExpectIndexMatches(list);
    };
    for (const SCase& test : cases)
    {
        check(test);
    }
}

TEST(ServerList, ModMarkerKeepsOnlyFavouritesMarkedBadReply)
{
    struct SCase
    {
        const char* what;
        SServerAddress marked;
        bool present;
        std::size_t records;
    };
    const SServerAddress stranger = Address(81, 169, 201, 9);
    // An answer carrying gamename q3urt43 does not update a record: a favourite keeps its record
    // in state BadReply with its earlier data, any other record is removed, and an unknown address
    // gets none. A is removed from just after F, and D from the end, which tests both ways of
    // filling the hole.
    const SCase cases[] = {
        {"a favourite", F, true, 5},
        {"a listed server, first record after the favourite", A, false, 4},
        {"the last record", D, false, 4},
        {"a server not in the list", stranger, false, 5},
    };

    // One case per call: a failed ASSERT ends that case only.
    const auto check = [](const SCase& test)
    {
        CServerList list = ListAfterFirstRefresh();
        // F first gets a real answer, so the test can see that the marked answer leaves its name,
        // 40 ms ping and single player in place.
        Apply(list, Answered(F, 1, {{"sv_hostname", "Fav"}, {"gamename", "baseq3"}}, {{"p", 1, 20}}, 40));
        list.BeginRefresh(2);

        EXPECT_EQ(Apply(list, Answered(test.marked, 2, {{"sv_hostname", "Marked"}, {"gamename", "q3urt43"}},
                                       {{"a", 1, 10}, {"b", 2, 10}}, 99)),
                  EApplyOutcome::Nothing)
            << test.what;

        const SServer* const server = list.Find(test.marked);
        EXPECT_EQ(server != nullptr, test.present) << test.what;
        EXPECT_EQ(list.Servers().size(), test.records) << test.what;
        if (server != nullptr)
        {
            EXPECT_EQ(server->state, EServerState::BadReply);
            EXPECT_TRUE(server->favourite);
            EXPECT_FALSE(server->stale);
            EXPECT_FALSE(server->modMarker);
            EXPECT_EQ(server->name.text, "Fav");
            EXPECT_EQ(server->ping, 40u);
            EXPECT_EQ(server->players, 1u);
        }
        ExpectIndexMatches(list);
        // Other records keep their first-refresh answers.
        const SServer* const b = list.Find(B);
        ASSERT_NE(b, nullptr) << test.what;
        EXPECT_EQ(b->name.text, "Old " + B.ToString()) << test.what;
    };
    for (const SCase& test : cases)
    {
        check(test);
    }
}

TEST(ServerList, RemoveFillsTheHoleWithTheLastRecord)
{
    struct SCase
    {
        SServerAddress removed;
        std::vector<SServerAddress> after;
    };
    // Removing A moves C, the last record, into its place; removing C just shortens the list; D
    // has no record, so nothing changes.
    const SCase cases[] = {
        {A, {C, B}},
        {B, {A, C}},
        {C, {A, B}},
        {D, {A, B, C}},
    };
    // One case per call: a failed ASSERT ends that case only.
    const auto check = [](const SCase& test)
    {
        CServerList list;
        // A listing with no BeginRefresh still adds the three records, in order.
        Apply(list, Listed(0, {A, B, C}));
        // C gets a ping so the test can see its data move with it.
        list.FindOrAdd(C).ping = 33;

        list.Remove(test.removed);

        EXPECT_EQ(Addresses(list), test.after) << test.removed.ToString();
        EXPECT_EQ(list.Find(test.removed), nullptr);
        ExpectIndexMatches(list);
        if (test.removed != C)
        {
            ASSERT_NE(list.Find(C), nullptr) << test.removed.ToString();
            EXPECT_EQ(list.Find(C)->ping, 33u);
        }
    };
    for (const SCase& test : cases)
    {
        check(test);
    }
}

TEST(ServerList, RecordsStayFindableWhileTheListGrowsAndShrinks)
{
    CServerList list;
    std::vector<SServerAddress> addresses;
    // 3000 ports give 3000 distinct addresses on one IP.
    for (std::uint16_t port = 1; port <= 3000; ++port)
    {
        addresses.push_back(Address(81, 169, 200, 1, port));
    }
    // Answers that each add a record, so the vector grows while a record is being filled.
    for (const SServerAddress address : addresses)
    {
        Apply(list, Answered(address, 0, address.ToString()));
    }
    // Removing every third address, starting at index 0, takes 1000 records and leaves 2000, and
    // many of the removals move the last record into an earlier slot.
    for (std::size_t i = 0; i < addresses.size(); i += 3)
    {
        list.Remove(addresses[i]);
    }

    ASSERT_EQ(list.Servers().size(), 2000u);
    for (std::size_t i = 0; i < addresses.size(); ++i)
    {
        const SServer* const server = list.Find(addresses[i]);
        if (i % 3 == 0)
        {
            EXPECT_EQ(server, nullptr);
            continue;
        }
        ASSERT_NE(server, nullptr) << i;
        EXPECT_EQ(server->address, addresses[i]);
        EXPECT_EQ(server->name.text, addresses[i].ToString());
    }
    ExpectIndexMatches(list);
}

TEST(ServerList, AnswerFillsTheRecordAndItsSearchText)
{
    // g_gametype 4 is shown as Capture the Flag and g_needpass 1 as a password. Colour codes are
    // stripped from names, and the host name is split into two runs at its two codes.
    Net::QueryResult answer = Answered(A, 0,
                                       {{"sv_hostname", "^1Red^7Srv"},
                                        {"mapname", "q3dm17"},
                                        {"gamename", "osp"},
                                        {"g_gametype", "4"},
                                        {"sv_maxclients", "16"},
                                        {"g_needpass", "1"}},
                                       {{"^2Bob", 10, 50}, {"Al^3ice", -3, 70}}, 48);
    // The count of player lines that the status could not read is carried into the record.
    std::get<Net::SServerAnswered>(answer).status.unreadablePlayerLines = 1;
    CServerList list;
    // The favourite mark set before the first answer survives it.
    list.SetFavourite(A, true);
    Apply(list, std::move(answer));

    const SServer* const found = list.Find(A);
    ASSERT_NE(found, nullptr);
    const SServer& server = *found;
    EXPECT_EQ(server.state, EServerState::Answered);
    EXPECT_TRUE(server.favourite);
    EXPECT_EQ(server.ping, 48u);
    EXPECT_EQ(server.name.text, "RedSrv");
    ASSERT_EQ(server.name.runs.size(), 2u);
    EXPECT_EQ(server.name.runs[0].colour, 0xFF0000FFu);
    EXPECT_EQ(server.map, "q3dm17");
    EXPECT_EQ(server.mod, "osp");
    EXPECT_EQ(server.mode, "Capture the Flag");
    // players counts the player list, apart from sv_maxclients.
    EXPECT_EQ(server.players, 2u);
    EXPECT_EQ(server.maxPlayers, 16u);
    EXPECT_TRUE(server.password);
    EXPECT_FALSE(server.modMarker);
    // rules keep every info pair in order, so the fifth is sv_maxclients.
    ASSERT_EQ(server.rules.size(), 6u);
    EXPECT_EQ(server.rules[4].key, "sv_maxclients");
    ASSERT_EQ(server.playerList.size(), 2u);
    EXPECT_EQ(server.playerList[1].score, -3);
    EXPECT_EQ(server.unreadablePlayerLines, 1u);
    ASSERT_EQ(server.playerNames.size(), 2u);
    EXPECT_EQ(server.playerNames[0].text, "Bob");
    EXPECT_EQ(server.playerNames[1].text, "Alice");

    const Qvl::Geo::SCountry country = Qvl::Geo::GetCountry(server.country);
    ASSERT_FALSE(country.code.empty());
    // The search text joins address, name, map, mod, mode, country code, country name and each
    // player name with newlines.
    EXPECT_EQ(server.searchText, A.ToString() + "\nRedSrv\nq3dm17\nosp\nCapture the Flag\n" +
                                     std::string(country.code) + "\n" + std::string(country.name) +
                                     "\nBob\nAlice");
}

TEST(ServerList, SearchTextWithoutCountryOrPlayersHasFivePieces)
{
    CServerList list;
    const SServerAddress local = Address(10, 1, 2, 3);
    Apply(list, Answered(local, 0, "Name"));
    ASSERT_NE(list.Find(local), nullptr);
    // A private address has no country, so both country pieces are left out, as are the absent
    // players; the empty mod and mode still take their places, which gives the two trailing
    // newlines.
    EXPECT_EQ(list.Find(local)->searchText, "10.1.2.3:27960\nName\nq3dm17\n\n");
}

TEST(ServerList, NamesAreDecodedInTheGamesColourStyle)
{
    struct SCase
    {
        EGame game;
        std::string rawName;
        std::string rawPlayer;
        std::string name;
        std::string player;
    };
    // In Kingpin each byte loses its high bit, so 0xC1 becomes A and 0xE1 becomes a, and the tab
    // is removed. Quake 2 keeps carets as they are. Et drops ^ together with whatever character
    // follows it. Quake 3 drops ^ with a digit but keeps ^!, and turns the single byte 0xE9 into
    // the two UTF-8 bytes of é.
    const SCase cases[] = {
        {EGame::Kingpin, "Bag\xC1\tman", "Ly\xE1z", "BagAman", "Lyaz"},
        {EGame::Quake2, "^1Q2", "p^2", "^1Q2", "p^2"},
        {EGame::Et, "^!E^aT", "^>x", "ET", "x"},
        {EGame::Quake3, "^!Q^13", "Caf\xE9", "^!Q3", "Caf\xC3\xA9"},
    };
    // One case per call: a failed ASSERT ends that case only.
    const auto check = [](const SCase& test)
    {
        const auto& game = Qvl::Query::GetGame(test.game);
        CServerList list;
        // The name goes under the game's own hostname key, so each game reads it through its
        // definition.
        list.Apply(game, Answered(A, 0, {{std::string(game.hostNameKey), test.rawName}},
                                  {{test.rawPlayer, 0, 0}}, 1, test.game));
        const SServer* const found = list.Find(A);
        ASSERT_NE(found, nullptr) << game.id;
        const SServer& server = *found;
        EXPECT_EQ(server.name.text, test.name) << game.id;
        ASSERT_EQ(server.playerNames.size(), 1u) << game.id;
        EXPECT_EQ(server.playerNames[0].text, test.player) << game.id;
    };
    for (const SCase& test : cases)
    {
        check(test);
    }
}

TEST(ServerList, CountryComesFromTheAddress)
{
    struct SCase
    {
        SServerAddress address;
        bool hasCountry;
    };
    // Public addresses get a country, while 10.x.x.x, loopback and 192.168.x.x get none.
    const SCase cases[] = {
        {Address(8, 8, 8, 8), true},    {Address(81, 169, 200, 4), true}, {Address(10, 1, 2, 3), false},
        {Address(127, 0, 0, 1), false}, {Address(192, 168, 1, 1), false},
    };
    // One case per call: a failed ASSERT ends that case only.
    const auto check = [](const SCase& test)
    {
        // Every way a record is made looks the country up.
        CServerList listed;
        Apply(listed, Listed(0, {test.address}));
        CServerList favourite;
        favourite.SetFavourite(test.address, true);
        CServerList answered;
        Apply(answered, Answered(test.address, 0));

        // The expected index comes from the same lookup, so the loop checks that listing,
        // favouriting and answering each use it.
        const auto expected = static_cast<std::uint8_t>(Qvl::Geo::LookupCountry(test.address.ip));
        for (const CServerList* list : {&listed, &favourite, &answered})
        {
            const SServer* const server = list->Find(test.address);
            ASSERT_NE(server, nullptr) << test.address.ToString();
            const std::uint8_t country = server->country;
            EXPECT_EQ(country, expected) << test.address.ToString();
            EXPECT_EQ(country != Qvl::Geo::NoCountry, test.hasCountry) << test.address.ToString();
        }
    };
    for (const SCase& test : cases)
    {
        check(test);
    }
}

TEST(ServerList, SilenceKeepsTheLastAnswer)
{
    struct SCase
    {
        bool unreadable;
        EServerState state;
    };
    // Plain silence gives NoAnswer, and an unreadable reply gives BadReply. Either way the last
    // answer's name and 50 ms ping stay, and so does the stale mark from BeginRefresh. Silence
    // from an unknown address adds no record, so five records remain.
    const SCase cases[] = {{false, EServerState::NoAnswer}, {true, EServerState::BadReply}};
    // One case per call: a failed ASSERT ends that case only.
    const auto check = [](const SCase& test)
    {
        CServerList list = ListAfterFirstRefresh();
        list.BeginRefresh(2);
        Apply(list, Silent(A, 2, test.unreadable));
        Apply(list, Silent(Address(81, 169, 201, 1), 2, test.unreadable));

        const SServer* const found = list.Find(A);
        ASSERT_NE(found, nullptr) << (test.unreadable ? "unreadable" : "silent");
        const SServer& server = *found;
        EXPECT_EQ(server.state, test.state);
        EXPECT_EQ(server.name.text, "Old " + A.ToString());
        EXPECT_EQ(server.ping, 50u);
        EXPECT_TRUE(server.stale);
        EXPECT_EQ(list.Servers().size(), 5u);
    };
    for (const SCase& test : cases)
    {
        check(test);
    }
}

TEST(ServerList, FavouritesAreNeverStaleAndAnUnmarkedOneLeavesWithTheNextRefresh)
{
    CServerList list;
    // Unmarking an address that has no record adds nothing.
    list.SetFavourite(F, false);
    EXPECT_TRUE(list.Servers().empty());

    list.SetFavourite(F, true);
    ASSERT_EQ(list.Servers().size(), 1u);
    ASSERT_NE(list.Find(F), nullptr);
    EXPECT_EQ(list.Find(F)->state, EServerState::Waiting);

    list.BeginRefresh(1);
    ASSERT_NE(list.Find(F), nullptr);
    // BeginRefresh does not mark a favourite stale.
    EXPECT_FALSE(list.Find(F)->stale);
    Apply(list, Answered(F, 1, "Fav"));
    EXPECT_EQ(Apply(list, Done(1)), EApplyOutcome::FullRefreshEnded);
    ASSERT_NE(list.Find(F), nullptr);
    EXPECT_TRUE(list.Find(F)->favourite);

    // Unmarked during a refresh: it stays until a refresh that began without the mark ends.
    list.BeginRefresh(2);
    list.SetFavourite(F, false);
    Apply(list, Done(2));
    ASSERT_NE(list.Find(F), nullptr);
    EXPECT_FALSE(list.Find(F)->favourite);

    list.BeginRefresh(3);
    ASSERT_NE(list.Find(F), nullptr);
    // Refresh 3 began with F unmarked, so F is stale, and its end drops F because no master failed
    // and F was not heard.
    EXPECT_TRUE(list.Find(F)->stale);
    Apply(list, Done(3));
    EXPECT_EQ(list.Find(F), nullptr);
}
