// The dialogs in the real program: the add-server prompt from Ctrl+N, the password prompt, the About window
// with its clipboard copy, the logs folder opened through the desktop's opener and its licences, and the
// launch settings popup with a folder chosen in SDL's zenity dialog. Stand-ins for xdg-open and zenity on
// PATH record what they were asked and answer. A dialog counts as shown in the real window where the replica
// has it and the screenshot there is in the popups' background colour.
#include "Lockstep.h"
#include "core/FileUri.h"
#include "support/NetworkTest.h"
#include "ui/Icons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using Qvl::Config::SSettings;
using Qvl::Query::EGame;
using Qvl::Query::EProtocolFamily;
using Qvl::Query::SServerAddress;
using QvlTest::CLockstep;
using QvlTest::CWindowRun;
using QvlTest::FindWindow;
using QvlTest::ItemId;
using testing::HasSubstr;
using testing::StartsWith;

constexpr ImVec2 WideWindow(QvlTest::WideWidth, QvlTest::WideHeight);

SSettings Settings()
{
    SSettings settings = QvlTest::WideQuake3Settings();
    // One way to start the game, so that a join on a password server asks for the password.
    settings.Game(EGame::Quake3).installs.push_back({1, "Quake III", true, "/bin/true"});
    return settings;
}

// The replica's game gets the same install.
void MirrorSettings(CLockstep& window)
{
    window.replica.Browser().AddInstall(EGame::Quake3, true, "/bin/true");
    window.replica.Frames(2);
}

QvlTest::SFakeServer LockedServer()
{
    QvlTest::SFakeServer server = QvlTest::GermanServer(3, EProtocolFamily::Quake3, "Clan Base", "q3dm6", 4);
    server.info += "\\g_needpass\\1";
    return server;
}

QvlTest::SFakeAnswer LockedAnswer()
{
    QvlTest::SFakeAnswer answer({QvlTest::GermanServers + 3, 27960}, "Clan Base");
    answer.map = "q3dm6";
    answer.players = 4;
    answer.password = true;
    return answer;
}

void StartWindow(CWindowRun& run)
{
    run.StartFarm(EGame::Quake3, {LockedServer()});
    ASSERT_NO_FATAL_FAILURE(run.Start(Settings()));
    run.display.Run({"xdotool", "windowfocus", "--sync", run.window});
    ASSERT_TRUE(QvlTest::WaitUntil([&] { return !run.farm.ServerRequests(0).empty(); }))
        << "the server was never asked";
}

// The replica of a window that shows the password server's answer, with the same install.
void ShowLockedServer(CLockstep& window)
{
    MirrorSettings(window);
    ASSERT_TRUE(window.GermanRowsShownSoon(1)) << "the real window never drew the server's answer";
}

ImGuiID TabId(const ImGuiWindow* popup, const char* label)
{
    // A tab's id hangs under its tab bar's.
    return ImHashStr(label, 0, ImHashStr("##tabs", 0, popup->ID));
}

bool Near(QvlTest::SRgb pixel, const ImVec4& colour, int tolerance)
{
    const auto channel = [](float value) { return static_cast<int>(value * 255.0f + 0.5f); };
    return std::abs(pixel.r - channel(colour.x)) <= tolerance &&
           std::abs(pixel.g - channel(colour.y)) <= tolerance &&
           std::abs(pixel.b - channel(colour.z)) <= tolerance;
}

