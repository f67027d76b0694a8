#include "query/Catalogue.h"

#include "query/Protocol.h"
#include "query/Quake2Protocol.h"
#include "query/Quake3Protocol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Qvl::Query;

TEST(Catalogue, GamesStandInEnumOrderWithTheirIds)
{
    const std::string_view ids[] = {"kingpin", "quake2", "rtcw", "et", "quake3"};
    const auto games = GetGames();
    ASSERT_EQ(games.size(), GameCount);
    for (std::size_t i = 0; i < games.size(); ++i)
    {
        EXPECT_EQ(static_cast<std::size_t>(games[i].game), i);
        EXPECT_EQ(games[i].id, ids[i]);
        EXPECT_EQ(&GetGame(games[i].game), &games[i]);
    }
}

TEST(Catalogue, FindGameMatchesIdsExactly)
{
    EXPECT_EQ(FindGame("et"), &GetGame(EGame::Et));
    EXPECT_EQ(FindGame("quake3"), &GetGame(EGame::Quake3));
    for (const std::string_view id : {"ET", "Quake3", "quake", "", " et", "et "})
    {
        EXPECT_EQ(FindGame(id), nullptr) << "'" << id << "'";
    }
}

TEST(Catalogue, MastersUseTheirFamilyPortAndDistinctHosts)
{
    const std::size_t expectedCounts[] = {1, 2, 1, 2, 3};
    std::set<std::string_view> hosts;
    for (const SGameDefinition& game : GetGames())
    {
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
        EXPECT_EQ(game.modMarkers.empty(), game.game != EGame::Quake3) << game.id;
    }
    EXPECT_EQ(GetGame(EGame::Quake3).modMarkers.size(), 3u);
}

TEST(Catalogue, GetProtocolGivesEachFamilyItsOneObject)
{
    EXPECT_NE(dynamic_cast<const CQuake2Protocol*>(GetProtocol(EProtocolFamily::Quake2)), nullptr);
    EXPECT_NE(dynamic_cast<const CQuake3Protocol*>(GetProtocol(EProtocolFamily::Quake3)), nullptr);
    EXPECT_EQ(GetProtocol(EProtocolFamily::Quake3), GetProtocol(EProtocolFamily::Quake3));
    EXPECT_EQ(GetProtocol(static_cast<EProtocolFamily>(2)), nullptr);
}
