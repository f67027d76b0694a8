// The main window's frame, shortcuts and the order in which it applies the panes' requests.
#include "ImGuiItems.h"
#include "MainWindowHarness.h"
#include "ViewProbe.h"
#include "ui/FrameActions.h"
#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Qvl::Browser::CBrowser;
using Qvl::Config::ESortColumn;
using Qvl::Config::SSortOrder;
using Qvl::Query::EGame;
using Qvl::Query::ServerKey;
using Qvl::Query::SServerAddress;
using Qvl::Ui::EServerAction;
using Qvl::Ui::SFrameActions;
using QvlTest::CMainWindowHarness;
using QvlTest::SFakeAnswer;

// Both addresses use the same port and differ only in the address; First is the server the fake
// answers report in most tests below, and Second is the one left out when a test needs a key that
// is not in the list.
constexpr SServerAddress First{0x51A9C801u, 27960}; // 81.169.200.1
constexpr SServerAddress Second{0x51A9C802u, 27960};
// The part after ### is the Dear ImGui ID, so the popups are found by that ID whatever their
// visible title; these strings must match the labels the dialogs use.
constexpr const char* AddServerPopup = "Add server###add-server";
constexpr const char* PasswordPopup = "Server password###password";

// A failed join puts its reason on the status line.
void SetStatusMessage(CMainWindowHarness& harness)
{
    // No install is added, so the join cannot start, and ApplyActions writes the reason at once.
    // The ASSERT in a void helper ends only this helper, not the calling test.
    harness.Answer({{First, "one"}});
    SFrameActions join;
    // The three parts are the action, the server's key and the launcher id; an empty launcher id
    // means no launcher was chosen.
    join.serverAction = {EServerAction::Join, ServerKey(First), {}};
    harness.window.ApplyActions(harness.Browser(), join);
    ASSERT_FALSE(harness.window.StatusMessage().empty());
}

TEST(MainWindowShortcuts, F5RefreshesAndCtrlQQuits)
{
    CMainWindowHarness harness;
    // A first frame is drawn before counting, so only the refresh that F5 starts is measured.
    harness.Frame();
    const std::size_t refreshes = harness.browser.engine->refreshes.size();
    harness.PressKey(ImGuiKey_F5);
    EXPECT_EQ(harness.browser.engine->refreshes.size(), refreshes + 1);
    // Checked before Ctrl+Q, so the single quit request below comes from that shortcut and not
    // from F5.
    EXPECT_EQ(harness.runtime.quitRequests, 0);
    harness.PressKey(ImGuiMod_Ctrl | ImGuiKey_Q);
    EXPECT_EQ(harness.runtime.quitRequests, 1);
}

TEST(MainWindowShortcuts, CtrlNOpensTheAddServerDialogInTheSameFrame)
{
    CMainWindowHarness harness;
    // The key goes down before the frame is drawn, so the dialog must open during that very frame.
    harness.imgui.Key(ImGuiMod_Ctrl | ImGuiKey_N, true);
    harness.Frame();
    EXPECT_NE(QvlTest::OpenPopupWindow(AddServerPopup), nullptr);
    // The key is released and one more frame is drawn, so the harness does not end with the chord
    // still held.
    harness.imgui.Key(ImGuiMod_Ctrl | ImGuiKey_N, false);
    harness.Frame();
}

