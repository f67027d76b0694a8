/*
 * Checks CBrowser as a model of servers, settings and refreshes, driven through CBrowserHarness
 * and its fakes. The fake engine records each request in refreshes or serverRefreshes, and results
 * posted to it take effect only when the browser's Update runs; the fake clock's now decides when
 * an auto-refresh is due. Results carry a generation, and a SRefreshDone whose generation differs
 * from the running full refresh, such as a single server's late end, does not end that refresh. A
 * settings change is either written at once or waits for the next save, which Stop performs even
 * when the engine never started.
 */
#include "browser/BrowserTestSupport.h"
#include "launch/LaunchTestSupport.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace Qvl::Browser;
using Qvl::Config::ESortColumn;
using Qvl::Config::SSettings;
using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;
using QvlTest::CBrowserHarness;
namespace Net = Qvl::Net;

namespace
{

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr SServerAddress A{0x51A9C801u, 27910}; // 81.169.200.1
constexpr SServerAddress B{0x51A9C802u, 27910};

// Takes the info keys from the catalogue's record for game, so one helper fits every game's key
// names. Maxclients is always 16, players sets how many player records the status holds, and
// generation is passed through unchanged.
Net::QueryResult Answer(EGame game, SServerAddress address, std::uint32_t generation, std::string name,
                        std::uint32_t players = 0)
{
    const Qvl::Query::SGameDefinition& definition = Qvl::Query::GetGame(game);
    Net::SServerAnswered answer{game, address, 40, {}, generation};
    answer.status.info = {{std::string(definition.hostNameKey), std::move(name)},
                          {std::string(definition.mapKey), "map"},
                          {std::string(definition.maxClientsKey), "16"}};
    answer.status.players.resize(players);
    return answer;
}

// The end of a refresh of game, tagged with that generation.
Net::QueryResult Done(EGame game, std::uint32_t generation)
{
    return Net::SRefreshDone{game, generation};
}

std::vector<std::string> VisibleNames(const CBrowser& browser)
{
    std::vector<std::string> names;
    // Rows hold indexes into Servers() in display order. A server that never answered has no name
    // text, so it is shown by its address.
    for (const std::uint32_t row : browser.Rows())
        names.push_back(browser.Servers()[row].name.text.empty() ? browser.Servers()[row].address.ToString()
                                                                 : browser.Servers()[row].name.text);
    return names;
}

// A settings file with one command install of Kingpin, as a user would have it.
SSettings StartingSettings()
{
    // One install with a non-empty name and command, so renaming it or changing its command is a
    // real change.
    SSettings settings;
    settings.Game(EGame::Kingpin).installs.push_back({1, "Kingpin", true, "kingpin -x"});
    return settings;
}

TEST(BrowserModel, WhatSavesAtOnceAndWhatWaitsForTheNextSave)
{
    struct SCase
    {
        const char* what;
        std::function<void(CBrowser&)> command;
        bool savesAtOnce;
    };
    // Each case changes the settings once. savesAtOnce says whether the file must already hold the
    // change, or must still match what was read before the change.
    const SCase cases[] = {
        {"filter",
         [](CBrowser& b) {
             b.SetFilter({"x", false, true, 50, "", ""});
         },
         false},
        {"sort",
         [](CBrowser& b) {
             b.SetSort({ESortColumn::Ping, true});
         },
         false},
        {"period", [](CBrowser& b) { b.SetAutoRefreshSeconds(30); }, false},
        {"window",
         [](CBrowser& b) {
             b.SetWindowSettings({900, 700, true, 200, "[Window]"});
         },
         false},
        {"game", [](CBrowser& b) { b.SelectGame(EGame::Quake2); }, false},
        {"install name", [](CBrowser& b) { b.RenameInstall(EGame::Kingpin, 1, "KP"); }, false},
        {"install command", [](CBrowser& b) { b.SetInstallCommand(EGame::Kingpin, 1, "kp"); }, false},
        {"hide game", [](CBrowser& b) { b.SetListed(EGame::Rtcw, false); }, true},
        {"favourite", [](CBrowser& b) { b.ToggleFavourite(A); }, true},
        {"added server", [](CBrowser& b) { b.AddServer("81.169.200.1:27910"); }, true},
        {"added install", [](CBrowser& b) { b.AddInstall(EGame::Kingpin, true, ""); }, true},
        {"install folder", [](CBrowser& b) { b.SetInstallFolder(EGame::Kingpin, 1, "/nowhere"); }, true},
        {"removed install", [](CBrowser& b) { b.RemoveInstall(EGame::Kingpin, 1); }, true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        CBrowserHarness harness;
        QvlTest::WriteFile(harness.SettingsPath(), Qvl::Config::SerializeSettings(StartingSettings()));
        CBrowser& browser = harness.Make();
        const std::string before = QvlTest::ReadFile(harness.SettingsPath());

        test.command(browser);
        // A case that changed nothing would pass both save checks without proving anything.
        ASSERT_NE(browser.Settings(), StartingSettings());
        if (test.savesAtOnce)
            EXPECT_EQ(harness.Saved(), browser.Settings());
        else
            EXPECT_EQ(QvlTest::ReadFile(harness.SettingsPath()), before);

        browser.Stop();
        // Stop shuts the engine down once and writes everything, waiting changes included.
        EXPECT_EQ(harness.engine->shutdowns, 1);
        EXPECT_EQ(harness.Saved(), browser.Settings());
    }
}

TEST(BrowserModel, StopSavesEvenWhenTheEngineNeverStarted)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make(false);
    // Set before Start, so Start fails and the browser runs with no engine at all.
    harness.engine->startSucceeds = false;
    EXPECT_FALSE(browser.Start([] {}));

    // Without an engine nothing is asked, and nothing is left waiting for an end that cannot come.
    browser.RefreshGame();
    // AddServer still parses the text and returns the address, but no server refresh is asked for
    // and the game does not wait for one.
    EXPECT_EQ(browser.AddServer("81.169.200.1:27910"), A);
    EXPECT_TRUE(harness.engine->refreshes.empty());
    EXPECT_TRUE(harness.engine->serverRefreshes.empty());
    EXPECT_FALSE(browser.GameStatus(EGame::Kingpin).refreshing);

    browser.SetAutoRefreshSeconds(60);
    // The period set while no engine ran is still written by Stop.
    browser.Stop();
    ASSERT_TRUE(harness.Saved());
    EXPECT_EQ(harness.Saved()->autoRefreshSeconds, 60u);
}

TEST(BrowserModel, FavouritesHaveWaitingRecordsFromTheStart)
{
    CBrowserHarness harness;
    SSettings settings;
    settings.Game(EGame::Kingpin).favourites = {B, A};
    QvlTest::WriteFile(harness.SettingsPath(), Qvl::Config::SerializeSettings(settings));
    CBrowser& browser = harness.Make();

    ASSERT_EQ(browser.Servers().size(), 2u);
    // Favourites get a Waiting record before any refresh, and they count toward the game's
    // servers.
    EXPECT_EQ(browser.Servers()[0].state, EServerState::Waiting);
    EXPECT_TRUE(browser.IsFavourite(B));
    EXPECT_EQ(browser.GameStatus(EGame::Kingpin).servers, 2u);
    // The file lists B before A, yet the rows show A first, so display order comes from the
    // browser's sort and not from the order of the favourites.
    EXPECT_EQ(VisibleNames(browser), (std::vector<std::string>{A.ToString(), B.ToString()}));
}

TEST(BrowserModel, AddServerTrimsBlanksOnly)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();

