// The main window's body: the wide layout's widths and splitter, and the narrow layout's one pane with the
// toggle on the status line.
#include "MainWindowHarness.h"
#include "ViewProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Qvl::Query::ServerKey;
using Qvl::Query::SServerAddress;
using QvlTest::CMainWindowHarness;
using QvlTest::FindWindow;
using QvlTest::SFakeAnswer;

constexpr SServerAddress First{0x51A9C801u, 27960}; // 81.169.200.1
constexpr SServerAddress Second{0x51A9C802u, 27961};

// Pixel widths are divided by this value to get em.
float FontSize()
{
    return ImGui::GetFontSize();
}

// The width of the details pane drawn in the last frame, in em; nothing drawn gives -1.
float DrawnDetailsEm()
{
    const ImGuiWindow* details = FindWindow("/##details_");
    return details == nullptr ? -1.0f : details->Size.x / FontSize();
}

// Initialises the window again with a stored details width, then draws three frames so the layout
// settles at that width.
void Restart(CMainWindowHarness& harness, std::uint32_t detailsWidth)
{
    harness.window.Initialize(nullptr, detailsWidth, Qvl::Ui::SAppInfo{"1.1.0", "/config", "/logs"});
    harness.Frames(3);
}

TEST(MainWindowLayout, AStoredDetailsWidthIsDrawnWithinItsRangeAndKeptUntilADrag)
{
    struct SCase
    {
        std::uint32_t stored; // sixteenths of the font size
        float drawnEm;
    };
    // Wide enough that the servers table's minimum leaves the details pane its whole range.
    CMainWindowHarness harness(ImVec2(2400.0f, 900.0f));
    // Stored widths are in sixteenths of the font size: 800 is 50 em and is drawn at 40, 100 is
    // 6.25 em and is drawn at 14, 288 is 18 em and 400 is 25 em.
    for (const SCase test : {SCase{800, 40.0f}, SCase{100, 14.0f}, SCase{288, 18.0f}, SCase{400, 25.0f}})
    {
        SCOPED_TRACE(test.stored);
        Restart(harness, test.stored);
        EXPECT_FALSE(harness.window.IsNarrowLayout());
        EXPECT_NEAR(DrawnDetailsEm(), test.drawnEm, 0.1f);
        EXPECT_EQ(harness.window.GetDetailsWidth(), static_cast<long>(test.stored))
            << "drawing alone never changes the stored width";
    }
}

TEST(MainWindowLayout, TheServersTableKeepsItsMinimumBeforeTheDetailsPaneGrows)
{
    CMainWindowHarness harness;
    // At the default 1280 pixels, the table's 28 em leaves less than 40 em for the details pane,
    // yet the stored width keeps 640.
    Restart(harness, 640); // 40 em
    const ImGuiWindow* servers = FindWindow("/##servers_");
    ASSERT_NE(servers, nullptr);
    EXPECT_NEAR(servers->Size.x / FontSize(), 28.0f, 0.1f);
    EXPECT_LT(DrawnDetailsEm(), 40.0f);
    EXPECT_EQ(harness.window.GetDetailsWidth(), 640);
}

class MainWindowSplitter : public ::testing::Test
{
protected:
    // Presses on the splitter, moves the mouse across by `distance` in steps and lets go.
    void Drag(float distance)
    {
        const ImGuiWindow* body = FindWindow("/##body_");
        const ImGuiWindow* details = FindWindow("/##details_");
        ASSERT_NE(body, nullptr);
        ASSERT_NE(details, nullptr);
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // The splitter sits in the item spacing gap to the left of the details pane, so the point
        // used is half a spacing left of its edge, at half its height.
        ImVec2 at(details->Pos.x - spacing * 0.5f, details->Pos.y + details->Size.y * 0.5f);
        harness.imgui.MoveMouse(at);
        harness.Frame();
        // A fatal failure here only leaves Drag, so the tests wrap each call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(GImGui->HoveredId, QvlTest::ItemId(body, "##splitter")) << "the splitter is not there";
        EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);
        harness.imgui.MouseButton(ImGuiMouseButton_Left, true);
        harness.Frame();
        // The move is split over several frames, each one moving the mouse by a quarter of the
        // distance.
        constexpr int Steps = 4;
        for (int step = 0; step < Steps; ++step)
        {
            at.x += distance / Steps;
            harness.imgui.MoveMouse(at);
            harness.Frame();
        }
        harness.imgui.MouseButton(ImGuiMouseButton_Left, false);
        harness.Frames(2);
    }

    CMainWindowHarness harness;
};

TEST_F(MainWindowSplitter, DraggingRightNarrowsTheDetailsPaneAndLeftWidensIt)
{
    const float fontSize = FontSize();
    ASSERT_NEAR(DrawnDetailsEm(), 18.0f, 0.1f);

    // Dragging right by 2 em takes the pane from 18 em to 16 em, and the width stored is then 16 ×
    // 16 = 256.
    ASSERT_NO_FATAL_FAILURE(Drag(2.0f * fontSize));
    EXPECT_NEAR(DrawnDetailsEm(), 16.0f, 0.1f);
    EXPECT_EQ(harness.window.GetDetailsWidth(), 16 * 16);

    // Dragging left by 5 em widens the pane from 16 em to 21 em, and the width stored is 336.
    ASSERT_NO_FATAL_FAILURE(Drag(-5.0f * fontSize));
    EXPECT_NEAR(DrawnDetailsEm(), 21.0f, 0.1f);
    EXPECT_EQ(harness.window.GetDetailsWidth(), 21 * 16);
}