TEST(MainWindowShortcuts, RefreshAndAddServerWaitWhileAPopupIsOpenButQuitDoesNot)
{
    CMainWindowHarness harness;
    bool popupOpen = false;
    // A popup of some pane, open over the main window.
    const auto frameWithPopup = [&]
    {
        ImGui::Begin("Quorvel", nullptr, ImGuiWindowFlags_MenuBar);
        // OpenPopup is called only in the first frame; later frames just keep drawing the popup
        // that is already open.
        if (!popupOpen)
        {
            ImGui::OpenPopup("##menu");
            popupOpen = true;
        }
        if (ImGui::BeginPopup("##menu"))
        {
            ImGui::TextUnformatted("open");
            ImGui::EndPopup();
        }
        harness.window.Draw(harness.Browser());
        ImGui::End();
    };
    // After two frames the pane's popup is open and on top when the shortcuts arrive.
    harness.imgui.Frames(2, frameWithPopup);
    // Kept so a later check can show that Ctrl+N neither replaced nor covered this popup.
    ImGuiWindow* const menu = QvlTest::TopPopup();
    ASSERT_NE(menu, nullptr);
    const std::size_t refreshes = harness.browser.engine->refreshes.size();
    harness.imgui.PressKey(ImGuiKey_F5, frameWithPopup);
    // F5 started no refresh while the popup was open.
    EXPECT_EQ(harness.browser.engine->refreshes.size(), refreshes);
    harness.imgui.PressKey(ImGuiMod_Ctrl | ImGuiKey_N, frameWithPopup);
    EXPECT_EQ(QvlTest::OpenPopupWindow(AddServerPopup), nullptr);
    EXPECT_EQ(QvlTest::TopPopup(), menu);
    harness.imgui.PressKey(ImGuiMod_Ctrl | ImGuiKey_Q, frameWithPopup);
    // Quitting is not held back by the popup: the count goes from 0 to 1.
    EXPECT_EQ(harness.runtime.quitRequests, 1);
}

TEST(MainWindowActions, AreAppliedInTheirFixedOrder)
{
    CMainWindowHarness harness;
    CBrowser& model = harness.Browser();
    // The same address answers in three games, each refreshed before, so that only the refresh request
    // refreshes, and a request on the server shows in which game's list it was looked up.
    for (const EGame game : {EGame::Quake3, EGame::Et, EGame::Kingpin})
    {
        model.SelectGame(game);
        harness.Answer({{First, "one"}});
    }
    // Et is made current so that selecting Quake III below is a real switch.
    model.SelectGame(EGame::Et);
    // Counted after the three answers, so only refreshes started by ApplyActions add to it.
    const std::size_t refreshes = harness.browser.engine->refreshes.size();

    // Switch to Quake III, hide it (which switches to the first listed game), show it again; then the
    // game's filter, order, a refresh and a favourite, and quitting last. Filter and order, the period and
    // the refresh, and the three dialogs' openings touch nothing of each other: their order cannot show.
    SFrameActions actions;
    // The fields are set in this order, but ApplyActions applies them in its own order. Had
    // showing come before hiding, Quake III would end unlisted; had selecting come last, Quake III
    // would be current instead of Kingpin.
    actions.selectGame = EGame::Quake3;
    actions.hideGame = EGame::Quake3;
    actions.showGame = EGame::Quake3;
    Qvl::Config::SServerFilter filter;
    filter.search = "one";
    actions.filter = filter;
    actions.sort = SSortOrder{ESortColumn::Map, true};
    actions.autoRefreshSeconds = 30;
    actions.refresh = true;
    // Every game's list holds First, so the game whose favourites receive it shows which game was
    // current when the request ran.
    actions.serverAction = {EServerAction::ToggleFavourite, ServerKey(First), {}};
    actions.quit = true;

    // Snapshot of the state inside the quit callback. Its defaults (Et, 0, no favourites) differ
    // from the expected values, so a callback that never ran fails the checks.
    struct SAtQuit
    {
        EGame game = EGame::Et;
        std::size_t refreshes = 0;
        std::vector<SServerAddress> favourites;
    } atQuit;
    harness.runtime.onQuit = [&]
    {
        // The favourites vector is copied at the moment of quitting, so changes made after the
        // quit cannot show in it.
        atQuit = {model.CurrentGame(), harness.browser.engine->refreshes.size(),
                  model.Settings().Game(EGame::Kingpin).favourites};
    };
    harness.window.ApplyActions(model, actions);

    // Selected before hidden, hidden before shown.
    EXPECT_EQ(model.CurrentGame(), EGame::Kingpin);
    // Quake III is listed again, because showing came after hiding.
    EXPECT_TRUE(model.Settings().Game(EGame::Quake3).listed);
    // Filter and order went to the game current after the switches.
    const auto& settings = model.Settings();
    EXPECT_EQ(settings.Game(EGame::Kingpin).filter.search, "one");
    EXPECT_EQ(settings.Game(EGame::Kingpin).sort, (SSortOrder{ESortColumn::Map, true}));
    for (const EGame other : {EGame::Quake3, EGame::Et})
    {
        // The other games keep default filter and order; the streamed number names the failing
        // game.
        EXPECT_EQ(settings.Game(other).filter, Qvl::Config::SServerFilter{}) << static_cast<int>(other);
        EXPECT_EQ(settings.Game(other).sort, SSortOrder{}) << static_cast<int>(other);
    }
    // The period is compared as unsigned, matching the setting's type.
    EXPECT_EQ(settings.autoRefreshSeconds, 30u);
    // One refresh, of that game, started before the server became a favourite.
    ASSERT_EQ(harness.browser.engine->refreshes.size(), refreshes + 1);
    EXPECT_EQ(harness.browser.engine->refreshes.back().game, EGame::Kingpin);
    EXPECT_TRUE(harness.browser.engine->refreshes.back().known.empty());
    // The server was looked up in that game's list.
    EXPECT_EQ(settings.Game(EGame::Kingpin).favourites, std::vector<SServerAddress>{First});
    EXPECT_TRUE(settings.Game(EGame::Quake3).favourites.empty());
    EXPECT_TRUE(settings.Game(EGame::Et).favourites.empty());
    // Quitting came after all of it.
    ASSERT_EQ(harness.runtime.quitRequests, 1);
    // Everything the callback saw already matches the final state, so the quit was applied last.
    EXPECT_EQ(atQuit.game, EGame::Kingpin);
    EXPECT_EQ(atQuit.refreshes, refreshes + 1);
    EXPECT_EQ(atQuit.favourites, std::vector<SServerAddress>{First});
}

