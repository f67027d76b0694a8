// The details pane inside the real main window: what it says about the selected server and its buttons.
#include "ImGuiItems.h"
#include "MainWindowHarness.h"
#include "ViewProbe.h"
#include "query/GameText.h"
#include "ui/Icons.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Qvl::Query::EGame;
using Qvl::Query::ServerKey;
using Qvl::Query::SServerAddress;
using QvlTest::CMainWindowHarness;
using QvlTest::SFakeAnswer;

constexpr SServerAddress First{0x51A9C801u, 27960}; // 81.169.200.1
constexpr SServerAddress Second{0x51A9C802u, 27961};
// Searched for in the captured screen text to tell whether the pane considers any server selected.
constexpr const char* NoServerText = "Select a server to see who is playing.";

// Each test drives the real main window through a CMainWindowHarness and reads the pane back as
// captured text.
class DetailsPane : public ::testing::Test
{
protected:
    // The game whose selection and favourites the tests use. It follows any SelectGame a test
    // makes.
    EGame Game() { return harness.Browser().CurrentGame(); }

    // Feeds the one fake answer, then selects its server by ServerKey in the current game, then
    // draws two frames and returns all text on screen.
    std::string DetailsOf(const SFakeAnswer& answer)
    {
        harness.Answer({answer});
        harness.window.SelectedServer(Game()) = ServerKey(answer.address);
        harness.Frames(2);
        return QvlTest::CaptureText(harness);
    }

    // The first line of the capture that begins with the text.
    static std::string LineAt(const std::string& text, std::string_view start)
    {
        // Walks the text one line at a time. A last line without a newline ends at text.size(),
        // and the next start is one past the newline. For "a\nbc" and start "b": the first line
        // "a" fails, then at is 2, find gives npos, end becomes 4, and "bc" is returned. No match
        // gives an empty string.
        for (std::size_t at = 0; at < text.size();)
        {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string_view line = std::string_view(text).substr(at, end - at);
            if (line.starts_with(start))
                return std::string(line);
            at = end + 1;
        }
        return {};
    }

    CMainWindowHarness harness;
};

TEST_F(DetailsPane, WithoutASelectedServerAsksForOne)
{
    // A server is in the list but nothing is selected, so the pane shows the prompt.
    harness.Answer({{First, "one"}});
    harness.Frames(2);
    EXPECT_NE(QvlTest::CaptureText(harness).find(NoServerText), std::string::npos);

    // A key whose server left the list is no selection either.
    harness.window.SelectedServer(Game()) = ServerKey(Second);
    // Second never answered here, so its key matches no server in the list.
    EXPECT_NE(QvlTest::CaptureText(harness).find(NoServerText), std::string::npos);
}

