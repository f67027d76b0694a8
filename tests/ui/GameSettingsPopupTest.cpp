// The launch settings popup: its install rows, its buttons, and where a native dialog's answer goes. SDL's
// dialogs are replaced by stand-ins that only mark the slot pending; the tests answer through the slot as
// SDL's callback would.
#include "ui/GameSettingsPopup.h"

#include "ImGuiItems.h"
#include "browser/BrowserTestSupport.h"
#include "launch/Plans.h"
#include "ui/Icons.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Qvl::Query::EGame;

// Buttons are found by the ImGui id of their label, so these strings must match the popup's labels
// byte for byte, the icon prefix and the ellipsis character included.
constexpr const char* FolderButton = QVL_ICON_PLUS " Folder…";
constexpr const char* CommandButton = QVL_ICON_PLUS " Command";
// The status the popup must show when an answer arrives for an install that no longer exists.
constexpr const char* GoneText = "The install the dialog was for is gone, so the chosen path was not used";

// Counts how often each starter ran and keeps the folder dialog's default location, with nullopt
// when it was given none.
struct SStartedDialogs
{
    int files = 0;
    int folders = 0;
    std::optional<std::string> defaultLocation;
};

// The starters are plain function pointers with nowhere to keep their own state, so they record
// into this object, and SetUp clears it before each test.
SStartedDialogs Started;

// Marking the slot pending is what opening a dialog does, so the popup sees a dialog in flight
// until AnswerWith delivers an answer.
void StartFile(SDL_Window*)
{
    ++Started.files;
    Qvl::Ui::MarkFileDialogPending();
}

void StartFolder(SDL_Window*, const char* defaultLocation)
{
    ++Started.folders;
    Started.defaultLocation =
        defaultLocation != nullptr ? std::optional<std::string>(defaultLocation) : std::nullopt;
    Qvl::Ui::MarkFileDialogPending();
}

// Delivers a one-entry, null-terminated list to OnFileDialogDone with filter 0. A null path makes
// the first entry the terminator, which the tests use as a cancel.
void AnswerWith(const char* path)
{
    const char* files[] = {path, nullptr};
    Qvl::Ui::OnFileDialogDone(nullptr, files, 0);
}

class GameSettingsPopupTest : public ::testing::Test
{
protected:
    // The order matters: the counters are cleared and the model built before the popup receives
    // the recording starters, so no dialog the popup starts reaches SDL.
    void SetUp() override
    {
        Started = {};
        browser.Make();
        popup.SetDialogStarters({&StartFile, &StartFolder});
    }

    void TearDown() override
    {
        // The slot is the program's one global: leave it idle for the next test.
        if (Qvl::Ui::IsFileDialogPending())
        {
            // A list holding only the terminator answers the pending dialog as cancelled. The
            // result is then taken so nothing carries over into the next test.
            const char* none[] = {nullptr};
            Qvl::Ui::OnFileDialogDone(nullptr, none, 0);
            Qvl::Ui::TakeFileDialogResult();
        }
    }

    // A new model over an empty configuration, for the next case of a table.
    void Fresh()
    {
        // The saved settings are deleted before Make, so the new model loads nothing written by an
        // earlier case.
        std::filesystem::remove(browser.SettingsPath());
        browser.Make();
    }
    Qvl::Browser::CBrowser& Model() { return *browser.browser; }
    const std::vector<Qvl::Config::SInstall>& Installs(EGame game)
    {
        return Model().Settings().Game(game).installs;
    }
    // Reads the configuration as saved rather than the model in memory, or an empty list if
    // nothing is saved. Comparing it with Installs shows whether a change has been written yet.
    std::vector<Qvl::Config::SInstall> SavedInstalls(EGame game)
    {
        const auto saved = browser.Saved();
        return saved ? saved->Game(game).installs : std::vector<Qvl::Config::SInstall>{};
    }

    // Two frames are drawn after Open before the top popup window is returned. The result is null
    // if no popup is open.
    ImGuiWindow* OpenFor(EGame game)
    {
        popup.Open(game);
        imgui.Frames(2, draw);
        return QvlTest::TopPopup();
    }

    // Activates the item by id, then draws one frame so the popup handles the press.
    void Press(ImGuiID id)
    {
        QvlTest::Activate(id);
        imgui.Frame(draw);
    }

