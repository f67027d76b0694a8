// The wide and the narrow layout of the real window, with servers from several countries; the screenshots
// (QUORVEL_TEST_SHOTS) are the ones to look at, and the README's picture is taken from the wide one.
#include "Lockstep.h"
#include "support/NetworkTest.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace std::chrono_literals;
using Qvl::Query::EGame;
using Qvl::Query::EProtocolFamily;
using Qvl::Query::SServerAddress;

constexpr ImVec2 WideWindow(QvlTest::WideWidth, QvlTest::WideHeight);

struct SShowcase
{
    std::uint32_t ip;
    const char* name; // as the server sends it, colour codes and all
    const char* map;
    const char* mod;
    const char* gameType;
    std::uint32_t players;
};

// Public addresses that DB-IP places in Germany, France, Sweden, the United States and Finland.
constexpr SShowcase Showcase[] = {
    {0x51A9C801u, "^1Rail^7Gods ^3| ^7Instagib", "q3dm17", "", "0", 11},
    {0xD41B3002u, "^5Le Quartier ^7CTF", "q3ctf4", "cpma", "4", 9},
    {0x82EF1203u, "^2Nordic ^7Duel Arena", "q3tourney2", "osp", "1", 2},
    {0xC01EFC04u, "Frag Factory TDM", "q3dm7", "", "3", 7},
    {0x5FD80105u, "^3Sauna ^7Deathmatch", "q3dm6", "", "0", 4},
    {0x51A9C806u, "Old School FFA", "q3dm13", "osp", "0", 0},
    {0xD41B3007u, "^4Bleu ^7Blanc ^1Rouge", "q3dm1", "", "0", 1},
    {0xC01EFC08u, "Defrag Run Server", "cpm22", "defrag", "0", 3},
};

std::vector<QvlTest::SFakeServer> ShowcaseServers()
{
    std::vector<QvlTest::SFakeServer> servers;
    for (const SShowcase& entry : Showcase)
    {
        QvlTest::SFakeServer server;
        server.address = {entry.ip, 27960};
        server.info = std::string("\\sv_hostname\\") + entry.name + "\\mapname\\" + entry.map +
                      "\\sv_maxclients\\16\\g_gametype\\" + entry.gameType +
                      (*entry.mod != '\0' ? std::string("\\gamename\\") + entry.mod : std::string()) +
                      "\\version\\ioq3 1.36_GIT linux-x86_64";
        const char* names[] = {"^1Doom", "Klesk",  "^4Sarge", "Xaero", "^2Anarki", "Mynx",
                               "Visor",  "^3Orbb", "Hunter",  "Slash", "Major"};
        for (std::uint32_t player = 0; player < entry.players; ++player)
            server.playerLines.push_back(std::to_string(30 - player * 2) + " " +
                                         std::to_string(20 + player * 7) + " \"" +
                                         names[player % std::size(names)] + "\"");
        servers.push_back(std::move(server));
    }
    return servers;
}

std::vector<QvlTest::SFakeAnswer> ShowcaseAnswers()
{
    std::vector<QvlTest::SFakeAnswer> answers;
    for (const SShowcase& entry : Showcase)
    {
        QvlTest::SFakeAnswer answer({entry.ip, 27960}, entry.name);
        answer.map = entry.map;
        answer.players = entry.players;
        answer.extraRules = {{"g_gametype", entry.gameType}};
        if (*entry.mod != '\0')
            answer.extraRules.push_back({"gamename", entry.mod});
        answers.push_back(std::move(answer));
    }
    return answers;
}

QVL_NETWORK_TEST(WindowLayouts, WideShowsTableAndDetailsNarrowShowsOnePane)
{
    QvlTest::CWindowRun run;
    run.StartFarm(EGame::Quake3, ShowcaseServers());
    run.Start(QvlTest::WideQuake3Settings());
    run.display.Run({"xdotool", "windowfocus", "--sync", run.window});
    for (int wait = 0; wait < 100 && run.farm.ServerRequests(std::size(Showcase) - 1).empty(); ++wait)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(800ms);
    QvlTest::CLockstep window(run, WideWindow, EGame::Quake3, ShowcaseAnswers());

    // The busiest server, selected: the details pane shows its players.
    window.Click(QvlTest::CellCentre(0, 2));
    run.display.Run({"xdotool", "mousemove", "--window", run.window, "700", "600"});
    std::this_thread::sleep_for(400ms);
    const auto wide = run.display.Screenshot(run.ShotPath("window-wide"));
    ASSERT_TRUE(wide);
    EXPECT_TRUE(QvlTest::ShowsGermanFlag(*wide));

    // Too narrow for both panes: one pane, and the toggle on the status line.
    run.display.Run({"xdotool", "windowsize", "--sync", run.window, "960", "700"});
    std::this_thread::sleep_for(600ms);
    const auto narrow = run.display.Screenshot(run.ShotPath("window-narrow"));
    ASSERT_TRUE(narrow);

    ASSERT_NO_FATAL_FAILURE(run.QuitWithCtrlQ());
    const auto saved = run.SavedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->window.width, 960u);
    EXPECT_EQ(saved->window.height, 700u);
}

} // namespace
