/*
 * Checks the static game catalogue. GetGames lists one SGameDefinition per EGame in enum order,
 * and GetGame and FindGame look entries up. Each definition carries the protocol family, colour
 * style, masters, status keys and game-type labels that the query code reads. GetProtocol maps a
 * family to one shared protocol object. Expectations are written out per game, so a changed
 * definition fails with that game's id attached.
 */
#include "query/Catalogue.h"

#include "query/Protocol.h"
#include "query/Quake2Protocol.h"
#include "query/Quake3Protocol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Qvl::Query;

TEST(Catalogue, GamesStandInEnumOrderWithTheirIds)
{
    // ids is indexed by enum value, so it must list the ids in the same order as EGame.
    const std::string_view ids[] = {"kingpin", "quake2", "rtcw", "et", "quake3"};
    const auto games = GetGames();
    ASSERT_EQ(games.size(), GameCount);
    for (std::size_t i = 0; i < games.size(); ++i)
    {
        EXPECT_EQ(static_cast<std::size_t>(games[i].game), i);
        EXPECT_EQ(games[i].id, ids[i]);
        // Comparing addresses shows that GetGame returns a reference into the same storage
        // GetGames exposes, not a separate object.
        EXPECT_EQ(&GetGame(games[i].game), &games[i]);
    }
}

// What each game shows and which keys its status is read through; game types as "key value label".
TEST(Catalogue, EachGameCarriesItsNamesKeysAndStyles)
{
    // Holds the per-game fields that differ between games. mapKey is left out because every game
    // uses the same key, and that is checked directly below.
    struct SExpected
    {
        std::string_view displayName;
        EProtocolFamily family;
        EColourStyle colourStyle;
        std::string_view masterQueryArguments;
        std::string_view hostNameKey;
        std::string_view maxClientsKey;
        std::string_view passwordKey;
        std::vector<std::string_view> modKeys;
        // Game types are flattened to "key value label" strings so a whole list compares in one
        // EXPECT_EQ. For example, key g_gametype, value 4 and label Capture the Flag become
        // "g_gametype 4 Capture the Flag".
        std::vector<std::string> gameTypes;
    };
    // Entries follow EGame order, because the loop below picks each expectation by the game's enum
    // value.
    const SExpected expected[] = {
        {"Kingpin: Life of Crime",
         EProtocolFamily::Quake2,
         EColourStyle::Plain,
         "",
         "hostname",
         "maxclients",
         "password",
         {"gamename", "game"},
         {"coop 1 Co-op", "teamplay 1 Bagman", "deathmatch 1 Deathmatch"}},
        {"Quake II",
         EProtocolFamily::Quake2,
         EColourStyle::Plain,
         "",
         "hostname",
         "maxclients",
         "needpass",
         {"game", "gamename"},
         {"ctf 1 Capture the Flag", "coop 1 Co-op", "deathmatch 1 Deathmatch"}},
        {"Return to Castle Wolfenstein",
         EProtocolFamily::Quake3,
         EColourStyle::Quake3,
         "60 empty full",
         "sv_hostname",
         "sv_maxclients",
         "g_needpass",
         {"gamename"},
         {"g_gametype 5 Objective", "g_gametype 6 Stopwatch", "g_gametype 7 Checkpoint",
          "g_gametype 8 Capture & Hold"}},
        {"Enemy Territory",
         EProtocolFamily::Quake3,
         EColourStyle::Extended,
         "84 empty full",
         "sv_hostname",
         "sv_maxclients",
         "g_needpass",
         {"gamename"},
         {"g_gametype 2 Objective", "g_gametype 3 Stopwatch", "g_gametype 4 Campaign",
          "g_gametype 5 Last Man Standing", "g_gametype 6 Map Voting"}},
        {"Quake III Arena",
         EProtocolFamily::Quake3,
         EColourStyle::Quake3,
         "68 empty full",
         "sv_hostname",
         "sv_maxclients",
         "g_needpass",
         {"gamename"},
         {"g_gametype 0 Free for All", "g_gametype 1 Tournament", "g_gametype 2 Single Player",
          "g_gametype 3 Team Deathmatch", "g_gametype 4 Capture the Flag", "g_gametype 5 One Flag CTF",
          "g_gametype 6 Overload", "g_gametype 7 Harvester"}},
    };
    // Guards the indexing below: without it, a game added with no expectation would read past the
    // array.
    ASSERT_EQ(std::size(expected), GameCount);
    for (const SGameDefinition& game : GetGames())
    {
        const SExpected& want = expected[static_cast<std::size_t>(game.game)];
        EXPECT_EQ(game.displayName, want.displayName) << game.id;
        EXPECT_EQ(game.family, want.family) << game.id;
        EXPECT_EQ(game.colourStyle, want.colourStyle) << game.id;
        EXPECT_EQ(game.masterQueryArguments, want.masterQueryArguments) << game.id;
        EXPECT_EQ(game.hostNameKey, want.hostNameKey) << game.id;
        EXPECT_EQ(game.mapKey, "mapname") << game.id;
        EXPECT_EQ(game.maxClientsKey, want.maxClientsKey) << game.id;
        EXPECT_EQ(game.passwordKey, want.passwordKey) << game.id;
        // Order matters here: the first two games list the same two mod keys in opposite order.
        EXPECT_EQ(std::vector<std::string_view>(game.modKeys.begin(), game.modKeys.end()), want.modKeys)
            << game.id;
        std::vector<std::string> gameTypes;
        for (const SGameType& type : game.gameTypes)
            gameTypes.push_back(std::string(type.key) + " " + std::string(type.value) + " " +
                                std::string(type.label));
        EXPECT_EQ(gameTypes, want.gameTypes) << game.id;
    }
}

