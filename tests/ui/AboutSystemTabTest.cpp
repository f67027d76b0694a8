// The About window's System tab in the main window, headless: "Open logs folder" hands the log directory's
// file URI to the desktop (the harness's stand-in, so nothing opens), and a refusal shows in the error colour
// and in the log.
#include "ImGuiItems.h"
#include "MainWindowHarness.h"
#include "ViewProbe.h"
#include "launch/LaunchTestSupport.h"
#include "ui/Theme.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using QvlTest::CMainWindowHarness;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr const char* OpenLogsFolder = "Open logs folder";

// Opens the About window as its menu item does and clicks its System tab; the tab's page.
ImGuiWindow* ShowSystemTab(CMainWindowHarness& harness)
{
    Qvl::Ui::SFrameActions actions;
    actions.about = true;
    harness.window.ApplyActions(harness.Browser(), actions);
    harness.Frames(2);
    ImGuiWindow* about = QvlTest::TopPopup();
    EXPECT_NE(about, nullptr) << "the About window did not open";
    if (about == nullptr)
        return nullptr;
    // A tab's id hangs under its tab bar's.
    const ImGuiID tab = ImHashStr("System", 0, ImHashStr("##tabs", 0, about->ID));
    const auto at = QvlTest::FindItem(harness, about, tab);
    EXPECT_TRUE(at) << "no System tab";
    if (!at)
        return nullptr;
    harness.Click(*at);
    harness.Frames(2);
    return QvlTest::FindWindow("##page");
}

// Clicks "Open logs folder" on the page; false when the page has no such button to click.
bool ClickOpenLogsFolder(CMainWindowHarness& harness, ImGuiWindow* page)
{
    const auto at = QvlTest::FindItem(harness, page, QvlTest::ItemId(page, OpenLogsFolder));
    if (!at)
        return false;
    harness.Click(*at);
    harness.Frame();
    return true;
}

// How many vertices the page drew in the colour in its last frame.
int VerticesInColour(const ImGuiWindow* page, Qvl::Ui::EPaletteColour colour)
{
    const ImU32 wanted = ImGui::ColorConvertFloat4ToU32(Qvl::Ui::PaletteColour(colour));
    int count = 0;
    for (const ImDrawVert& vertex : page->DrawList->VtxBuffer)
        count += vertex.col == wanted ? 1 : 0;
    return count;
}

TEST(AboutSystemTab, OpenLogsFolderHandsTheFolderAsAFileUriToTheDesktop)
{
    const struct
    {
        const char* logDirectory;
        const char* uri;
    } cases[] = {
        {"/logs", "file:///logs"},
        {"/home/Zoë/.local/state/quorvel/my logs", "file:///home/Zo%C3%AB/.local/state/quorvel/my%20logs"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.logDirectory);
        CMainWindowHarness harness;
        harness.window.Initialize(nullptr, 288, Qvl::Ui::SAppInfo{"1.1.0", "/config", test.logDirectory});
        ImGuiWindow* page = ShowSystemTab(harness);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(ClickOpenLogsFolder(harness, page));
        EXPECT_THAT(harness.desktop.openedUrls, ElementsAre(test.uri));
        // Opened: no label beside the buttons.
        EXPECT_THAT(QvlTest::CaptureText(harness), Not(HasSubstr("Cannot open the logs folder")));
    }
}

TEST(AboutSystemTab, ALogsFolderTheDesktopCannotOpenShowsTheErrorInTheErrorColourAndWarns)
{
    CMainWindowHarness harness;
    harness.desktop.openSucceeds = false;
    ImGuiWindow* page = ShowSystemTab(harness);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(VerticesInColour(page, Qvl::Ui::EPaletteColour::Error), 0);

    const std::string log = QvlTest::CaptureLog([&] { ASSERT_TRUE(ClickOpenLogsFolder(harness, page)); });
    EXPECT_THAT(harness.desktop.openedUrls, ElementsAre("file:///logs"));
    EXPECT_THAT(log, HasSubstr("WARNING"));
    EXPECT_THAT(log, HasSubstr("Cannot open the logs folder '/logs': no file manager"));
    harness.Frame();
    EXPECT_THAT(QvlTest::CaptureText(harness), HasSubstr("Cannot open the logs folder"));
    EXPECT_GT(VerticesInColour(page, Qvl::Ui::EPaletteColour::Error), 0);

    // Opened the next time: the error goes.
    harness.desktop.openSucceeds = true;
    ASSERT_TRUE(ClickOpenLogsFolder(harness, page));
    harness.Frame();
    EXPECT_EQ(harness.desktop.openedUrls.size(), 2u);
    EXPECT_THAT(QvlTest::CaptureText(harness), Not(HasSubstr("Cannot open the logs folder")));
    EXPECT_EQ(VerticesInColour(page, Qvl::Ui::EPaletteColour::Error), 0);
}

TEST(AboutSystemTab, WithoutALogDirectoryOpenLogsFolderIsDisabled)
{
    CMainWindowHarness harness;
    harness.window.Initialize(nullptr, 288, Qvl::Ui::SAppInfo{"1.1.0", "/config", ""});
    ImGuiWindow* page = ShowSystemTab(harness);
    ASSERT_NE(page, nullptr);
    // The mouse cannot find a disabled button; the keyboard navigation gives its place.
    const ImRect button = QvlTest::ItemRect(harness.imgui, page, QvlTest::ItemId(page, OpenLogsFolder),
                                            [&] { harness.DrawWindow(); });
    ASSERT_GT(button.GetWidth(), 0.0f);
    harness.Click(button.GetCenter());
    harness.Frames(2);
    EXPECT_THAT(harness.desktop.openedUrls, IsEmpty());
}

} // namespace