    // Leading spaces and the trailing newline are trimmed. The address is saved as a favourite at
    // once, and a single-server refresh is asked for, which marks the game as refreshing.
    EXPECT_EQ(browser.AddServer("  81.169.200.1:27910\n"), A);
    EXPECT_EQ(browser.Settings().Game(EGame::Kingpin).favourites, std::vector<SServerAddress>{A});
    EXPECT_EQ(harness.Saved(), browser.Settings());
    ASSERT_EQ(harness.engine->serverRefreshes.size(), 1u);
    EXPECT_EQ(harness.engine->serverRefreshes[0].address, A);
    EXPECT_TRUE(browser.GameStatus(EGame::Kingpin).refreshing);
    EXPECT_TRUE(browser.IsFavourite(A));
    EXPECT_EQ(browser.Rows().size(), 1u);

    const std::string log = QvlTest::CaptureLog(
        [&]
        {
            // A vertical tab is not trimmed, so it stays in the text quoted by the error while the
            // trailing space is dropped. Blank, tab, CR and LF alone trim to an empty text.
            EXPECT_FALSE(browser.AddServer("\v81.169.200.2:27910 "));
            EXPECT_FALSE(browser.AddServer(" \t\r\n"));
        });
    EXPECT_NE(log.find("'\v81.169.200.2:27910' is not a server address: expected a.b.c.d:port"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("'' is not a server address: expected a.b.c.d:port"), std::string::npos) << log;
    // A failed add saves nothing and asks no server.
    EXPECT_EQ(browser.Settings().Game(EGame::Kingpin).favourites.size(), 1u);
    EXPECT_EQ(harness.engine->serverRefreshes.size(), 1u);
}

TEST(BrowserModel, AddingAFavouriteAgainOnlyAsksTheServerAgain)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    browser.AddServer("81.169.200.1:27910");
    browser.SetSort({ESortColumn::Name, true}); // a change that waits
    const std::string saved = QvlTest::ReadFile(harness.SettingsPath());

