// The main window's views in the real program: clicks, keys and the clipboard through the X server, the
// results read back from config.json, the clipboard and the fake servers.
#include "Lockstep.h"
#include "support/NetworkTest.h"
#include "ui/Icons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

namespace
{

using namespace std::chrono_literals;
using Qvl::Config::ESortColumn;
using Qvl::Config::SSettings;
using Qvl::Query::EGame;
using Qvl::Query::EProtocolFamily;
using Qvl::Query::SServerAddress;
using QvlTest::CLockstep;
using QvlTest::CWindowRun;
using QvlTest::FindWindow;
using QvlTest::ItemId;

constexpr ImVec2 WideWindow(QvlTest::WideWidth, QvlTest::WideHeight);

// Fragland answers at once, Railgun Arena after 100 ms, so that a sort by ping has one order.
std::vector<QvlTest::SFakeServer> TwoServers()
{
    QvlTest::SFakeServer slow =
        QvlTest::GermanServer(2, EProtocolFamily::Quake3, "Railgun Arena", "q3tourney2", 0);
    slow.delay = 100ms;
    return {QvlTest::GermanServer(1, EProtocolFamily::Quake3, "Fragland", "q3dm17", 3), slow};
}

std::vector<QvlTest::SFakeAnswer> TwoAnswers()
{
    QvlTest::SFakeAnswer fast({QvlTest::GermanServers + 1, 27960}, "Fragland");
    fast.map = "q3dm17";
    fast.players = 3;
    fast.ping = 1;
    QvlTest::SFakeAnswer slow({QvlTest::GermanServers + 2, 27960}, "Railgun Arena");
    slow.map = "q3tourney2";
    slow.ping = 100;
    return {fast, slow};
}

bool IsFavourite(const SSettings& settings, SServerAddress address)
{
    const auto& favourites = settings.Game(EGame::Quake3).favourites;
    return std::find(favourites.begin(), favourites.end(), address) != favourites.end();
}

QVL_NETWORK_TEST(WindowViews, SortSearchCopyFavouriteHideShowAndSwitchGames)
{
    CWindowRun run;
    run.StartFarm(EGame::Quake3, TwoServers());
    ASSERT_NO_FATAL_FAILURE(run.Start(QvlTest::WideQuake3Settings()));
    run.display.Run({"xdotool", "windowfocus", "--sync", run.window});
    // The answers are drawn before the replica is compared with the window.
    ASSERT_TRUE(QvlTest::WaitUntil([&] { return !run.farm.ServerRequests(1).empty(); }))
        << "the servers were never asked";
    CLockstep window(run, WideWindow, EGame::Quake3, TwoAnswers());
    ASSERT_TRUE(window.GermanRowsShownSoon(2)) << "the real window never drew both answers";

    // Sort by ping: a click on the header.
    window.Click(QvlTest::HeaderCentre(7));
    // Search: Ctrl+F puts the keyboard in the search box.
    window.Key({"ctrl", "f"}, ImGuiMod_Ctrl | ImGuiKey_F);
    window.Type("Rail");
    ASSERT_EQ(window.replica.Browser().Rows().size(), 1u) << "the replica did not follow";

    // The row menu copies the address.
    const SServerAddress railgun{QvlTest::GermanServers + 2, 27960};
    window.Click(QvlTest::CellCentre(0, 2), ImGuiMouseButton_Right);
    ASSERT_TRUE(window.ClickItem(QvlTest::TopPopup(),
                                 QvlTest::MenuItemId(QvlTest::TopPopup(), QVL_ICON_COPY " Copy address")));
    EXPECT_EQ(
        QvlTest::ClipboardSoon(run, [](const std::string& text) { return text == "81.169.200.2:27960"; }),
        "81.169.200.2:27960");

    // ... and makes the server a favourite, saved at once.
    window.Click(QvlTest::CellCentre(0, 2), ImGuiMouseButton_Right);
    ASSERT_TRUE(window.ClickItem(
        QvlTest::TopPopup(), QvlTest::MenuItemId(QvlTest::TopPopup(), QVL_ICON_STAR " Add to favourites")));
    EXPECT_TRUE(QvlTest::SavedSoon(run, [&](const SSettings& saved) { return IsFavourite(saved, railgun); }));

    // Hide Kingpin from the sidebar and show it again; both are saved at once.
    ImGuiWindow* sidebar = FindWindow("##games");
    ASSERT_TRUE(window.ClickItem(sidebar, ItemId(sidebar, "##hide", {static_cast<int>(EGame::Kingpin)})));
    EXPECT_TRUE(
        QvlTest::SavedSoon(run, [](const SSettings& saved) { return !saved.Game(EGame::Kingpin).listed; }));
    ASSERT_TRUE(window.ClickItem(sidebar, ItemId(sidebar, "###hidden")));
    ASSERT_TRUE(window.ClickItem(sidebar, ItemId(sidebar, "##show", {static_cast<int>(EGame::Kingpin)})));
    EXPECT_TRUE(
        QvlTest::SavedSoon(run, [](const SSettings& saved) { return saved.Game(EGame::Kingpin).listed; }));

    // A click on a card makes that game current.
    ASSERT_TRUE(window.ClickItem(sidebar, ItemId(sidebar, "##game", {static_cast<int>(EGame::Rtcw)})));
    EXPECT_EQ(window.replica.Browser().CurrentGame(), EGame::Rtcw);

    ASSERT_NO_FATAL_FAILURE(run.QuitWithCtrlQ());
    const auto saved = run.SavedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->game, EGame::Rtcw);
    const Qvl::Config::SGameSettings& quake3 = saved->Game(EGame::Quake3);
    EXPECT_EQ(quake3.sort.column, ESortColumn::Ping);
    EXPECT_TRUE(quake3.sort.ascending);
    EXPECT_EQ(quake3.filter.search, "Rail");
}