TEST(MainWindowActions, ARequestForAServerThatLeftTheListDoesNothing)
{
    CMainWindowHarness harness;
    // Only First answers; Second's key is in no list.
    harness.Answer({{First, "one"}});
    SFrameActions actions;
    actions.serverAction = {EServerAction::ToggleFavourite, ServerKey(Second), {}};
    harness.window.ApplyActions(harness.Browser(), actions);
    EXPECT_FALSE(harness.Browser().IsFavourite(Second));
    // A request for a missing server is dropped quietly: no favourite and no status message.
    EXPECT_TRUE(harness.window.StatusMessage().empty());
}

// One game-list change and its expected outcome. hiddenBefore is unlisted before the status
// message is set, currentAfter is the game expected to be current afterwards, and messageCleared
// says whether the status line must end up empty.
struct SListingCase
{
    const char* name;
    std::vector<EGame> hiddenBefore;
    std::optional<EGame> selectGame;
    std::optional<EGame> hideGame;
    std::optional<EGame> showGame;
    EGame currentAfter;
    bool messageCleared;

    // Lets gtest print the case's name in failure output instead of the struct's bytes.
    friend void PrintTo(const SListingCase& test, std::ostream* out) { *out << test.name; }
};

class MainWindowGameSwitch : public ::testing::TestWithParam<SListingCase>
{
};

TEST_P(MainWindowGameSwitch, ClearsTheStatusMessageOnlyWhenTheCurrentGameIsChosen)
{
    const SListingCase& test = GetParam();
    CMainWindowHarness harness;
    // The harness starts on Kingpin, and every case's currentAfter is relative to that.
    ASSERT_EQ(harness.Browser().CurrentGame(), EGame::Kingpin);
    // These games are hidden before the message exists, so hiding them cannot be what clears it.
    for (const EGame game : test.hiddenBefore)
        harness.Browser().SetListed(game, false);
    SetStatusMessage(harness);
    const std::string message = harness.window.StatusMessage();

    SFrameActions actions;
    actions.selectGame = test.selectGame;
    actions.hideGame = test.hideGame;
    actions.showGame = test.showGame;
    harness.window.ApplyActions(harness.Browser(), actions);
    EXPECT_EQ(harness.Browser().CurrentGame(), test.currentAfter);
    // A cleared message is empty; otherwise it must be exactly the one set by the failed join.
    EXPECT_EQ(harness.window.StatusMessage(), test.messageCleared ? std::string() : message);
}

