// The server password prompt: joining with the typed password, a refused password, cancelling, and the
// secret wiped from every buffer once the dialog is done with it.
#include "ui/PasswordDialog.h"

#include "ImGuiItems.h"
#include "browser/BrowserTestSupport.h"
#include "launch/LaunchTestSupport.h"
#include "launch/Plans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace
{

using QvlTest::OpenPopupWindow;

constexpr Qvl::Query::SServerAddress Server{0x51A9C801u, 27960}; // 81.169.200.1
constexpr std::string_view Name = "Server password###password";

// Whether Dear ImGui's copies of the field that held the password still hold it.
bool Holds(std::string_view bytes, std::string_view secret)
{
    return bytes.find(secret) != std::string_view::npos;
}
bool ImGuiHolds(std::string_view secret)
{
    const ImGuiContext& context = *GImGui;
    const ImVector<char>& edit = context.InputTextState.TextA;
    const ImVector<char>& revert = context.InputTextState.TextToRevertTo;
    const ImVector<char>& deactivated = context.InputTextDeactivatedState.TextA;
    return Holds({edit.Data, static_cast<std::size_t>(edit.Capacity)}, secret) ||
           Holds({revert.Data, static_cast<std::size_t>(revert.Capacity)}, secret) ||
           Holds({deactivated.Data, static_cast<std::size_t>(deactivated.Capacity)}, secret);
}

class PasswordDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Qvl::Browser::CBrowser& model = browser.Make();
        // A usable way to start the game, so that the join reaches the password check.
        model.AddInstall(model.CurrentGame(), true, "quake3");
        dialog.Open(Qvl::Query::ServerKey(Server), "Fragfest", "");
        // The first frame opens the dialog, the second puts the cursor into the field.
        imgui.Frames(2, draw);
    }

    ImGuiWindow* Window() const { return OpenPopupWindow(Name); }
    const auto& Spawned() const { return browser.processes->spawned; }

    QvlTest::CBrowserHarness browser;
    QvlTest::CImGuiHarness imgui;
    Qvl::Ui::CPasswordDialog dialog;
    std::string status;
    const std::function<void()> draw = QvlTest::InWindow([this] { dialog.Draw(*browser.browser, status); });
};

TEST_F(PasswordDialogTest, JoinIsDisabledWhileThePasswordIsEmpty)
{
    imgui.PressKey(ImGuiKey_Enter, draw);
    ImGuiWindow* window = Window();
    ASSERT_NE(window, nullptr);
    const ImGuiID join = window->GetID("Join");
    imgui.MoveMouse(QvlTest::ItemRect(imgui, window, join, draw).GetCenter());
    imgui.Frame(draw);
    ASSERT_EQ(GImGui->HoveredId, join);
    EXPECT_TRUE(GImGui->HoveredIdIsDisabled);
    imgui.MouseButton(ImGuiMouseButton_Left, true);
    imgui.Frame(draw);
    imgui.MouseButton(ImGuiMouseButton_Left, false);
    imgui.Frame(draw);
    EXPECT_NE(Window(), nullptr);
    EXPECT_TRUE(Spawned().empty());
    EXPECT_TRUE(status.empty());

    // The click took the cursor out of the field; typing there enables the button.
    QvlTest::Activate(window->GetID("##password"));
    imgui.Frame(draw);
    imgui.Type("x");
    imgui.Frames(2, draw);
    ASSERT_EQ(GImGui->HoveredId, join);
    EXPECT_FALSE(GImGui->HoveredIdIsDisabled);
}

TEST_F(PasswordDialogTest, EnterJoinsWithThePasswordAndWipesIt)
{
    imgui.Type("hunter2");
    imgui.Frame(draw);
    const char* buffer = dialog.Password().data();
    const std::size_t room = dialog.Password().capacity();
    imgui.PressKey(ImGuiKey_Enter, draw);

    ASSERT_EQ(Spawned().size(), 1u);
    EXPECT_NE(std::find(Spawned()[0].begin(), Spawned()[0].end(), "hunter2"), Spawned()[0].end());
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(status.rfind("Starting ", 0), 0u) << status;
    // Wiped, not only emptied: every byte of the buffer it had, and Dear ImGui's copies.
    EXPECT_TRUE(dialog.Password().empty());
    ASSERT_EQ(dialog.Password().data(), buffer);
    EXPECT_TRUE(std::all_of(buffer, buffer + room, [](char byte) { return byte == '\0'; }));
    EXPECT_FALSE(ImGuiHolds("hunter2"));
}