    // The address is already a favourite, so nothing is saved, as the file with the waiting sort
    // still unchanged shows. The server is asked again.
    EXPECT_EQ(browser.AddServer("81.169.200.1:27910"), A);
    EXPECT_EQ(browser.Settings().Game(EGame::Kingpin).favourites.size(), 1u);
    EXPECT_EQ(QvlTest::ReadFile(harness.SettingsPath()), saved);
    EXPECT_EQ(harness.engine->serverRefreshes.size(), 2u);
}

TEST(BrowserModel, ToggleFavouriteKeepsTheRecordAndMovesARetoggledAddressToTheEnd)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    // A on, then B on, then A off leaves only B as a favourite. A's record stays, no longer marked
    // as a favourite.
    browser.ToggleFavourite(A);
    browser.ToggleFavourite(B);
    browser.ToggleFavourite(A);

    EXPECT_EQ(harness.Saved()->Game(EGame::Kingpin).favourites, std::vector<SServerAddress>{B});
    ASSERT_NE(browser.FindServer(Qvl::Query::ServerKey(A)), nullptr);
    EXPECT_FALSE(browser.FindServer(Qvl::Query::ServerKey(A))->favourite);
    // Not a favourite and never answered: not shown.
    EXPECT_EQ(VisibleNames(browser), std::vector<std::string>{B.ToString()});

    // Toggled back on, A is appended after B instead of taking back its first place.
    browser.ToggleFavourite(A);
    EXPECT_EQ(browser.Settings().Game(EGame::Kingpin).favourites, (std::vector<SServerAddress>{B, A}));
}

TEST(BrowserModel, HidingTheCurrentGameSelectsTheFirstListedAndHidingTheLastIsRefused)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    // Hiding the current game switches to the first game still listed, starts a refresh of it and
    // saves at once.
    browser.SetListed(EGame::Kingpin, false);

    EXPECT_EQ(browser.CurrentGame(), EGame::Quake2);
    ASSERT_EQ(harness.engine->refreshes.size(), 1u);
    EXPECT_EQ(harness.engine->refreshes[0].game, EGame::Quake2);
    EXPECT_EQ(harness.Saved(), browser.Settings());

    for (const EGame game : {EGame::Quake2, EGame::Rtcw, EGame::Et})
        browser.SetListed(game, false);
    EXPECT_EQ(browser.CurrentGame(), EGame::Quake3);
    const std::string saved = QvlTest::ReadFile(harness.SettingsPath());

    // Hiding the last listed game is refused and logged. listed stays true and nothing is written.
    const std::string log = QvlTest::CaptureLog([&] { browser.SetListed(EGame::Quake3, false); });
    EXPECT_NE(log.find("Quake III Arena stays in the sidebar, since no other game is there"),
              std::string::npos)
        << log;
    EXPECT_TRUE(browser.Settings().Game(EGame::Quake3).listed);
    EXPECT_EQ(QvlTest::ReadFile(harness.SettingsPath()), saved);
}