TEST_F(MainWindowSplitter, ADragStopsAtTheNarrowestPaneAndAtTheTablesMinimum)
{
    // Dragging right by 20 em would leave less than nothing of an 18 em pane, so the drag stops at
    // 14 em.
    ASSERT_NO_FATAL_FAILURE(Drag(20.0f * FontSize()));
    EXPECT_NEAR(DrawnDetailsEm(), 14.0f, 0.1f);
    EXPECT_EQ(harness.window.GetDetailsWidth(), 14 * 16);

    ASSERT_NO_FATAL_FAILURE(Drag(-40.0f * FontSize()));
    const ImGuiWindow* servers = FindWindow("/##servers_");
    ASSERT_NE(servers, nullptr);
    EXPECT_NEAR(servers->Size.x / FontSize(), 28.0f, 0.1f) << "the table keeps its 28 em";
    // Whatever width the drag ends at, the stored sixteenths must match the width drawn.
    EXPECT_NEAR(static_cast<float>(harness.window.GetDetailsWidth()) / 16.0f, DrawnDetailsEm(), 0.1f);
}

class MainWindowNarrow : public ::testing::Test
{
protected:
    MainWindowNarrow()
    {
        SFakeAnswer busy{First, "Busy Server"};
        busy.players = 3;
        // Three players on the first server give the names Player0 to Player2, which only the
        // details pane shows. The second server's name shows only in the table.
        harness.Answer({busy, {Second, "Quiet Server"}});
        harness.window.SelectedServer(harness.Browser().CurrentGame()) = ServerKey(First);
        harness.Frames(2);
    }

    static bool Drawn(const char* pane) { return FindWindow(pane) != nullptr; }

    // Clicks the toggle at the right end of the status line; false when there is none.
    bool ClickToggle()
    {
        const ImGuiWindow* main = ImGui::FindWindowByName("Quorvel");
        // The ### id stays the same while the toggle's label switches between "[ Details ]" and "[
        // Servers ]".
        const auto at = QvlTest::FindItemFromRight(harness, QvlTest::ItemId(main, "###details-toggle"),
                                                   QvlTest::StatusRow());
        if (!at)
            return false;
        harness.Click(*at);
        // One more frame draws the pane the click switched to.
        harness.Frame();
        return true;
    }

    void Resize(ImVec2 size)
    {
        // The display size is set directly, and two frames let the layout choose again.
        ImGui::GetIO().DisplaySize = size;
        harness.Frames(2);
    }

    // Narrower than the sidebar, 28 em of table and 14 em of details.
    CMainWindowHarness harness{ImVec2(960.0f, 700.0f)};
};

TEST_F(MainWindowNarrow, TheToggleSwitchesTheOnePaneBetweenTableAndDetails)
{
    EXPECT_TRUE(harness.window.IsNarrowLayout());
    EXPECT_TRUE(Drawn("/##servers_"));
    EXPECT_FALSE(Drawn("/##details_"));
    std::string text = QvlTest::CaptureText(harness);
    EXPECT_NE(text.find("Quiet Server"), std::string::npos) << text;
    EXPECT_EQ(text.find("Player0"), std::string::npos) << "no details beside the table";
    EXPECT_NE(text.find("[ Details ]"), std::string::npos) << text;

    ASSERT_TRUE(ClickToggle());
    EXPECT_TRUE(harness.window.IsNarrowLayout());
    EXPECT_TRUE(Drawn("/##details_"));
    EXPECT_FALSE(Drawn("/##servers_"));
    text = QvlTest::CaptureText(harness);
    EXPECT_NE(text.find("Player2"), std::string::npos) << "the selected server's players\n" << text;
    EXPECT_EQ(text.find("Quiet Server"), std::string::npos) << "no table beside the details";
    EXPECT_NE(text.find("[ Servers ]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[ Details ]"), std::string::npos);

    ASSERT_TRUE(ClickToggle());
    EXPECT_TRUE(Drawn("/##servers_"));
    EXPECT_FALSE(Drawn("/##details_"));
    EXPECT_NE(QvlTest::CaptureText(harness).find("[ Details ]"), std::string::npos);
}

TEST_F(MainWindowNarrow, WideningBringsBothPanesBackAndNarrowingShowsThePaneShownLast)
{
    ASSERT_TRUE(ClickToggle());
    ASSERT_TRUE(Drawn("/##details_"));

    Resize(ImVec2(1400.0f, 800.0f));
    EXPECT_FALSE(harness.window.IsNarrowLayout());
    EXPECT_TRUE(Drawn("/##servers_"));
    EXPECT_TRUE(Drawn("/##details_"));
    const std::string text = QvlTest::CaptureText(harness);
    EXPECT_EQ(text.find("[ Servers ]"), std::string::npos) << "no toggle in the wide layout\n" << text;
    EXPECT_EQ(text.find("[ Details ]"), std::string::npos);

    Resize(ImVec2(960.0f, 700.0f));
    EXPECT_TRUE(harness.window.IsNarrowLayout());
    EXPECT_TRUE(Drawn("/##details_"));
    EXPECT_FALSE(Drawn("/##servers_"));
}

} // namespace