    QvlTest::CBrowserHarness browser;
    QvlTest::CImGuiHarness imgui;
    Qvl::Ui::CGameSettingsPopup popup;
    std::string status;
    // Every frame draws the popup inside a window, and status collects the messages the popup
    // reports.
    const std::function<void()> draw = QvlTest::InWindow([this] { popup.Draw(*browser.browser, status); });
};

TEST_F(GameSettingsPopupTest, AFolderInstallNeedsAGameWithAFolderLayout)
{
    // In this table only Kingpin and Rtcw have a folder layout.
    const struct
    {
        EGame game;
        bool folderLayout;
    } cases[] = {{EGame::Kingpin, true},
                 {EGame::Quake2, false},
                 {EGame::Rtcw, true},
                 {EGame::Et, false},
                 {EGame::Quake3, false}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(static_cast<int>(test.game));
        Started = {};
        ImGuiWindow* window = OpenFor(test.game);
        ASSERT_NE(window, nullptr);
        // The button is clicked at its centre with the mouse rather than activated by id, so a
        // disabled button receives a real click that must start no dialog.
        const ImRect button = QvlTest::ItemRect(imgui, window, window->GetID(FolderButton), draw);
        imgui.Click(button.GetCenter(), draw);
        EXPECT_EQ(Started.folders, test.folderLayout ? 1 : 0);
        if (test.folderLayout)
        {
            // A new install has no location yet, so the folder dialog opens with no default. The
            // cancel that follows leaves the slot idle for the next case.
            EXPECT_EQ(Started.defaultLocation, std::nullopt);
            AnswerWith(nullptr); // cancelled
            imgui.Frame(draw);
            continue;
        }
        // The disabled button says why.
        imgui.Frames(30, draw);
        const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_NE(tooltip, nullptr);
        EXPECT_TRUE(tooltip->Active);
        const std::string_view why = Qvl::Launch::LaunchErrorText(Qvl::Launch::ELaunchError::NoFolderLayout);
        // The tooltip's content width equals the width of the NoFolderLayout error text, which
        // shows that text is what the tooltip says.
        EXPECT_FLOAT_EQ(tooltip->ContentSize.x, ImGui::CalcTextSize(why.data(), why.data() + why.size()).x);

        // A command install always works.
        Press(window->GetID(CommandButton));
        ASSERT_EQ(Installs(test.game).size(), 1u);
        EXPECT_TRUE(Installs(test.game)[0].isCommand);
        // Adding a command install is saved at once, unlike the typed or picked edits tested
        // below.
        EXPECT_EQ(SavedInstalls(test.game).size(), 1u);
    }
}

TEST_F(GameSettingsPopupTest, APickedProgramBecomesTheWholeCommandQuoted)
{
    // The install starts with a whole command, and all of it must be replaced by the picked
    // program.
    Model().AddInstall(EGame::Quake3, true, "steam -applaunch 38430");
    ImGuiWindow* window = OpenFor(EGame::Quake3);
    ASSERT_NE(window, nullptr);
    // The {1} scope selects the button of the row for install id 1.
    Press(QvlTest::ItemId(window, "Program…", {1}));
    ASSERT_EQ(Started.files, 1);

    AnswerWith("/opt/my games/quake3");
    imgui.Frame(draw);
    ASSERT_EQ(Installs(EGame::Quake3).size(), 1u);
    // The picked path replaces the whole command and is wrapped in double quotes; the space in the
    // path shows why the quotes are needed.
    EXPECT_EQ(Installs(EGame::Quake3)[0].location, R"("/opt/my games/quake3")");
    ASSERT_EQ(popup.Rows().size(), 1u);
    // The row's edit text follows the model in the same frame.
    EXPECT_EQ(popup.Rows()[0].command, R"("/opt/my games/quake3")");
    // Like typing, picking a program waits for the next save.
    const std::vector<Qvl::Config::SInstall> saved = SavedInstalls(EGame::Quake3);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].location, "steam -applaunch 38430");
}