TEST(BrowserModel, SelectingARefreshedGameStartsNoRefreshAndShowsItsList)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    // Refresh 1 of the current game gets an answer. Selecting EGame::Quake2 then asks for that
    // game's first refresh, which makes two requests.
    browser.RefreshGame();
    harness.engine->Post(Answer(EGame::Kingpin, A, 1, "Kingpin server", 2));
    browser.Update();
    browser.SelectGame(EGame::Quake2);
    EXPECT_EQ(harness.engine->refreshes.size(), 2u);

    // Switching back asks for nothing, because this game was refreshed already, and it shows the
    // list it kept.
    browser.SelectGame(EGame::Kingpin);
    EXPECT_EQ(harness.engine->refreshes.size(), 2u);
    EXPECT_EQ(VisibleNames(browser), std::vector<std::string>{"Kingpin server"});
    EXPECT_EQ(browser.Countries().size(), 1u);
}

TEST(BrowserModel, ResultsOfAnotherGameOnlyCountThere)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    // EGame::Quake3 answers arrive while another game is current and no refresh of theirs was
    // asked. They still count in that game's status, 5 + 2 = 7 players, yet nothing reaches the
    // current lists.
    harness.engine->Post(Answer(EGame::Quake3, A, 0, "q3", 5));
    harness.engine->Post(Answer(EGame::Quake3, B, 0, "q3 too", 2));
    browser.Update();

    const SGameStatus& status = browser.GameStatus(EGame::Quake3);
    EXPECT_EQ(status.servers, 2u);
    EXPECT_EQ(status.answered, 2u);
    EXPECT_EQ(status.players, 7u);
    EXPECT_TRUE(browser.Servers().empty());
    EXPECT_TRUE(browser.Rows().empty());
    EXPECT_TRUE(browser.Mods().empty());
}

TEST(BrowserModel, ResultForAGameOutsideTheCatalogueIsIgnored)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    browser.RefreshGame();
    // Values 200 and 5 name no game of the catalogue. The Done does not end the current game's
    // refresh, and the answer adds no server.
    harness.engine->Post(Net::SRefreshDone{static_cast<EGame>(200), 1});
    // Built by hand: the catalogue has no record to take the keys from.
    Net::SServerAnswered outside{static_cast<EGame>(5), A, 40, {}, 1};
    outside.status.info = {{"sv_hostname", "nowhere"}, {"mapname", "map"}, {"sv_maxclients", "16"}};
    harness.engine->Post(std::move(outside));
    browser.Update();
    EXPECT_TRUE(browser.GameStatus(EGame::Kingpin).refreshing);
    EXPECT_TRUE(browser.Servers().empty());
}

TEST(BrowserModel, FindServerGivesNullOnceTheServerLeft)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    browser.RefreshGame();
    harness.engine->Post(Answer(EGame::Kingpin, A, 1, "a"));
    browser.Update();
    ASSERT_NE(browser.FindServer(Qvl::Query::ServerKey(A)), nullptr);
    // A key that no server has gives null.
    EXPECT_EQ(browser.FindServer(~std::uint64_t{0}), nullptr);

    // Refresh 2 ends without an answer from A, so A's record is dropped.
    browser.RefreshGame();
    harness.engine->Post(Done(EGame::Kingpin, 2));
    browser.Update();
    EXPECT_EQ(browser.FindServer(Qvl::Query::ServerKey(A)), nullptr);
}

class AutoRefresh : public testing::Test
{
protected:
    // Sets a period of 120 s. started is read just before the first refresh, and the fake clock
    // does not move, so it is also that refresh's start time. Refresh 1 then ends at once.
    AutoRefresh() : browser(harness.Make())
    {
        browser.SetAutoRefreshSeconds(120);
        started = harness.clock->now;
        browser.RefreshGame();
        harness.engine->Post(Done(EGame::Kingpin, 1));
        browser.Update();
    }

    // Moves the fake clock, then applies the posted results; this Update is also where a due
    // auto-refresh starts.
    void UpdateAt(SteadyTime time)
    {
        harness.clock->now = time;
        browser.Update();
    }
    std::size_t Refreshes() const { return harness.engine->refreshes.size(); }

    CBrowserHarness harness;
    CBrowser& browser;
    SteadyTime started;
};

