// The main window's frame, shortcuts and the order in which it applies the panes' requests.
#include "ImGuiItems.h"
#include "MainWindowHarness.h"
#include "ui/FrameActions.h"

#include <gtest/gtest.h>

namespace
{

using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;
using QvlTest::CMainWindowHarness;

constexpr SServerAddress First{0x51A9C801u, 27960}; // 81.169.200.1
constexpr SServerAddress Second{0x51A9C802u, 27960};

TEST(MainWindowShortcuts, F5RefreshesAndCtrlQQuits)
{
    CMainWindowHarness harness;
    harness.Frame();
    const std::size_t refreshes = harness.browser.engine->refreshes.size();
    harness.PressKey(ImGuiKey_F5);
    EXPECT_EQ(harness.browser.engine->refreshes.size(), refreshes + 1);
    EXPECT_EQ(harness.runtime.quitRequests, 0);
    harness.PressKey(ImGuiMod_Ctrl | ImGuiKey_Q);
    EXPECT_EQ(harness.runtime.quitRequests, 1);
}

TEST(MainWindowShortcuts, CtrlNOpensTheAddServerDialogInTheSameFrame)
{
    CMainWindowHarness harness;
    harness.imgui.Key(ImGuiMod_Ctrl | ImGuiKey_N, true);
    harness.Frame();
    EXPECT_NE(QvlTest::OpenPopupWindow("Add server###add-server"), nullptr);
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
    harness.imgui.Frames(2, frameWithPopup);
    const std::size_t refreshes = harness.browser.engine->refreshes.size();
    for (const ImGuiKeyChord chord : {ImGuiKeyChord(ImGuiKey_F5), ImGuiMod_Ctrl | ImGuiKey_N})
        harness.imgui.PressKey(chord, frameWithPopup);
    EXPECT_EQ(harness.browser.engine->refreshes.size(), refreshes);
    harness.imgui.PressKey(ImGuiMod_Ctrl | ImGuiKey_Q, frameWithPopup);
    EXPECT_EQ(harness.runtime.quitRequests, 1);
}

TEST(MainWindowActions, AreAppliedInTheirFixedOrder)
{
    CMainWindowHarness harness;
    harness.Answer({{First, "one"}});
    harness.Frame();
    // Select a game, then act on a server: the server is looked up in the game selected in the same frame,
    // and the refresh after the game switch refreshes the new game.
    Qvl::Ui::SFrameActions actions;
    actions.selectGame = EGame::Quake3;
    actions.refresh = true;
    actions.serverAction = {Qvl::Ui::EServerAction::ToggleFavourite, Qvl::Query::ServerKey(First), {}};
    harness.window.ApplyActions(harness.Browser(), actions);
    EXPECT_EQ(harness.Browser().CurrentGame(), EGame::Quake3);
    EXPECT_EQ(harness.browser.engine->refreshes.back().game, EGame::Quake3);
    // The server belongs to the first game's list, so the favourite request found nothing to act on.
    EXPECT_FALSE(harness.Browser().IsFavourite(First));
}

TEST(MainWindowActions, ARequestForAServerThatLeftTheListDoesNothing)
{
    CMainWindowHarness harness;
    harness.Answer({{First, "one"}});
    Qvl::Ui::SFrameActions actions;
    actions.serverAction = {Qvl::Ui::EServerAction::ToggleFavourite, Qvl::Query::ServerKey(Second), {}};
    harness.window.ApplyActions(harness.Browser(), actions);
    EXPECT_FALSE(harness.Browser().IsFavourite(Second));
    EXPECT_TRUE(harness.window.StatusMessage().empty());
}

} // namespace
