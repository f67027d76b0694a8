// The wide and the narrow layout of the real window, with servers from several countries; the screenshots
// (QUORVEL_TEST_SHOTS) are the ones to look at, and the README's picture is taken from the wide one. The
// headless replica says where each pane lies; the screenshots say what the real window shows there.
#include "Lockstep.h"
#include "support/NetworkTest.h"
#include "ui/Theme.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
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
        // Magenta (^6) only in player names: it marks the details pane in the screenshots.
        const char* names[] = {"^1Doom", "Klesk",  "^4Sarge",  "Xaero", "^2Anarki", "Mynx",
                               "Visor",  "^3Orbb", "^6Hunter", "Slash", "Major"};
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

QvlTest::SRgb Rgb(const ImVec4& colour)
{
    const auto byte = [](float unit) { return static_cast<std::uint8_t>(std::lround(unit * 255.0f)); };
    return {byte(colour.x), byte(colour.y), byte(colour.z)};
}

// A game colour as the window draws it in names.
QvlTest::SRgb NameColour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const ImVec4& text = Qvl::Ui::PaletteColour(Qvl::Ui::EPaletteColour::Text);
    return Rgb(Qvl::Ui::ReadableColour(r, g, b, text.x, text.y, text.z));
}

// "Le Quartier" of the servers table's names is cyan (^5); a player of the busiest server, shown only in the
// details pane, is magenta (^6). Nothing else in the window has either colour.
const QvlTest::SRgb TableCyan = NameColour(0x00, 0xFF, 0xFF);
const QvlTest::SRgb DetailsMagenta = NameColour(0xFF, 0x00, 0xFF);

// The screenshot's pixels near the colour inside an area of the window (window coordinates).
int CountNear(const QvlTest::SScreenshot& shot, const QvlTest::SWindowGeometry& window, const ImRect& area,
              QvlTest::SRgb colour, int tolerance)
{
    int count = 0;
    const int left = std::max(0, window.x + static_cast<int>(area.Min.x));
    const int top = std::max(0, window.y + static_cast<int>(area.Min.y));
    const int right = std::min(shot.width, window.x + static_cast<int>(area.Max.x));
    const int bottom = std::min(shot.height, window.y + static_cast<int>(area.Max.y));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const QvlTest::SRgb pixel = shot.Pixel(x, y);
            if (std::abs(pixel.r - colour.r) <= tolerance && std::abs(pixel.g - colour.g) <= tolerance &&
                std::abs(pixel.b - colour.b) <= tolerance)
                ++count;
        }
    return count;
}

// Where the replica drew a pane in its last frame, or an empty area.
ImRect PaneArea(const char* pane)
{
    const ImGuiWindow* window = QvlTest::FindWindow(pane);
    return window != nullptr ? window->Rect() : ImRect();
}

// Screenshots until the check finds nothing wrong, for up to PatientWait (the window draws a frame after each
// event); what was still wrong, or empty. The last screenshot stays at the shot path.
std::string ShowsSoon(const QvlTest::CWindowRun& run, const std::string& name,
                      const std::function<std::string(const QvlTest::SScreenshot&)>& check)
{
    std::string wrong = "no screenshot";
    QvlTest::WaitUntil(
        [&]
        {
            if (const auto shot = run.display.Screenshot(run.ShotPath(name)))
                wrong = check(*shot);
            return wrong.empty();
        });
    return wrong;
}

// Both colours' pixels in each area: what is missing or should not be there.
std::string PanesShown(const QvlTest::SScreenshot& shot, const QvlTest::SWindowGeometry& window,
                       const ImRect& table, const ImRect& details)
{
    const ImRect whole(0.0f, 0.0f, static_cast<float>(window.width), static_cast<float>(window.height));
    const int tableCyan = table.GetArea() > 0.0f ? CountNear(shot, window, table, TableCyan, 24) : 0;
    const int detailsMagenta =
        details.GetArea() > 0.0f ? CountNear(shot, window, details, DetailsMagenta, 24) : 0;
    const int allCyan = CountNear(shot, window, whole, TableCyan, 24);
    const int allMagenta = CountNear(shot, window, whole, DetailsMagenta, 24);
    const bool wantTable = table.GetArea() > 0.0f;
    const bool wantDetails = details.GetArea() > 0.0f;
    // A line of coloured text leaves dozens of pixels of its full colour.
    constexpr int Seen = 12;
    const bool right =
        (wantTable ? tableCyan >= Seen && tableCyan == allCyan : allCyan == 0) &&
        (wantDetails ? detailsMagenta >= Seen && detailsMagenta == allMagenta : allMagenta == 0);
    if (right)
        return {};
    return fmt::format(
        "table's names: {} of {} pixels in the table's area (wanted {}); details' players: {} of {} "
        "pixels in the details' area (wanted {})",
        tableCyan, allCyan, wantTable ? "there" : "none", detailsMagenta, allMagenta,
        wantDetails ? "there" : "none");
}