QVL_NETWORK_TEST(WindowViews, KeysThatArriveAllAtOnceAreAllTaken)
{
    // Two servers whose names differ only in their last letter: only the whole search tells them apart.
    std::string typed;
    while (typed.size() < 80)
        typed += "abcdefghijklmnopqrstuvwxy";
    typed.resize(80);
    const std::string other = typed.substr(0, 79) + "z";
    CWindowRun run;
    run.StartFarm(EGame::Quake3, {QvlTest::GermanServer(1, EProtocolFamily::Quake3, typed, "q3dm17", 0),
                                  QvlTest::GermanServer(2, EProtocolFamily::Quake3, other, "q3dm17", 0)});
    ASSERT_NO_FATAL_FAILURE(run.Start(QvlTest::WideQuake3Settings()));
    run.display.Run({"xdotool", "windowfocus", "--sync", run.window});
    ASSERT_TRUE(QvlTest::WaitUntil([&] { return !run.farm.ServerRequests(1).empty(); }))
        << "the servers were never asked";
    QvlTest::SFakeAnswer first({QvlTest::GermanServers + 1, 27960}, typed);
    QvlTest::SFakeAnswer second({QvlTest::GermanServers + 2, 27960}, other);
    first.map = second.map = "q3dm17";
    CLockstep window(run, WideWindow, EGame::Quake3, {first, second});
    ASSERT_TRUE(window.GermanRowsShownSoon(2)) << "the real window never drew both answers";

    // A click puts the keyboard in the search box. While the program is stopped, every key waits for it: on
    // going on it finds them all at once, and Dear ImGui hands them to the frames one at a time.
    ImGuiWindow* main = ImGui::FindWindowByName("Quorvel");
    ASSERT_TRUE(window.ClickItem(main, ItemId(main, "##search")));
    ASSERT_EQ(kill(run.program.Pid(), SIGSTOP), 0);
    run.display.Run({"xdotool", "type", "--delay", "0", typed});
    ASSERT_EQ(kill(run.program.Pid(), SIGCONT), 0);
    window.replica.imgui.Type(typed.c_str());
    window.replica.Frames(2);
    ASSERT_EQ(window.replica.Browser().Rows().size(), 1u) << "the replica did not follow";
    EXPECT_TRUE(window.GermanRowsShownSoon(1, true))
        << "the real window still shows the server that only the last letter rules out";

    // Quitting saves the search as the window took it.
    ASSERT_EQ(kill(run.program.Pid(), SIGTERM), 0);
    const auto ended = run.program.Wait(QvlTest::PatientWait);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 0) << run.Output();
    const auto saved = run.SavedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Game(EGame::Quake3).filter.search, typed);
}

} // namespace