TEST_F(GameSettingsPopupTest, AFolderGoesToTheInstallThatAskedAfterThePopupClosedOrShowsAnotherGame)
{
    const struct
    {
        const char* what;
        std::function<void()> run;
    } meanwhile[] = {
        {"the popup closed",
         [this]
         {
             // A click beside the popup closes it.
             imgui.Click(ImVec2(1200.0f, 700.0f), draw);
             ASSERT_EQ(QvlTest::TopPopup(), nullptr);
         }},
        {"the popup shows another game", [this] { OpenFor(EGame::Quake3); }},
    };
    // One case per call: a failed ASSERT ends that case only.
    const auto check = [this](const auto& elsewhere)
    {
        SCOPED_TRACE(elsewhere.what);
        Fresh();
        Model().AddInstall(EGame::Kingpin, false, "/games/one");
        Model().AddInstall(EGame::Kingpin, false, "/games/two");
        ImGuiWindow* window = OpenFor(EGame::Kingpin);
        ASSERT_NE(window, nullptr);
        Press(QvlTest::ItemId(window, "Change…", {2}));
        EXPECT_EQ(Started.defaultLocation, "/games/two");
        elsewhere.run();

        // The answer must reach install 2 of Kingpin whatever the popup shows by then, leave
        // Quake3 untouched, and be saved at once, unlike a picked program.
        AnswerWith("/games/three");
        imgui.Frame(draw);
        ASSERT_EQ(Installs(EGame::Kingpin).size(), 2u);
        EXPECT_EQ(Installs(EGame::Kingpin)[0].location, "/games/one");
        EXPECT_EQ(Installs(EGame::Kingpin)[1].location, "/games/three");
        EXPECT_TRUE(Installs(EGame::Quake3).empty());
        const std::vector<Qvl::Config::SInstall> saved = SavedInstalls(EGame::Kingpin);
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[1].location, "/games/three");
    };
    for (const auto& elsewhere : meanwhile)
        check(elsewhere);
}

TEST_F(GameSettingsPopupTest, ANewFolderIsAddedToTheGameThatAsked)
{
    ImGuiWindow* window = OpenFor(EGame::Rtcw);
    ASSERT_NE(window, nullptr);
    Press(window->GetID(FolderButton));
    ASSERT_EQ(Started.folders, 1);
    OpenFor(EGame::Quake2);

    AnswerWith("/games/rtcw");
    imgui.Frame(draw);
    ASSERT_EQ(SavedInstalls(EGame::Rtcw).size(), 1u);
    EXPECT_FALSE(SavedInstalls(EGame::Rtcw)[0].isCommand);
    EXPECT_EQ(SavedInstalls(EGame::Rtcw)[0].location, "/games/rtcw");
    EXPECT_TRUE(Installs(EGame::Quake2).empty());
}

TEST_F(GameSettingsPopupTest, AnAnswerForAnInstallRemovedMeanwhileChangesNothing)
{
    const struct
    {
        // The cases cover each kind of install that can ask, with and without another install
        // taking over its id.
        bool command;  // the install that asked
        bool idReused; // a new install of the other kind took its id meanwhile
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "command " << test.command << ", id reused " << test.idReused);
        Fresh();
        status.clear();
        Model().AddInstall(EGame::Kingpin, false, "/games/one");
        Model().AddInstall(EGame::Kingpin, test.command, test.command ? "kingpin" : "/games/two");
        ImGuiWindow* window = OpenFor(EGame::Kingpin);
        ASSERT_NE(window, nullptr);
        Press(QvlTest::ItemId(window, test.command ? "Program…" : "Change…", {2}));
        ASSERT_TRUE(Qvl::Ui::IsFileDialogPending());

        // With idReused, the install added next is of the other kind and holds id 2, so matching
        // the id alone is not enough to accept the answer.
        Model().RemoveInstall(EGame::Kingpin, 2);
        if (test.idReused)
            Model().AddInstall(EGame::Kingpin, !test.command, test.command ? "/games/other" : "other");
        // The installs are copied before the answer, which must leave them unchanged and set
        // status to GoneText.
        const std::vector<Qvl::Config::SInstall> before = Installs(EGame::Kingpin);
        AnswerWith("/games/chosen");
        imgui.Frame(draw);
        EXPECT_EQ(Installs(EGame::Kingpin), before);
        EXPECT_EQ(status, GoneText);
    }
}