TEST(Catalogue, FindGameMatchesIdsExactly)
{
    EXPECT_EQ(FindGame("et"), &GetGame(EGame::Et));
    EXPECT_EQ(FindGame("quake3"), &GetGame(EGame::Quake3));
    // Lookup is exact and case-sensitive. Other letter case, a prefix, the empty string and
    // surrounding spaces all give nullptr.
    for (const std::string_view id : {"ET", "Quake3", "quake", "", " et", "et "})
    {
        EXPECT_EQ(FindGame(id), nullptr) << "'" << id << "'";
    }
}

TEST(Catalogue, MastersUseTheirFamilyPortAndDistinctHosts)
{
    // Counts are per game in enum order and sum to 9. Because the set below also ends with 9
    // hosts, no host name is repeated within a game or shared between games.
    const std::size_t expectedCounts[] = {1, 2, 1, 2, 3};
    std::set<std::string_view> hosts;
    for (const SGameDefinition& game : GetGames())
    {
        // All masters of a family listen on one port: 27900 for the Quake2 family and 27950 for
        // the Quake3 family.
        const std::uint16_t port = game.family == EProtocolFamily::Quake2 ? 27900 : 27950;
        EXPECT_EQ(game.masters.size(), expectedCounts[static_cast<std::size_t>(game.game)]) << game.id;
        for (const SMasterServer& master : game.masters)
        {
            EXPECT_EQ(master.port, port) << master.host;
            EXPECT_FALSE(master.host.empty());
            hosts.insert(master.host);
        }
        // Only the Quake III family sends arguments with its master request.
        EXPECT_EQ(game.masterQueryArguments.empty(), game.family == EProtocolFamily::Quake2) << game.id;
    }
    EXPECT_EQ(hosts.size(), 9u);
}

TEST(Catalogue, OnlyQuake3HidesModMarkedServers)
{
    for (const SGameDefinition& game : GetGames())
    {
        // modMarkers is non-empty for the Quake3 game alone.
        EXPECT_EQ(game.modMarkers.empty(), game.game != EGame::Quake3) << game.id;
    }
    EXPECT_EQ(GetGame(EGame::Quake3).modMarkers.size(), 3u);
}

TEST(Catalogue, GetProtocolGivesEachFamilyItsOneObject)
{
    EXPECT_NE(dynamic_cast<const CQuake2Protocol*>(GetProtocol(EProtocolFamily::Quake2)), nullptr);
    EXPECT_NE(dynamic_cast<const CQuake3Protocol*>(GetProtocol(EProtocolFamily::Quake3)), nullptr);
    // Repeated calls return the same pointer, so callers share one object per family.
    EXPECT_EQ(GetProtocol(EProtocolFamily::Quake3), GetProtocol(EProtocolFamily::Quake3));
    // The value 2 is one past the two families, and an out-of-range family gives nullptr instead
    // of an object.
    EXPECT_EQ(GetProtocol(static_cast<EProtocolFamily>(2)), nullptr);
}
