// The dialogs in the real program: the add-server prompt from Ctrl+N, the password prompt, the About window
// with its clipboard copy and the logs folder opened through the desktop's opener, and the launch settings
// popup with a folder chosen in SDL's zenity dialog. Stand-ins for xdg-open and zenity on PATH record what
// they were asked and answer.
#include "Lockstep.h"
#include "core/FileUri.h"
#include "support/NetworkTest.h"
#include "ui/Icons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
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

// A program of the desktop, replaced by a script in a folder put first on the program's PATH.
void WriteStandIn(const std::filesystem::path& folder, const std::string& name, const std::string& script)
{
    std::filesystem::create_directories(folder);
    QvlTest::WriteFile(folder / name, "#!/bin/sh\n" + script);
    chmod((folder / name).c_str(), 0755);
}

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

void StartWindow(CWindowRun& run, const std::filesystem::path& standIns)
{
    run.StartFarm(EGame::Quake3, {LockedServer()});
    const char* path = std::getenv("PATH");
    run.extraEnvironment["PATH"] = standIns.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    // No desktop portal: SDL falls back to zenity.
    run.extraEnvironment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    run.Start(Settings());
    run.display.Run({"xdotool", "windowfocus", "--sync", run.window});
    for (int wait = 0; wait < 100 && run.farm.ServerRequests(0).empty(); ++wait)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
}

ImGuiID TabId(const ImGuiWindow* popup, const char* label)
{
    // A tab's id hangs under its tab bar's.
    return ImHashStr(label, 0, ImHashStr("##tabs", 0, popup->ID));
}

QVL_NETWORK_TEST(WindowDialogs, AddServerPasswordPromptAndTheAboutWindow)
{
    CWindowRun run;
    const std::filesystem::path standIns = run.home / "bin";
    WriteStandIn(standIns, "xdg-open", "printf '%s' \"$1\" > \"$HOME/opened.txt\"\n");
    StartWindow(run, standIns);
    CLockstep window(run, WideWindow, EGame::Quake3, {LockedAnswer()});
    MirrorSettings(window);

    // Ctrl+N, an address with blanks around it, Enter: a new favourite, saved at once.
    window.Key({"ctrl", "n"}, ImGuiMod_Ctrl | ImGuiKey_N);
    window.Type(" 81.169.200.9:27960 ");
    run.display.Screenshot(run.ShotPath("dialog-add-server"));
    window.Key({"Return"}, ImGuiKey_Enter);
    const SServerAddress added{QvlTest::GermanServers + 9, 27960};
    EXPECT_TRUE(QvlTest::SavedSoon(run,
                                   [&](const SSettings& saved)
                                   {
                                       const auto& favourites = saved.Game(EGame::Quake3).favourites;
                                       return std::find(favourites.begin(), favourites.end(), added) !=
                                              favourites.end();
                                   }));

    // A double click on the password server asks for its password; Escape closes the prompt.
    const ImVec2 locked = QvlTest::CellCentre(0, 2);
    window.replica.imgui.DoubleClick(locked, [&] { window.replica.DrawWindow(); });
    run.display.Run({"xdotool", "mousemove", "--window", run.window,
                     std::to_string(static_cast<int>(locked.x)), std::to_string(static_cast<int>(locked.y))});
    std::this_thread::sleep_for(200ms);
    run.display.Run({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    std::this_thread::sleep_for(400ms);
    run.display.Screenshot(run.ShotPath("dialog-password"));
    window.Key({"Escape"}, ImGuiKey_Escape);

    // The About window from the menu.
    ImGuiWindow* main = ImGui::FindWindowByName("Quorvel");
    ASSERT_TRUE(window.ClickItem(main, ImHashStr("Quorvel", 0, ImHashStr("##MenuBar", 0, main->ID))));
    ASSERT_TRUE(
        window.ClickItem(QvlTest::TopPopup(), QvlTest::MenuItemId(QvlTest::TopPopup(), "About Quorvel")));
    run.display.Screenshot(run.ShotPath("dialog-about"));
    ImGuiWindow* about = QvlTest::TopPopup();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(window.ClickItem(about, TabId(about, "System")));
    run.display.Screenshot(run.ShotPath("dialog-about-system"));
    ImGuiWindow* page = FindWindow("##page");
    ASSERT_TRUE(window.ClickItem(page, ItemId(page, "Copy")));
    EXPECT_THAT(
        QvlTest::ClipboardSoon(run, [](const std::string& text) { return text.starts_with("Quorvel"); }),
        StartsWith("Quorvel 1.1.0\nSDL 3.2.10 · video x11 · renderer "));
    ASSERT_TRUE(window.ClickItem(page, ItemId(page, "Open logs folder")));
    for (int wait = 0; wait < 40 && QvlTest::ReadFile(run.home / "opened.txt").empty(); ++wait)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(QvlTest::ReadFile(run.home / "opened.txt"),
              Prx::IO::ToFileUri((run.home / ".local/state/quorvel/logs").string()));
    ASSERT_TRUE(window.ClickItem(about, TabId(about, "Licences")));
    run.display.Screenshot(run.ShotPath("dialog-about-licences"));
    window.Key({"Escape"}, ImGuiKey_Escape);

    ASSERT_NO_FATAL_FAILURE(run.QuitWithCtrlQ());
}

QVL_NETWORK_TEST(WindowDialogs, AFolderChosenInTheZenityDialogBecomesASavedInstall)
{
    CWindowRun run;
    const std::filesystem::path standIns = run.home / "bin";
    const std::filesystem::path folder = run.home / "games" / "kingpin";
    std::filesystem::create_directories(folder);
    WriteStandIn(standIns, "zenity",
                 "if [ \"$1\" = --version ]; then echo 3.44.0; exit 0; fi\n"
                 "printf '%s\\n' \"$*\" > \"$HOME/zenity-arguments.txt\"\n"
                 "echo '" +
                     folder.string() + "'\n");
    StartWindow(run, standIns);
    CLockstep window(run, WideWindow, EGame::Quake3, {LockedAnswer()});
    MirrorSettings(window);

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