TEST_F(GameSettingsPopupTest, RowsFollowARenameAndARemovalInTheSameFrame)
{
    // The three installs get ids 1, 2 and 3.
    for (const char* command : {"a", "b", "c"})
        Model().AddInstall(EGame::Quake3, true, command);
    ImGuiWindow* window = OpenFor(EGame::Quake3);
    ASSERT_NE(window, nullptr);
    // Pressing the name field of install 1 makes it the active item, so the typing below goes into
    // it.
    Press(QvlTest::ItemId(window, "##name", {1}));
    ASSERT_EQ(GImGui->ActiveId, QvlTest::ItemId(window, "##name", {1}));

    // In one frame: the first install's name typed, the second install removed.
    imgui.Type("Base");
    // The remove press is handled in the same frame that carries the typed name.
    Press(QvlTest::ItemId(window, "##remove", {2}));
    // Install 1 is renamed, install 2 is gone and install 3 is untouched, in memory and in the
    // saved file alike.
    const std::vector<Qvl::Config::SInstall> expected = {{1, "Base", true, "a"}, {3, "", true, "c"}};
    EXPECT_EQ(Installs(EGame::Quake3), expected);
    EXPECT_EQ(SavedInstalls(EGame::Quake3), expected);
    ASSERT_EQ(Model().Installs(EGame::Quake3).size(), 2u);
    EXPECT_EQ(Model().Installs(EGame::Quake3)[0].name, "Base");

    // The popup's rows are rebuilt in the next frame.
    imgui.Frame(draw);
    ASSERT_EQ(popup.Rows().size(), 2u);
    EXPECT_EQ(popup.Rows()[0].id, 1u);
    EXPECT_EQ(popup.Rows()[0].name, "Base");
    EXPECT_EQ(popup.Rows()[0].command, "a");
    EXPECT_EQ(popup.Rows()[1].id, 3u);
    EXPECT_EQ(popup.Rows()[1].command, "c");
}

TEST_F(GameSettingsPopupTest, TheCommandNoteShowsInTheFrameTheFirstCommandIsAdded)
{
    ImGuiWindow* window = OpenFor(EGame::Kingpin);
    ASSERT_NE(window, nullptr);
    // The content height before the press, measured from the window's top.
    const float before = window->DC.CursorMaxPos.y - window->Pos.y;
    Press(window->GetID(CommandButton));
    ASSERT_EQ(Installs(EGame::Kingpin).size(), 1u);
    // The new row comes in the next frame; the note, read after the change, in this one.
    EXPECT_FLOAT_EQ(window->DC.CursorMaxPos.y - window->Pos.y - before,
                    ImGui::GetTextLineHeightWithSpacing());
}

TEST_F(GameSettingsPopupTest, AFailedDialogOrAPathThatIsNotUtf8IsOnlyReported)
{
    Model().AddInstall(EGame::Kingpin, false, "/games/one");
    const struct
    {
        std::function<void()> answer;
        std::string status;
    } cases[] = {
        {[]
         {
             // A null list after SDL_SetError is how a failed dialog answers, and the popup
             // reports it using SDL's message.
             SDL_SetError("%s", "no portal and no zenity");
             Qvl::Ui::OnFileDialogDone(nullptr, nullptr, 0);
         },
         "The file dialog failed: no portal and no zenity"},
        {[] { AnswerWith("/games/\xFF"); }, "The chosen path is not valid UTF-8, so Quorvel cannot keep it"},
    };
    // One case per call: a failed ASSERT ends that case only.
    const auto check = [this](const auto& test)
    {
        SCOPED_TRACE(test.status);
        ImGuiWindow* window = OpenFor(EGame::Kingpin);
        ASSERT_NE(window, nullptr);
        Press(QvlTest::ItemId(window, "Change…", {1}));
        test.answer();
        imgui.Frame(draw);
        EXPECT_EQ(status, test.status);
        ASSERT_EQ(Installs(EGame::Kingpin).size(), 1u);
        EXPECT_EQ(Installs(EGame::Kingpin)[0].location, "/games/one");
        // Either answer leaves the slot idle and the install's location unchanged.
        EXPECT_FALSE(Qvl::Ui::IsFileDialogPending());
    };
    for (const auto& test : cases)
        check(test);
}

} // namespace