TEST_F(PasswordDialogTest, ARefusedPasswordKeepsTheDialogOpenWithItsError)
{
    imgui.Type("my secret");
    imgui.PressKey(ImGuiKey_Enter, draw);
    // Focusing an item takes effect over the next frames.
    imgui.Frames(2, draw);

    ImGuiWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Spawned().empty());
    EXPECT_EQ(dialog.Error(), Qvl::Launch::LaunchErrorText(Qvl::Launch::ELaunchError::PasswordRejected));
    EXPECT_TRUE(status.empty());
    // The cursor is back in the field, for the user to correct the password.
    EXPECT_EQ(GImGui->ActiveId, window->GetID("##password"));
}

TEST_F(PasswordDialogTest, APasswordLongerThanTheBufferIsKeptWhole)
{
    // Past the room reserved at opening the text moves to a bigger buffer; the games refuse it, but the
    // field shows what was typed.
    const std::string typed(300, 'x');
    imgui.Type(typed.c_str());
    imgui.PressKey(ImGuiKey_Enter, draw);
    EXPECT_EQ(dialog.Password(), typed);
    EXPECT_EQ(dialog.Error(), Qvl::Launch::LaunchErrorText(Qvl::Launch::ELaunchError::PasswordRejected));
    EXPECT_TRUE(Spawned().empty());
}

TEST_F(PasswordDialogTest, CancellingClosesTheDialogAndWipesThePassword)
{
    const std::function<void(QvlTest::CImGuiHarness&, ImGuiWindow*)> ways[] = {
        [this](QvlTest::CImGuiHarness& harness, ImGuiWindow*) { harness.PressKey(ImGuiKey_Escape, draw); },
        [this](QvlTest::CImGuiHarness& harness, ImGuiWindow* window)
        {
            QvlTest::Activate(window->GetID("Cancel"));
            harness.Frame(draw);
        },
    };
    for (const auto& cancel : ways)
    {
        dialog.Open(Qvl::Query::ServerKey(Server), "Fragfest", "");
        imgui.Frames(2, draw);
        imgui.Type("swordfish");
        imgui.Frame(draw);
        ASSERT_EQ(dialog.Password(), "swordfish");
        ImGuiWindow* window = Window();
        ASSERT_NE(window, nullptr);
        cancel(imgui, window);

        EXPECT_EQ(Window(), nullptr);
        EXPECT_TRUE(dialog.Password().empty());
        EXPECT_FALSE(ImGuiHolds("swordfish"));
        EXPECT_TRUE(Spawned().empty());
        EXPECT_TRUE(status.empty());
    }
}

TEST(PasswordDialogGoing, WipesATypedPasswordWhenTheWindowClosesWithThePromptOpen)
{
    QvlTest::CBrowserHarness browser;
    browser.Make();
    QvlTest::CImGuiHarness imgui;
    std::string status;
    std::optional<Qvl::Ui::CPasswordDialog> dialog;
    const std::function<void()> draw = QvlTest::InWindow([&] { dialog->Draw(*browser.browser, status); });
    // The watch follows the blocks allocated while it lives: the dialog's among them.
    const QvlTest::CFreedSecretWatch watch("correct horse");
    dialog.emplace();
    dialog->Open(Qvl::Query::ServerKey(Server), "Fragfest", "");
    imgui.Frames(2, draw);
    imgui.Type("correct horse");
    imgui.Frame(draw);
    ASSERT_EQ(dialog->Password(), "correct horse");
    ASSERT_TRUE(ImGuiHolds("correct horse"));

    // Quitting with the prompt open: the views go first, then Dear ImGui's context.
    dialog.reset();
    EXPECT_EQ(watch.FreedHolding(), 0);
    EXPECT_GT(watch.FreedWatched(), 0);
    EXPECT_FALSE(watch.Overflowed());
    EXPECT_FALSE(ImGuiHolds("correct horse"));
}

} // namespace
