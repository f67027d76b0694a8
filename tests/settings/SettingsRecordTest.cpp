/*
 * Checks the free helpers of the settings record with GoogleTest: the id picked for a new install,
 * lookup by id, the key text made from an id, the first game still listed, and which members take
 * part in comparing two records. InstallsWithIds builds installs that differ only in id, so each
 * case turns on the ids alone.
 */
#include "settings/SettingsRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Qvl::Config;
using Qvl::Query::EGame;

std::vector<SInstall> InstallsWithIds(std::initializer_list<std::uint32_t> ids)
{
    std::vector<SInstall> installs;
    for (const std::uint32_t id : ids)
        installs.push_back(SInstall{id, "", false, "/games"});
    return installs;
}

TEST(SettingsRecord, NextInstallIdFollowsTheLargestAndReusesOnlyAtTheTop)
{
    struct SCase
    {
        std::initializer_list<std::uint32_t> ids;
        std::uint32_t expected;
    };
    // Per the cases, the result is one past the largest id, and once the largest 32-bit value is
    // taken it is the lowest id not in use: {4294967295, 2, 3} gives 1, and in the last row the
    // repeated 2 still leaves 4 as the first gap.
    const SCase cases[] = {
        {{}, 1},
        {{5, 2}, 6},
        {{1, 2}, 3}, // 1, 2 and 3 with 3 removed
        {{4294967295u, 1, 2}, 3},
        {{4294967295u, 2, 3}, 1},
        {{3, 1, 4294967295u, 2, 2, 5}, 4},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(NextInstallId(InstallsWithIds(test.ids)), test.expected);
}

TEST(SettingsRecord, FindInstallGivesTheFirstWithTheId)
{
    std::vector<SInstall> installs = InstallsWithIds({4, 7, 7});
    // Naming the second 7 tells the duplicates apart; the address check below shows the first
    // match is returned, not a copy of it.
    installs[2].name = "second";
    ASSERT_NE(FindInstall(installs, 7), nullptr);
    EXPECT_EQ(FindInstall(installs, 7), &installs[1]);
    EXPECT_EQ(FindInstall(installs, 5), nullptr);
}

TEST(SettingsRecord, InstallKeyIsTheIdInDecimal)
{
    EXPECT_EQ(InstallKey(7), "install:7");
    EXPECT_EQ(InstallKey(4294967295u), "install:4294967295");
}

TEST(SettingsRecord, FirstListedGameFollowsCatalogueOrder)
{
    SSettings settings;
    EXPECT_EQ(FirstListedGame(settings), EGame::Kingpin);
    settings.Game(EGame::Kingpin).listed = false;
    settings.Game(EGame::Quake2).listed = false;
    EXPECT_EQ(FirstListedGame(settings), EGame::Rtcw);
    for (SGameSettings& game : settings.games)
        game.listed = false;
    EXPECT_EQ(FirstListedGame(settings), std::nullopt);
}

TEST(SettingsRecord, EqualityHonoursTheOrderOfFavourites)
{
    const Qvl::Query::SServerAddress first{0x01020304, 27960};
    const Qvl::Query::SServerAddress second{0x01020304, 27961};
    SSettings a;
    a.Game(EGame::Et).favourites = {first, second};
    SSettings b = a;
    EXPECT_EQ(a, b);
    b.Game(EGame::Et).favourites = {second, first};
    EXPECT_NE(a, b);
    b = a;
    b.window.layout = "x";
    EXPECT_NE(a, b);
}

} // namespace