// The screenshot's pixels of a rectangle of the window, as the replica places it.
template <typename Visit>
void ForEachPixel(const CWindowRun& run, const QvlTest::SScreenshot& shot, const ImRect& rect,
                  const Visit& visit)
{
    const int left = std::max(run.geometry.x + static_cast<int>(rect.Min.x), 0);
    const int top = std::max(run.geometry.y + static_cast<int>(rect.Min.y), 0);
    const int right = std::min(run.geometry.x + static_cast<int>(rect.Max.x), shot.width);
    const int bottom = std::min(run.geometry.y + static_cast<int>(rect.Max.y), shot.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            visit(x, y, shot.Pixel(x, y));
}

// The share of the popup's inside (below its title bar) that the screenshot shows in the popups' background
// colour: most of it while the real window shows the popup there, next to none once it is closed (the
// window's own backgrounds are darker).
double PopupShare(const CWindowRun& run, const QvlTest::SScreenshot& shot, const ImRect& inside)
{
    const ImVec4& background = ImGui::GetStyleColorVec4(ImGuiCol_PopupBg);
    int all = 0;
    int popup = 0;
    ForEachPixel(run, shot, inside,
                 [&](int, int, QvlTest::SRgb pixel)
                 {
                     ++all;
                     popup += Near(pixel, background, 6) ? 1 : 0;
                 });
    return all > 0 ? static_cast<double>(popup) / all : 0.0;
}

// The inside of a popup of the replica, a few pixels in from its edges.
ImRect Inside(const ImGuiWindow* popup)
{
    ImRect inside = popup->InnerRect;
    inside.Expand(-3.0f);
    return inside;
}

// How many of the rectangle's pixels are about as light as the text colour: the letters of a text.
int TextPixels(const CWindowRun& run, const QvlTest::SScreenshot& shot, const ImRect& rect)
{
    const ImVec4& text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    int count = 0;
    ForEachPixel(run, shot, rect,
                 [&](int, int, QvlTest::SRgb pixel) { count += Near(pixel, text, 40) ? 1 : 0; });
    return count;
}

// How many of the rectangle's pixels differ clearly between two screenshots.
int ChangedPixels(const CWindowRun& run, const QvlTest::SScreenshot& before,
                  const QvlTest::SScreenshot& after, const ImRect& rect)
{
    int count = 0;
    ForEachPixel(
        run, after, rect,
        [&](int x, int y, QvlTest::SRgb pixel)
        {
            const QvlTest::SRgb old = before.Pixel(x, y);
            count += std::abs(pixel.r - old.r) + std::abs(pixel.g - old.g) + std::abs(pixel.b - old.b) > 60
                         ? 1
                         : 0;
        });
    return count;
}

QVL_NETWORK_TEST(WindowDialogs, AddServerPasswordPromptAndTheAboutWindow)
{
    CWindowRun run;
    ASSERT_NO_FATAL_FAILURE(StartWindow(run));
    CLockstep window(run, WideWindow, EGame::Quake3, {LockedAnswer()});
    ASSERT_NO_FATAL_FAILURE(ShowLockedServer(window));

    // Ctrl+N, an address with blanks around it, Enter: a new favourite, saved at once. The keys come in one
    // burst: Dear ImGui hands them to the frames a few at a time, and the window draws on until it has taken
    // them all, the Enter too.
    window.Key({"ctrl", "n"}, ImGuiMod_Ctrl | ImGuiKey_N);
    window.Type(" 81.169.200.9:27960 ", 0ms);
    run.display.Screenshot(run.ShotPath("dialog-add-server"));
    window.Key({"Return"}, ImGuiKey_Enter);
    const SServerAddress added{QvlTest::GermanServers + 9, 27960};
    EXPECT_TRUE(QvlTest::SavedSoon(run,
                                   [&](const SSettings& saved)
                                   {
                                       const auto& favourites = saved.Game(EGame::Quake3).favourites;
                                       return std::find(favourites.begin(), favourites.end(), added) !=
                                              favourites.end();
                                   }))
        << QvlTest::ReadFile(run.home / ".config/quorvel/config.json");

    // Enter on the selected password server asks for its password; Escape closes the prompt.
    window.Click(QvlTest::CellCentre(0, 2));
    window.Key({"Return"}, ImGuiKey_Enter);
    ImGuiWindow* prompt = QvlTest::TopPopup();
    ASSERT_NE(prompt, nullptr) << "no password prompt in the replica";
    ASSERT_THAT(prompt->Name, StartsWith("Server password###password"));
    const ImRect promptInside = Inside(prompt);
    EXPECT_TRUE(run.ScreenshotSoon("dialog-password", [&](const QvlTest::SScreenshot& shot)
                                   { return PopupShare(run, shot, promptInside) > 0.4; }))
        << "the real window does not show the prompt where the replica has it; see "
        << run.ShotPath("dialog-password");
    window.Key({"Escape"}, ImGuiKey_Escape);
    ASSERT_EQ(QvlTest::TopPopup(), nullptr) << "Escape left the replica's prompt open";
    EXPECT_TRUE(run.ScreenshotSoon("dialog-password-closed", [&](const QvlTest::SScreenshot& shot)
                                   { return PopupShare(run, shot, promptInside) < 0.05; }))
        << "the real window still shows the prompt after Escape; see "
        << run.ShotPath("dialog-password-closed");

    // The About window from the menu.
    ImGuiWindow* main = ImGui::FindWindowByName("Quorvel");
    ASSERT_TRUE(window.ClickItem(main, ImHashStr("Quorvel", 0, ImHashStr("##MenuBar", 0, main->ID))));
    ASSERT_TRUE(
        window.ClickItem(QvlTest::TopPopup(), QvlTest::MenuItemId(QvlTest::TopPopup(), "About Quorvel")));
    // Its tabs take clicks once the real window shows it, as the replica does once it has its size.
    window.replica.Frames(2);
    ImGuiWindow* about = QvlTest::TopPopup();
    ASSERT_NE(about, nullptr);
    const ImRect aboutInside = Inside(about);
    ASSERT_TRUE(run.ScreenshotSoon("dialog-about", [&](const QvlTest::SScreenshot& shot)
                                   { return PopupShare(run, shot, aboutInside) > 0.4; }))
        << "the real window does not show the About window where the replica has it; see "
        << run.ShotPath("dialog-about");
    ASSERT_TRUE(window.ClickItem(about, TabId(about, "System")));
    run.display.Screenshot(run.ShotPath("dialog-about-system"));
    ImGuiWindow* page = FindWindow("##page");
    ASSERT_TRUE(window.ClickItem(page, ItemId(page, "Copy")));
    EXPECT_THAT(
        QvlTest::ClipboardSoon(run, [](const std::string& text) { return text.starts_with("Quorvel"); }),
        StartsWith("Quorvel 1.1.0\nSDL 3.2.10 · video x11 · renderer "));
    ASSERT_TRUE(window.ClickItem(page, ItemId(page, "Open logs folder")));
    EXPECT_TRUE(QvlTest::WaitUntil([&] { return !QvlTest::ReadFile(run.home / "opened.txt").empty(); }))
        << "the opener was never asked";
    EXPECT_EQ(QvlTest::ReadFile(run.home / "opened.txt"),
              Prx::IO::ToFileUri((run.home / ".local/state/quorvel/logs").string()));
    EXPECT_THAT(window.replica.desktop.openedUrls, testing::ElementsAre("file:///logs"));

    // The Licences tab shows the first component's licence text; another row shows another text.
    ASSERT_TRUE(window.ClickItem(about, TabId(about, "Licences")));
    ImGuiWindow* components = FindWindow("##components");
    ImGuiWindow* licence = FindWindow("##licence");
    ASSERT_NE(components, nullptr);
    ASSERT_NE(licence, nullptr);
    const ImRect pane = Inside(licence);
    // A pane of licence text has thousands of letter pixels; its title alone is muted.
    constexpr int ShownText = 2000;
    const auto first = run.ScreenshotSoon("dialog-about-licences", [&](const QvlTest::SScreenshot& shot)
                                          { return TextPixels(run, shot, pane) > ShownText; });
    ASSERT_TRUE(first) << "no licence text in the real window's pane; see "
                       << run.ShotPath("dialog-about-licences");
    ASSERT_TRUE(window.ClickItem(components, ItemId(components, "##text", {2})));
    EXPECT_TRUE(run.ScreenshotSoon("dialog-about-licences-sdl",
                                   [&](const QvlTest::SScreenshot& shot) {
                                       return TextPixels(run, shot, pane) > ShownText &&
                                              ChangedPixels(run, *first, shot, pane) > ShownText;
                                   }))
        << "the real window's pane did not change to another licence; see "
        << run.ShotPath("dialog-about-licences-sdl");

    window.Key({"Escape"}, ImGuiKey_Escape);
    EXPECT_TRUE(run.ScreenshotSoon("dialog-about-closed", [&](const QvlTest::SScreenshot& shot)
                                   { return PopupShare(run, shot, aboutInside) < 0.05; }))
        << "the real window still shows the About window after Escape";

    ASSERT_NO_FATAL_FAILURE(run.QuitWithCtrlQ());
}

QVL_NETWORK_TEST(WindowDialogs, AFolderChosenInTheZenityDialogBecomesASavedInstall)
{
    CWindowRun run;
    const std::filesystem::path folder = run.home / "games" / "kingpin";
    std::filesystem::create_directories(folder);
    run.StandIn("zenity", "if [ \"$1\" = --version ]; then echo 3.44.0; exit 0; fi\n"
                          "printf '%s\\n' \"$*\" > \"$HOME/zenity-arguments.txt\"\n"
                          "echo '" +
                              folder.string() + "'\n");
    ASSERT_NO_FATAL_FAILURE(StartWindow(run));
    CLockstep window(run, WideWindow, EGame::Quake3, {LockedAnswer()});
    ASSERT_NO_FATAL_FAILURE(ShowLockedServer(window));

    ImGuiWindow* sidebar = FindWindow("##games");
    ASSERT_TRUE(window.ClickItem(sidebar, ItemId(sidebar, "##settings", {static_cast<int>(EGame::Kingpin)})));
    run.display.Screenshot(run.ShotPath("dialog-game-settings"));
    ImGuiWindow* popup = QvlTest::TopPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(window.ClickItem(popup, ItemId(popup, QVL_ICON_PLUS " Folder…")));

    EXPECT_TRUE(QvlTest::SavedSoon(run,
                                   [&](const SSettings& saved)
                                   {
                                       const auto& installs = saved.Game(EGame::Kingpin).installs;
                                       return installs.size() == 1 && !installs[0].isCommand &&
                                              installs[0].location == folder.string();
                                   }))
        << "zenity was asked: " << QvlTest::ReadFile(run.home / "zenity-arguments.txt") << "\n"
        << run.Output();
    EXPECT_THAT(QvlTest::ReadFile(run.home / "zenity-arguments.txt"), HasSubstr("--directory"));
    std::this_thread::sleep_for(300ms);
    run.display.Screenshot(run.ShotPath("dialog-game-settings-folder"));

    ASSERT_NO_FATAL_FAILURE(run.QuitWithCtrlQ());
}

} // namespace