TEST_F(DetailsPane, AnAnsweredServerShowsItsMapModePlayersAndRules)
{
    // Two players give the names Player0 and Player1 in the pane. The counts and ping form the
    // line "2 of 16 players · 40 ms".
    SFakeAnswer answer{First, "^1Red ^7Server"};
    answer.map = "q3dm17";
    answer.players = 2;
    answer.maxPlayers = 16;
    answer.ping = 40;
    answer.extraRules = {{"g_gametype", "0"}};
    const std::string text = DetailsOf(answer);
    EXPECT_EQ(text.find(NoServerText), std::string::npos);
    EXPECT_NE(text.find("81.169.200.1:27960"), std::string::npos);
    EXPECT_NE(text.find("2 of 16 players · 40 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("Player0"), std::string::npos);
    EXPECT_NE(text.find("Player1"), std::string::npos);
    EXPECT_NE(text.find("Rules"), std::string::npos);
    // The mode and mod come from the browser's own reading of the answer, so the expected line is
    // built from the stored server. With no mod it has two parts, otherwise three.
    const Qvl::Browser::SServer* server = harness.Browser().FindServer(ServerKey(First));
    ASSERT_NE(server, nullptr);
    const std::string mapLine = server->mod.empty()
                                    ? server->map + " · " + server->mode
                                    : server->map + " · " + server->mode + " · " + server->mod;
    EXPECT_NE(text.find(mapLine), std::string::npos) << mapLine << "\n" << text;
}

TEST_F(DetailsPane, TheLinesFollowWhatTheServerLeavesOut)
{
    // A game without a mod key of its own: no mod, so the two-part line; no maximum, so no "of".
    SFakeAnswer answer{First, "plain"};
    // A maxPlayers of 0 drops the "of N" part. The ping is left at SFakeAnswer's default, which
    // the expected line shows as 40 ms.
    answer.map = "base1";
    answer.maxPlayers = 0;
    answer.players = 3;
    const std::string text = DetailsOf(answer);
    const Qvl::Browser::SServer* server = harness.Browser().FindServer(ServerKey(First));
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->mod.empty()) << server->mod;
    // LineAt returns the whole line that starts with the map, so an equal line also proves no
    // third part follows the mode.
    EXPECT_EQ(LineAt(text, "base1 · "), "base1 · " + server->mode) << text;
    EXPECT_NE(text.find("3 players · 40 ms"), std::string::npos) << text;
}

TEST_F(DetailsPane, AServerNotAnsweringShowsItsAddressTwiceAndNoPlayers)
{
    // A favourite added by address, not heard from yet.
    harness.Answer({});
    // AddServer takes the address as text and puts the server in the list with no answer.
    ASSERT_TRUE(harness.Browser().AddServer("81.169.200.1:27960"));
    harness.window.SelectedServer(Game()) = ServerKey(First);
    harness.Frames(2);
    const std::string text = QvlTest::CaptureText(harness);
    // The table row says "(waiting)"; the pane shows the title and the muted line.
    std::size_t count = 0;
    // Each search resumes one byte after the previous hit, so every occurrence is counted once.
    for (std::size_t at = text.find("81.169.200.1:27960"); at != std::string::npos;
         at = text.find("81.169.200.1:27960", at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << text;
    // With no answer there is no player table with its Score column, no rules and no player count
    // line.
    EXPECT_EQ(text.find("Score"), std::string::npos);
    EXPECT_EQ(text.find("Rules"), std::string::npos);
    EXPECT_EQ(text.find("players ·"), std::string::npos);
}

TEST_F(DetailsPane, ALongMapLineIsCutAtACharacterBoundary)
{
    // 100 two-byte characters: the line's buffer ends inside one of them. Quake III keeps UTF-8 texts.
    harness.Browser().SelectGame(EGame::Quake3);
    // Each é is two bytes in UTF-8, so the map name is 200 bytes long.
    std::string map;
    for (int i = 0; i < 100; ++i)
        map += "é";
    SFakeAnswer answer{First, "long"};
    answer.map = map;
    const std::string text = DetailsOf(answer);
    // The cut line still starts with the map's own characters, so its first two find it.
    const std::string line = LineAt(text, "éé");
    ASSERT_FALSE(line.empty()) << text;
    // Valid UTF-8 shows the cut fell between characters. A length between 156 and 159 bytes shows
    // the 200-byte name was cut and not shown whole.
    EXPECT_TRUE(Qvl::Query::IsValidUtf8(line)) << line;
    EXPECT_LE(line.size(), 159u);
    EXPECT_GE(line.size(), 156u);
}

TEST_F(DetailsPane, TheButtonsActOnTheSelectedServer)
{
    harness.Answer({{First, "one"}});
    harness.window.SelectedServer(Game()) = ServerKey(First);
    harness.Frames(2);
    ImGuiWindow* details = QvlTest::FindWindow("/##details_");
    ASSERT_NE(details, nullptr);

    // The favourite button's ID comes from the part after ###, so its label can change with its
    // state while the lookup still finds it.
    const auto favourite = QvlTest::FindItem(harness, details, details->GetID("###favourite"));
    const auto join = QvlTest::FindItem(harness, details, details->GetID(QVL_ICON_PLAY " Join"));
    ASSERT_TRUE(favourite);
    ASSERT_TRUE(join);
    harness.Click(*favourite);
    // One click both marks the address as a favourite and writes saved settings holding exactly
    // one favourite.
    EXPECT_TRUE(harness.Browser().IsFavourite(First));
    EXPECT_TRUE(harness.browser.Saved()->Game(Game()).favourites.size() == 1);

    // With no way to start the game the Join button is disabled.
    harness.Click(*join);
    // No install exists yet, so the disabled button ignores the click and sets no status message.
    EXPECT_TRUE(harness.window.StatusMessage().empty());

    // After an install with its command is added, the redrawn button sits where it was found, so
    // the earlier item still hits it.
    harness.Browser().AddInstall(Game(), true, "quake3");
    harness.Frames(2);
    harness.Click(*join);
    // Joining spawns one process whose first argument is the install's command.
    ASSERT_EQ(harness.browser.processes->spawned.size(), 1u);
    EXPECT_EQ(harness.browser.processes->spawned[0][0], "quake3");
}

TEST_F(DetailsPane, JoinWithOpensTheLauncherList)
{
    harness.Answer({{First, "one"}});
    harness.window.SelectedServer(Game()) = ServerKey(First);
    harness.Browser().AddInstall(Game(), true, "quake3-first");
    harness.Browser().AddInstall(Game(), true, "quake3-second");
    harness.Frames(2);
    ImGuiWindow* details = QvlTest::FindWindow("/##details_");
    ASSERT_NE(details, nullptr);
    // Two installs make the pane offer a menu button for choosing one of them.
    const auto joinWith =
        QvlTest::FindItem(harness, details, details->GetID(QVL_ICON_PLAY " Join with " QVL_ICON_CARET_DOWN));
    ASSERT_TRUE(joinWith);
    harness.Click(*joinWith);
    ImGuiWindow* popup = QvlTest::TopPopup();
    ASSERT_NE(popup, nullptr);
    // The entry's ID is hashed the way ImGui does for nested ID scopes: "##launcher" inside
    // "install:1" inside the popup. The spawn shows that install:1 is the quake3-first install.
    const auto entry =
        QvlTest::FindItem(harness, popup, ImHashStr("##launcher", 0, ImHashStr("install:1", 0, popup->ID)));
    ASSERT_TRUE(entry);
    harness.Click(*entry);
    ASSERT_EQ(harness.browser.processes->spawned.size(), 1u);
    EXPECT_EQ(harness.browser.processes->spawned[0][0], "quake3-first");
}

TEST_F(DetailsPane, RefreshAsksTheEngineForTheSelectedServerAlone)
{
    harness.Answer({{First, "one"}, {Second, "two"}});
    harness.window.SelectedServer(Game()) = ServerKey(Second);
    harness.Frames(2);
    ImGuiWindow* details = QvlTest::FindWindow("/##details_");
    ASSERT_NE(details, nullptr);
    const auto refresh = QvlTest::FindItem(harness, details, details->GetID(QVL_ICON_REFRESH " Refresh"));
    ASSERT_TRUE(refresh);
    // Whole-list refreshes are counted before the click, so the last check proves the button asked
    // for one server only.
    const std::size_t listRefreshes = harness.browser.engine->refreshes.size();
    harness.Click(*refresh);
    ASSERT_EQ(harness.browser.engine->serverRefreshes.size(), 1u);
    EXPECT_EQ(harness.browser.engine->serverRefreshes[0].game, Game());
    EXPECT_EQ(harness.browser.engine->serverRefreshes[0].address, Second);
    EXPECT_EQ(harness.browser.engine->refreshes.size(), listRefreshes) << "not the whole list";
}

// Shares the DetailsPane fixture and adds the click on the copy button.
class DetailsPaneCopy : public DetailsPane
{
protected:
    // Clicks the copy button beside the address of the selected server.
    void ClickCopy()
    {
        // Second is selected instead of First, so the copied text shows that the pane copies the
        // selection and not simply the first server.
        harness.Answer({{First, "one"}, {Second, "two"}});
        harness.window.SelectedServer(Game()) = ServerKey(Second);
        harness.Frames(2);
        ImGuiWindow* details = QvlTest::FindWindow("/##details_");
        ASSERT_NE(details, nullptr);
        // Beside a text on its line, where FindItem's sweep does not look: found through the keyboard focus.
        const ImRect copy = QvlTest::ItemRect(harness.imgui, details, details->GetID(QVL_ICON_COPY "##copy"),
                                              [this] { harness.DrawWindow(); });
        // A zero width means the item was never found.
        ASSERT_GT(copy.GetWidth(), 0.0f);
        harness.Click(copy.GetCenter());
    }
};

// SDL video on its dummy driver, which keeps the clipboard inside the process, away from any desktop.
class CDummyVideo
{
public:
    // Override priority makes the dummy driver win over any environment setting. ready records
    // whether video started, so the destructor quits only what came up.
    CDummyVideo()
    {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
        ready = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    ~CDummyVideo()
    {
        if (ready)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The hint is reset either way, so later tests choose their driver again.
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    }
    CDummyVideo(const CDummyVideo&) = delete;
    CDummyVideo& operator=(const CDummyVideo&) = delete;

    std::string Clipboard() const
    {
        // SDL returns an allocated string that is released with SDL_free. A null result reads as
        // an empty string.
        char* text = SDL_GetClipboardText();
        std::string copied = text != nullptr ? text : "";
        SDL_free(text);
        return copied;
    }

    bool ready = false;
};

TEST_F(DetailsPaneCopy, CopiesTheAddressAndSaysSo)
{
    // The video lives until the test ends, so the copy and the read both see the same in-process
    // clipboard.
    const CDummyVideo video;
    ASSERT_TRUE(video.ready) << SDL_GetError();
    ClickCopy();
    EXPECT_EQ(video.Clipboard(), "81.169.200.2:27961");
    EXPECT_EQ(harness.window.StatusMessage(), "Copied 81.169.200.2:27961");
    EXPECT_NE(QvlTest::CaptureText(harness).find("Copied 81.169.200.2:27961"), std::string::npos)
        << "on the status line";
}

TEST_F(DetailsPaneCopy, WithoutAClipboardSaysTheCopyFailed)
{
    // No SDL video here: SDL has no clipboard to write to.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The failure shows only as a status message that names the address.
    ClickCopy();
    EXPECT_EQ(harness.window.StatusMessage(), "Cannot copy 81.169.200.2:27961 to the clipboard");
}

} // namespace
