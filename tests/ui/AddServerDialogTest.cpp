// The add-server prompt, opened with Ctrl+N in the main window as the user opens it.
#include "ui/AddServerDialog.h"

#include "ImGuiItems.h"
#include "MainWindowHarness.h"
#include "browser/BrowserTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace
{

using Qvl::Query::SServerAddress;
using QvlTest::CMainWindowHarness;

// Only the part from ### onwards makes the window's ID, so the title may change while lookups by
// this full name still find the popup.
constexpr const char* Name = "Add server###add-server";

// Ctrl+N, then the text typed into the field the dialog puts the cursor in.
void TypeAddress(CMainWindowHarness& harness, const char* text)
{
    // Ctrl+N opens the prompt, and two frames pass before typing so the popup is open and its
    // field can take the keys. The last Frame lets the dialog read the typed text.
    harness.PressKey(ImGuiMod_Ctrl | ImGuiKey_N);
    harness.Frames(2);
    harness.imgui.Type(text);
    harness.Frame();
}

// True only when the browser has saved settings and the current game's favourites in them hold the
// address. No save at all counts as not saved.
bool IsSavedFavourite(CMainWindowHarness& harness, const SServerAddress& address)
{
    const auto saved = harness.browser.Saved();
    if (!saved)
        return false;
    const auto& favourites = saved->Game(harness.Browser().CurrentGame()).favourites;
    return std::find(favourites.begin(), favourites.end(), address) != favourites.end();
}

TEST(AddServerDialog, EnterAddsTheTrimmedAddressAndSavesTheFavouriteAtOnce)
{
    CMainWindowHarness harness;
    // The typed text below has spaces on both sides, so this address only matches if the dialog
    // trims before parsing.
    const SServerAddress address{0x51A9C801u, 27960}; // 81.169.200.1
    TypeAddress(harness, "  81.169.200.1:27960  ");
    harness.PressKey(ImGuiKey_Enter);

    // A null window means Enter closed the popup.
    EXPECT_EQ(QvlTest::OpenPopupWindow(Name), nullptr);
    EXPECT_TRUE(IsSavedFavourite(harness, address));
    // The new favourite also becomes the current game's selected server, compared by its
    // ServerKey.
    EXPECT_EQ(harness.window.SelectedServer(harness.Browser().CurrentGame()), Qvl::Query::ServerKey(address));
    EXPECT_EQ(harness.window.StatusMessage(), "Added 81.169.200.1:27960 to the favourites");
}

TEST(AddServerDialog, AnAddressWithoutAPortIsRefusedAndTheDialogStays)
{
    // The dialog is drawn alone here, without the main window, so the address that Draw returns
    // can be caught directly. Draw returns one only on the frame it accepts an address.
    QvlTest::CBrowserHarness browser;
    QvlTest::CImGuiHarness imgui;
    browser.Make();
    Qvl::Ui::CAddServerDialog dialog;
    std::optional<SServerAddress> added;
    const auto draw = QvlTest::InWindow(
        [&]
        {
            if (const auto address = dialog.Draw(*browser.browser))
                added = address;
        });
    dialog.Open();
    imgui.Frames(2, draw);
    imgui.Type("1.2.3.4");
    // A dotted address with no port fails the a.b.c.d:port form, so Enter keeps the popup open and
    // sets the error.
    imgui.PressKey(ImGuiKey_Enter, draw);

    ImGuiWindow* window = QvlTest::OpenPopupWindow(Name);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.Error(), "Not an address: use a.b.c.d:port");
    EXPECT_FALSE(added);
    EXPECT_FALSE(browser.Saved());
    // The cursor goes back into the field, with the text kept for correcting.
    imgui.Frames(2, draw);
    EXPECT_EQ(GImGui->ActiveId, window->GetID("##address"));
    imgui.PressKey(ImGuiKey_End, draw);
    imgui.Type(":27960");
    imgui.PressKey(ImGuiKey_Enter, draw);
    EXPECT_EQ(QvlTest::OpenPopupWindow(Name), nullptr);
    // The same Enter that closes the popup hands back the parsed address.
    EXPECT_EQ(added, (SServerAddress{0x01020304u, 27960}));
}

TEST(AddServerDialog, EscapeCancels)
{
    CMainWindowHarness harness;
    TypeAddress(harness, "81.169.200.1:27960");
    harness.PressKey(ImGuiKey_Escape);
    EXPECT_EQ(QvlTest::OpenPopupWindow(Name), nullptr);
    // Escape closes the popup without adding anything: nothing is saved and no status message is
    // set.
    EXPECT_FALSE(IsSavedFavourite(harness, SServerAddress{0x51A9C801u, 27960}));
    EXPECT_TRUE(harness.window.StatusMessage().empty());
}

} // namespace