// Selecting any game clears the message, even the current one again. Hiding Kingpin moves to
// Quake2 and clears it. Hiding or showing another game keeps both. With the other four hidden,
// hiding Kingpin leaves it current, so the message stays. The name lambda turns each case's name
// into the gtest parameter name, which must be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowGameSwitch,
    ::testing::Values(
        SListingCase{"SelectingAnotherGame", {}, EGame::Quake3, {}, {}, EGame::Quake3, true},
        SListingCase{"SelectingTheCurrentGameAgain", {}, EGame::Kingpin, {}, {}, EGame::Kingpin, true},
        SListingCase{"HidingTheCurrentGame", {}, {}, EGame::Kingpin, {}, EGame::Quake2, true},
        SListingCase{"HidingAnotherGame", {}, {}, EGame::Et, {}, EGame::Kingpin, false},
        SListingCase{"ShowingAHiddenGame", {EGame::Et}, {}, {}, EGame::Et, EGame::Kingpin, false},
        SListingCase{"HidingTheOnlyListedGame",
                     {EGame::Quake2, EGame::Rtcw, EGame::Et, EGame::Quake3},
                     {},
                     EGame::Kingpin,
                     {},
                     EGame::Kingpin,
                     false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MainWindowSetGameListed, ClearsTheMessageOnlyWhenTheCurrentGameChanges)
{
    CMainWindowHarness harness;
    SetStatusMessage(harness);
    const std::string message = harness.window.StatusMessage();
    // Hiding and showing Rtcw never changes the current game, so the message survives both.
    harness.window.SetGameListed(harness.Browser(), EGame::Rtcw, false);
    harness.window.SetGameListed(harness.Browser(), EGame::Rtcw, true);
    EXPECT_EQ(harness.window.StatusMessage(), message);
    // Hiding the current game moves to Quake2 and clears the message.
    harness.window.SetGameListed(harness.Browser(), EGame::Kingpin, false);
    EXPECT_EQ(harness.Browser().CurrentGame(), EGame::Quake2);
    EXPECT_TRUE(harness.window.StatusMessage().empty());
}

// launcherId is empty when no launcher is chosen. Otherwise "install:N" names an install by the
// order it was added: in the cases, install:2 is the second install added, and install:7 matches
// none of them.
struct SPasswordJoinCase
{
    const char* name;
    std::vector<const char*> commands; // one command install each
    const char* launcherId;
    const char* status; // empty: the password prompt opens instead

    friend void PrintTo(const SPasswordJoinCase& test, std::ostream* out) { *out << test.name; }
};

class MainWindowPasswordJoin : public ::testing::TestWithParam<SPasswordJoinCase>
{
};

TEST_P(MainWindowPasswordJoin, AsksForThePasswordOnlyWhenTheGameCanStart)
{
    const SPasswordJoinCase& test = GetParam();
    CMainWindowHarness harness;
    // The password flag makes the join go to the password prompt once the game can start.
    SFakeAnswer locked{First, "locked"};
    locked.password = true;
    harness.Answer({locked});
    for (const char* command : test.commands)
        harness.Browser().AddInstall(EGame::Kingpin, true, command);
    // Two frames are drawn so the window is laid out before the join request arrives.
    harness.Frames(2);

    SFrameActions actions;
    actions.serverAction = {EServerAction::Join, ServerKey(First), test.launcherId};
    harness.window.ApplyActions(harness.Browser(), actions);
    // The reason is there at once, before any frame.
    EXPECT_EQ(harness.window.StatusMessage(), test.status);
    harness.Frames(2);
    // The prompt is open exactly in the cases with no status reason, and never together with one.
    EXPECT_EQ(QvlTest::OpenPopupWindow(PasswordPopup) != nullptr, std::string_view(test.status).empty());
    // No case spawns a process: the usable ones wait for the password.
    EXPECT_TRUE(harness.browser.processes->spawned.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowPasswordJoin,
    ::testing::Values(
        SPasswordJoinCase{"NoWayToStart",
                          {},
                          "",
                          "Cannot start Kingpin: Life of Crime: no way to start the game was found"},
        SPasswordJoinCase{"ChosenInstallWithoutCommand",
                          {"kingpin", ""},
                          "install:2",
                          "Cannot start Kingpin: Life of Crime: the command is empty"},
        SPasswordJoinCase{"ChosenLauncherGone",
                          {"kingpin"},
                          "install:7",
                          "Cannot start Kingpin: Life of Crime: the chosen launcher is no longer there"},
        SPasswordJoinCase{"UsablePlan", {"kingpin"}, "", ""},
        SPasswordJoinCase{"ChosenUsableInstall", {"", "kingpin"}, "install:2", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// failed is how many masters report failure before the refresh ends; warning is the expected
// status line text.
struct SMastersCase
{
    const char* name;
    int failed;
    const char* warning; // empty: no warning at all

    friend void PrintTo(const SMastersCase& test, std::ostream* out) { *out << test.name; }
};

class MainWindowStatusLine : public ::testing::TestWithParam<SMastersCase>
{
};

TEST_P(MainWindowStatusLine, CountsTheMastersThatDidNotAnswer)
{
    const SMastersCase& test = GetParam();
    CMainWindowHarness harness;
    CBrowser& model = harness.Browser();
    model.SelectGame(EGame::Quake3);
    // The false second argument leaves the refresh running, so master failures can still be posted
    // for it.
    harness.Answer({{First, "one"}, {Second, "two"}}, false);
    // Each posted event carries this generation, so it counts toward this refresh.
    const std::uint32_t generation = harness.browser.engine->refreshes.back().generation;
    for (int master = 0; master < test.failed; ++master)
        harness.browser.engine->Post(Qvl::Net::SMasterFailed{EGame::Quake3, "master" + std::to_string(master),
                                                             "timed out", generation});
    // The done event is posted after the failures, so they all belong to the finished refresh.
    harness.browser.engine->Post(Qvl::Net::SRefreshDone{EGame::Quake3, generation});
    // Update consumes the posted events; the model holds nothing from them before this call.
    model.Update();
    ASSERT_EQ(model.GameStatus(EGame::Quake3).mastersFailed, static_cast<std::uint32_t>(test.failed));
    harness.Frames(2);

    const std::string text = QvlTest::CaptureText(harness);
    // The fake answers leave players at zero, so both servers answered and the total is 0.
    EXPECT_NE(text.find("2 of 2 servers answered · 0 players"), std::string::npos) << text;
    if (std::string_view(test.warning).empty())
    {
        EXPECT_EQ(text.find("did not answer"), std::string::npos) << text;
        return;
    }
    // The warning icon, a space, then the count text.
    EXPECT_NE(text.find(std::string(QVL_ICON_WARNING " ") + test.warning), std::string::npos) << text;
    // The other grammatical number must not appear: with one failure "masters did" is absent, and
    // with two "master did" is absent.
    EXPECT_EQ(text.find(test.failed == 1 ? "masters did" : "master did"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowStatusLine,
                         ::testing::Values(SMastersCase{"AllAnswered", 0, ""},
                                           SMastersCase{"OneMaster", 1, "1 master did not answer"},
                                           SMastersCase{"TwoMasters", 2, "2 masters did not answer"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MainWindowStatusLineText, SaysWhenTheGameWasNotRefreshedAndShowsTheMessage)
{
    CMainWindowHarness harness;
    // A fresh harness has never refreshed Kingpin, so the status line starts with the
    // not-refreshed text.
    ASSERT_FALSE(harness.Browser().GameStatus(EGame::Kingpin).refreshed);
    std::string text = QvlTest::CaptureText(harness);
    EXPECT_NE(text.find("Not refreshed yet"), std::string::npos) << text;

    SetStatusMessage(harness);
    text = QvlTest::CaptureText(harness);
    // The status message takes that text's place on the line.
    EXPECT_EQ(text.find("Not refreshed yet"), std::string::npos) << text;
    EXPECT_NE(text.find(harness.window.StatusMessage()), std::string::npos) << text;
}

} // namespace