TEST_F(AutoRefresh, IsDueAtTheStartOfTheLastRefreshPlusThePeriod)
{
    // Due at the refresh's start plus the period, 120 s after started, even though refresh 1 ended
    // at started.
    EXPECT_EQ(browser.NextAutoRefresh(), started + seconds(120));
    // One millisecond early starts nothing. Exactly on time starts refresh 2 of the current game.
    UpdateAt(started + seconds(120) - milliseconds(1));
    EXPECT_EQ(Refreshes(), 1u);
    UpdateAt(started + seconds(120));
    ASSERT_EQ(Refreshes(), 2u);
    EXPECT_EQ(harness.engine->refreshes[1].game, EGame::Kingpin);
    EXPECT_TRUE(browser.GameStatus(EGame::Kingpin).refreshing);
}

TEST_F(AutoRefresh, WaitsWhileHiddenOrOff)
{
    // While the window is hidden no refresh is due, however late the clock gets.
    browser.SetWindowHidden(true);
    EXPECT_FALSE(browser.NextAutoRefresh());
    UpdateAt(started + seconds(500));
    EXPECT_EQ(Refreshes(), 1u);

    browser.SetWindowHidden(false);
    // A period of 0 turns auto-refresh off.
    browser.SetAutoRefreshSeconds(0);
    EXPECT_FALSE(browser.NextAutoRefresh());
    UpdateAt(started + seconds(1000));
    EXPECT_EQ(Refreshes(), 1u);
}

TEST_F(AutoRefresh, NeverStartsWhileAFullRefreshRunsWhateverSingleServerRefreshesEnd)
{
    UpdateAt(started + seconds(120)); // the second full refresh, generation 2
    ASSERT_EQ(Refreshes(), 2u);

    // A server asked before the full refresh started ends late, with a newer generation than the list's.
    harness.engine->Post(Done(EGame::Kingpin, 3));
    UpdateAt(started + seconds(400));
    // Generation 3 does not match the running refresh 2, so the game stays refreshing and nothing
    // is due, even at 400 s.
    EXPECT_TRUE(browser.GameStatus(EGame::Kingpin).refreshing);
    EXPECT_FALSE(browser.NextAutoRefresh());
    EXPECT_EQ(Refreshes(), 2u);

    // The refresh took longer than the period, so the next one starts as soon as its end is applied.
    harness.engine->Post(Done(EGame::Kingpin, 2));
    // Refresh 2 ends at 401 s, long after 120 + 120 = 240 s, so refresh 3 starts in the same
    // Update.
    UpdateAt(started + seconds(401));
    EXPECT_EQ(Refreshes(), 3u);
    EXPECT_TRUE(browser.GameStatus(EGame::Kingpin).refreshing);
    EXPECT_FALSE(browser.NextAutoRefresh());
}

TEST_F(AutoRefresh, ARefreshOfOneServerPausesItUntilItsEnd)
{
    // A single-server refresh also marks the game as refreshing. So nothing starts at 200 s,
    // although more than 120 s have passed.
    browser.RefreshServer(A);
    EXPECT_TRUE(browser.GameStatus(EGame::Kingpin).refreshing);
    UpdateAt(started + seconds(200));
    EXPECT_EQ(Refreshes(), 1u);

    // Its end, generation 2, clears the wait, and the overdue refresh starts at the same clock
    // time.
    harness.engine->Post(Done(EGame::Kingpin, 2));
    UpdateAt(started + seconds(200));
    EXPECT_EQ(Refreshes(), 2u);
}

TEST_F(AutoRefresh, PeriodIsKeptWithinWhatTheSettingsFileAccepts)
{
    // 3601 is clamped to MaxAutoRefreshSeconds, which the checks below put at 3600. The due time
    // is computed from the clamped value.
    browser.SetAutoRefreshSeconds(3601);
    EXPECT_EQ(browser.Settings().autoRefreshSeconds, MaxAutoRefreshSeconds);
    EXPECT_EQ(browser.NextAutoRefresh(), started + seconds(3600));
    browser.Stop();
    // Saved() also checks that the file reads back without an invalid entry.
    EXPECT_EQ(harness.Saved()->autoRefreshSeconds, 3600u);
}

} // namespace