QVL_NETWORK_TEST(WindowLayouts, WideShowsTableAndDetailsNarrowShowsOnePane)
{
    QvlTest::CWindowRun run;
    ASSERT_NO_FATAL_FAILURE(run.StartFarm(EGame::Quake3, ShowcaseServers()));
    ASSERT_NO_FATAL_FAILURE(run.Start(QvlTest::WideQuake3Settings()));
    run.display.Run({"xdotool", "windowfocus", "--sync", run.window});
    ASSERT_TRUE(QvlTest::WaitUntil([&] { return !run.farm.ServerRequests(std::size(Showcase) - 1).empty(); }))
        << "the servers were never asked";
    QvlTest::CLockstep window(run, WideWindow, EGame::Quake3, ShowcaseAnswers());
    // The busiest server, German, heads the table once it answered.
    ASSERT_TRUE(window.GermanRowsShownSoon(1)) << "the real window never drew the busiest server";

    // The busiest server, selected: the details pane shows its players beside the table.
    window.Click(QvlTest::CellCentre(0, 2));
    run.display.Run({"xdotool", "mousemove", "--window", run.window, "700", "600"});
    window.replica.imgui.MoveMouse(ImVec2(700.0f, 600.0f));
    window.replica.Frames(2);
    ASSERT_FALSE(window.replica.window.IsNarrowLayout());
    const ImRect wideTable = PaneArea("/##servers_");
    const ImRect wideDetails = PaneArea("/##details_");
    ASSERT_GT(wideDetails.GetWidth(), 13.0f * ImGui::GetFontSize()) << "no details pane beside the table";
    ASSERT_GT(wideTable.GetWidth(), 27.0f * ImGui::GetFontSize());
    ASSERT_GE(wideDetails.Min.x, wideTable.Max.x) << "the details pane stands right of the table";
    EXPECT_EQ(ShowsSoon(run, "window-wide",
                        [&](const QvlTest::SScreenshot& shot)
                        { return PanesShown(shot, run.geometry, wideTable, wideDetails); }),
              "");
    const auto wide = run.display.Screenshot(run.ShotPath("window-wide"));
    ASSERT_TRUE(wide);
    EXPECT_TRUE(QvlTest::ShowsGermanFlag(*wide));

    // Too narrow for both panes: the table alone, and the toggle at the right end of the status line.
    run.display.Run({"xdotool", "windowsize", "--sync", run.window, "960", "700"});
    run.geometry.width = 960;
    run.geometry.height = 700;
    ImGui::GetIO().DisplaySize = ImVec2(960.0f, 700.0f);
    window.replica.Frames(3);
    ASSERT_TRUE(window.replica.window.IsNarrowLayout());
    ASSERT_EQ(QvlTest::FindWindow("/##details_"), nullptr);
    const ImRect narrowTable = PaneArea("/##servers_");
    ASSERT_GT(narrowTable.GetWidth(), 0.0f);
    const ImGuiID toggle = QvlTest::ItemId(ImGui::FindWindowByName("Quorvel"), "###details-toggle");
    const auto details = QvlTest::FindItemFromRight(window.replica, toggle, QvlTest::StatusRow());
    ASSERT_TRUE(details) << "no toggle on the replica's status line";
    EXPECT_GT(details->x, 960.0f - 6.0f * ImGui::GetFontSize()) << "at the right end";
    const QvlTest::SRgb button = Rgb(ImGui::GetStyleColorVec4(ImGuiCol_Button));
    const ImRect toggleMiddle(details->x - 8.0f, details->y - 3.0f, details->x + 8.0f, details->y + 3.0f);
    EXPECT_EQ(ShowsSoon(run, "window-narrow",
                        [&](const QvlTest::SScreenshot& shot)
                        {
                            std::string wrong = PanesShown(shot, run.geometry, narrowTable, ImRect());
                            if (CountNear(shot, run.geometry, toggleMiddle, button, 4) < 20)
                                wrong += " no toggle button on the status line";
                            return wrong;
                        }),
              "");

    // The toggle shows the details pane in the table's place, and then the table again.
    window.Click(*details);
    // The click flips the pane after the body is drawn: the next frame shows it.
    window.replica.Frames(2);
    ASSERT_TRUE(window.replica.window.IsNarrowLayout());
    ASSERT_EQ(QvlTest::FindWindow("/##servers_"), nullptr);
    const ImRect narrowDetails = PaneArea("/##details_");
    ASSERT_GT(narrowDetails.GetWidth(), 0.0f);
    EXPECT_EQ(ShowsSoon(run, "window-narrow-details",
                        [&](const QvlTest::SScreenshot& shot)
                        { return PanesShown(shot, run.geometry, ImRect(), narrowDetails); }),
              "");
    const auto servers = QvlTest::FindItemFromRight(window.replica, toggle, QvlTest::StatusRow());
    ASSERT_TRUE(servers) << "no toggle back to the table";
    window.Click(*servers);
    window.replica.Frames(2);
    ASSERT_EQ(QvlTest::FindWindow("/##details_"), nullptr);
    const ImRect tableAgain = PaneArea("/##servers_");
    EXPECT_EQ(ShowsSoon(run, "window-narrow-table",
                        [&](const QvlTest::SScreenshot& shot)
                        { return PanesShown(shot, run.geometry, tableAgain, ImRect()); }),
              "");

    ASSERT_NO_FATAL_FAILURE(run.QuitWithCtrlQ());
    const auto saved = run.SavedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->window.width, 960u);
    EXPECT_EQ(saved->window.height, 700u);
}

} // namespace
