// The servers table inside the real main window: sorting, selection, joining from the keyboard, the mouse
// and the row menu, and what a row and an empty list show.
#include "ui/ServersTable.h"

#include "MainWindowHarness.h"
#include "ViewProbe.h"
#include "query/GameText.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

using Qvl::Config::ESortColumn;
using Qvl::Config::SSortOrder;
using Qvl::Query::EGame;
using Qvl::Query::ServerKey;
using Qvl::Query::SServerAddress;
using QvlTest::CellCentre;
using QvlTest::CMainWindowHarness;
using QvlTest::SFakeAnswer;

constexpr SServerAddress First{0x51A9C801u, 27960}; // 81.169.200.1
constexpr SServerAddress Second{0x51A9C802u, 27961};
// Clicks aim at the name column because the first cell carries the favourite star button.
constexpr int NameColumn = 2;

class ServersTable : public ::testing::Test
{
protected:
    EGame Game() { return harness.Browser().CurrentGame(); }
    // Returns a reference, so a test can also set the selection directly, as the scroll test does.
    std::uint64_t& Selected() { return harness.window.SelectedServer(Game()); }
    // One entry per spawned process: the program first, then its arguments.
    const std::vector<std::vector<std::string>>& Spawned() { return harness.browser.processes->spawned; }

    // A command install per program: each is one more way to start the game.
    void AddCommands(std::initializer_list<const char*> programs)
    {
        for (const char* program : programs)
            harness.Browser().AddInstall(Game(), true, program);
    }

    // Two servers, the first row being First (both empty, sorted by players and then by address).
    void AnswerTwo(bool password = false)
    {
        SFakeAnswer first{First, "one"};
        first.password = password;
        harness.Answer({first, {Second, "two"}});
        // Two frames are drawn so the table has laid out its rows before any click.
        harness.Frames(2);
    }

    void ClickRow(int row) { harness.Click(CellCentre(row, NameColumn)); }

    // Opens a row's menu with a right click; the menu, or null when none opened.
    ImGuiWindow* OpenRowMenu(int row)
    {
        // A right click on the row's name cell; TopPopup gives null when no menu opened.
        harness.Click(CellCentre(row, NameColumn), ImGuiMouseButton_Right);
        return QvlTest::TopPopup();
    }

    // Clicks an item of the open menu; false when the menu has no such item.
    bool ClickMenuItem(ImGuiWindow* menu, const char* label)
    {
        // FindItem gives the item's position only when the menu has an item with that label's ID.
        const auto at = QvlTest::FindItem(harness, menu, QvlTest::MenuItemId(menu, label));
        if (at)
            harness.Click(*at);
        return at.has_value();
    }

    CMainWindowHarness harness;
};

TEST_F(ServersTable, AHeaderClickBecomesTheGamesSortOrderAndIsSavedWithTheNextSave)
{
    AnswerTwo();
    const SSortOrder before = harness.Browser().Settings().Game(Game()).sort;
    // The starting order is players, descending.
    ASSERT_EQ(before, (SSortOrder{ESortColumn::Players, false}));

    // The first click on Name sorts ascending (true); the second reverses it.
    harness.Click(QvlTest::HeaderCentre(NameColumn));
    EXPECT_EQ(harness.Browser().Settings().Game(Game()).sort, (SSortOrder{ESortColumn::Name, true}));
    // A sort change waits for the next save.
    const auto unsaved = harness.browser.Saved();
    // Saved is empty when nothing was written yet; if something was written, it still holds the
    // old order.
    if (unsaved)
    {
        EXPECT_EQ(unsaved->Game(Game()).sort, before);
    }

    harness.Click(QvlTest::HeaderCentre(NameColumn));
    EXPECT_EQ(harness.Browser().Settings().Game(Game()).sort, (SSortOrder{ESortColumn::Name, false}));
    // Stopping the browser writes the settings, which now carry the last click's order.
    harness.Browser().Stop();
    ASSERT_TRUE(harness.browser.Saved());
    EXPECT_EQ(harness.browser.Saved()->Game(Game()).sort, (SSortOrder{ESortColumn::Name, false}));
}

TEST_F(ServersTable, TheStoredOrderIsTheTablesFirstSortAndIsNotRequestedAgain)
{
    // A game whose table was never drawn: its table starts from the stored order.
    harness.Browser().SelectGame(EGame::Quake3);
    harness.Browser().SetSort({ESortColumn::Ping, true});
    AnswerTwo();
    const ImGuiTable* table = QvlTest::ServersTable();
    // The table uses one sort spec taken from the stored order: the column's user ID is the
    // ESortColumn value, and true gives ascending.
    ASSERT_EQ(table->SortSpecsMulti.Size, 0);
    EXPECT_EQ(table->SortSpecsSingle.ColumnUserID, static_cast<ImGuiID>(ESortColumn::Ping));
    EXPECT_EQ(table->SortSpecsSingle.SortDirection, ImGuiSortDirection_Ascending);
    // Starting the table from the stored order did not send a new sort request, so the setting is
    // unchanged.
    EXPECT_EQ(harness.Browser().Settings().Game(Game()).sort, (SSortOrder{ESortColumn::Ping, true}));
}

TEST_F(ServersTable, AClickSelectsTheRowAndTheSelectionStaysWithTheServer)
{
    AnswerTwo();
    // Row 0 is First and row 1 is Second, as AnswerTwo arranges.
    ClickRow(1);
    EXPECT_EQ(Selected(), ServerKey(Second));
    ClickRow(0);
    EXPECT_EQ(Selected(), ServerKey(First));
    // The favourite star sits over the first cell and is a button of its own.
    harness.Click(QvlTest::StarCentre(1));
    EXPECT_TRUE(harness.Browser().IsFavourite(Second));
    EXPECT_EQ(Selected(), ServerKey(First));
}

TEST_F(ServersTable, EnterWithoutASelectionDoesNothing)
{
    AnswerTwo();
    AddCommands({"quake3"});
    // A click below the rows gives the table the keyboard without selecting anything.
    harness.Click(CellCentre(6, NameColumn));
    ASSERT_EQ(Selected(), Qvl::Ui::NoSelection);
    harness.PressKey(ImGuiKey_Enter);
    harness.PressKey(ImGuiKey_KeypadEnter);
    EXPECT_TRUE(Spawned().empty());
    // Neither key opens the launcher list or writes a reason.
    EXPECT_EQ(QvlTest::TopPopup(), nullptr);
    EXPECT_TRUE(harness.window.StatusMessage().empty());
}

TEST_F(ServersTable, EnterWithOneWayToStartJoinsTheSelectedServer)
{
    for (const ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeypadEnter})
    {
        // Each key gets a fresh harness, so the spawned list and the selection start empty for
        // both.
        CMainWindowHarness fresh;
        fresh.Answer({{First, "one"}});
        fresh.Frames(2);
        // The install is added after the frames and still counts for the join.
        fresh.Browser().AddInstall(fresh.Browser().CurrentGame(), true, "quake3");
        fresh.Click(CellCentre(0, NameColumn));
        fresh.PressKey(key);
        ASSERT_EQ(fresh.browser.processes->spawned.size(), 1u) << key;
        EXPECT_EQ(fresh.browser.processes->spawned[0][0], "quake3");
        // The server's address text is among the spawned arguments.
        EXPECT_NE(fresh.browser.processes->spawned[0].end(),
                  std::find(fresh.browser.processes->spawned[0].begin(),
                            fresh.browser.processes->spawned[0].end(), First.ToString()));
    }
}

TEST_F(ServersTable, EnterWithNoWayToStartSaysWhyOnTheStatusLine)
{
    AnswerTwo();
    ClickRow(0);
    harness.PressKey(ImGuiKey_Enter);
    EXPECT_TRUE(Spawned().empty());
    // With no install there is no way to start, so nothing spawns and the status line explains
    // why.
    EXPECT_EQ(harness.window.StatusMessage().rfind("Cannot start ", 0), 0u) << harness.window.StatusMessage();
}

TEST_F(ServersTable, EnterWithTwoWaysOpensTheLauncherListAndAnEntryJoins)
{
    AnswerTwo();
    AddCommands({"quake3-first", "quake3-second"});
    ClickRow(1);
    // With two ways, Enter opens the launcher list instead of spawning.
    harness.PressKey(ImGuiKey_Enter);
    EXPECT_TRUE(Spawned().empty());
    ImGuiWindow* popup = QvlTest::TopPopup();
    ASSERT_NE(popup, nullptr);

    // The second install's entry joins the selected server with it.
    const ImGuiID entry = ImHashStr("##launcher", 0, ImHashStr("install:2", 0, popup->ID));
    const auto at = QvlTest::FindItem(harness, popup, entry);
    ASSERT_TRUE(at);
    harness.Click(*at);
    ASSERT_EQ(Spawned().size(), 1u);
    EXPECT_EQ(Spawned()[0][0], "quake3-second");
    EXPECT_NE(std::find(Spawned()[0].begin(), Spawned()[0].end(), Second.ToString()), Spawned()[0].end());
}

TEST_F(ServersTable, ADoubleClickJoinsWithOneWayAndOpensTheListWithTwo)
{
    AnswerTwo();
    AddCommands({"quake3"});
    // With one way, the double click both selects Second and joins it.
    harness.imgui.DoubleClick(CellCentre(1, NameColumn), [this] { harness.DrawWindow(); });
    ASSERT_EQ(Spawned().size(), 1u);
    EXPECT_EQ(Spawned()[0][0], "quake3");
    EXPECT_EQ(Selected(), ServerKey(Second));

    AddCommands({"quake3-other"});
    // After a second way is added, the double click opens the list and spawns nothing more.
    harness.imgui.DoubleClick(CellCentre(0, NameColumn), [this] { harness.DrawWindow(); });
    EXPECT_EQ(Spawned().size(), 1u);
    EXPECT_NE(QvlTest::TopPopup(), nullptr);
}

TEST_F(ServersTable, AJoinOnAPasswordServerLeavesTheJoinToThePasswordPrompt)
{
    AnswerTwo(true);
    AddCommands({"quake3"});
    ClickRow(0);
    ASSERT_EQ(Selected(), ServerKey(First));
    // The join goes to the password prompt: nothing spawns, and the status line stays empty.
    harness.PressKey(ImGuiKey_Enter);
    EXPECT_TRUE(Spawned().empty());
    EXPECT_TRUE(harness.window.StatusMessage().empty());
}

TEST_F(ServersTable, TheRowMenuTogglesTheFavouriteAndSavesAtOnce)
{
    AnswerTwo();
    ImGuiWindow* menu = OpenRowMenu(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Selected(), ServerKey(Second));
    ASSERT_TRUE(ClickMenuItem(menu, QVL_ICON_STAR " Add to favourites"));
    EXPECT_TRUE(harness.Browser().IsFavourite(Second));
    // Unlike a sort change, a favourite change is saved straight away.
    const auto saved = harness.browser.Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Game(Game()).favourites, (std::vector<SServerAddress>{Second}));

    // The favourite now sorts first; the menu offers the way back.
    const int row = harness.Browser().Servers()[harness.Browser().Rows()[0]].address == Second ? 0 : 1;
    menu = OpenRowMenu(row);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickMenuItem(menu, QVL_ICON_STAR " Remove from favourites"));
    EXPECT_FALSE(harness.Browser().IsFavourite(Second));
    EXPECT_TRUE(harness.browser.Saved()->Game(Game()).favourites.empty());
}

TEST_F(ServersTable, TheRowMenuJoinsOrOffersTheLaunchers)
{
    AnswerTwo();
    AddCommands({"quake3"});
    ImGuiWindow* menu = OpenRowMenu(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickMenuItem(menu, QVL_ICON_PLAY " Join"));
    ASSERT_EQ(Spawned().size(), 1u);

    AddCommands({"quake3-other"});
    menu = OpenRowMenu(0);
    ASSERT_NE(menu, nullptr);
    // With two ways, the plain Join item is gone and a "Join with" item takes its place.
    EXPECT_FALSE(QvlTest::FindItem(harness, menu, QvlTest::MenuItemId(menu, QVL_ICON_PLAY " Join")));
    EXPECT_TRUE(QvlTest::FindItem(harness, menu, menu->GetID(QVL_ICON_PLAY " Join with")));
}

struct SEmptyCase
{
    const char* name;
    bool refresh;     // a refresh was started
    bool refreshDone; // and ended
    bool servers;     // with servers that answered
    bool filtered;    // all of them filtered out
    const char* text;

    friend void PrintTo(const SEmptyCase& test, std::ostream* out) { *out << test.name; }
};

class ServersTableEmpty : public ::testing::TestWithParam<SEmptyCase>
{
};

TEST_P(ServersTableEmpty, SaysWhyThereIsNoRow)
{
    const SEmptyCase& test = GetParam();
    CMainWindowHarness harness;
    if (test.refresh)
    {
        std::vector<SFakeAnswer> answers;
        if (test.servers)
            answers.push_back({First, "one"});
        // An empty answer list still starts a refresh; refreshDone false leaves it running.
        harness.Answer(answers, test.refreshDone);
    }
    if (test.filtered)
    {
        Qvl::Config::SServerFilter filter;
        // No server name contains this search, so every row is filtered out.
        filter.search = "xyzzy";
        harness.Browser().SetFilter(filter);
    }
    harness.Frames(2);
    const std::string text = QvlTest::CaptureText(harness);
    for (const char* word : {"No server matches the filter", "Asking the masters…", "No servers"})
    {
        // "No servers" is not part of the others.
        EXPECT_EQ(text.find(word) != std::string::npos, std::string_view(word) == test.text) << word;
    }
}

// Never refreshed and still refreshing both show the asking text; a finished refresh with no
// answers shows "No servers"; rows hidden by the filter show the filter text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServersTableEmpty,
    ::testing::Values(SEmptyCase{"NeverRefreshed", false, false, false, false, "Asking the masters…"},
                      SEmptyCase{"Refreshing", true, false, false, false, "Asking the masters…"},
                      SEmptyCase{"RefreshFoundNothing", true, true, false, false, "No servers"},
                      SEmptyCase{"AllFiltered", true, true, true, true, "No server matches the filter"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ServersTable, AServerNotYetAnsweringShowsItsAddressStateAndDashes)
{
    // A favourite added by address, not heard from yet.
    harness.Answer({});
    // The address text is parsed as host:port; true means the server was added.
    ASSERT_TRUE(harness.Browser().AddServer("81.169.200.1:27960"));
    harness.Frames(2);

    const std::string text = QvlTest::CaptureText(harness);
    // An unanswered row shows its address, two spaces, then its state.
    const std::size_t row = text.find("81.169.200.1:27960  (waiting)");
    ASSERT_NE(row, std::string::npos) << text;
    const std::string line = text.substr(row, text.find('\n', row) - row);
    std::size_t dashes = 0;
    // Counts the em dashes on the row's line: the five columns with no answer yet show one each.
    for (std::size_t at = line.find("—"); at != std::string::npos; at = line.find("—", at + 1))
        ++dashes;
    EXPECT_EQ(dashes, 5u) << line;
}

TEST_F(ServersTable, AnAnsweredRowShowsItsTextsAsTheyAre)
{
    // Server texts are never format strings, and a name-less server shows its address.
    SFakeAnswer percent{First, "100% %s%n%d"};
    percent.map = "%x%%";
    // More players than slots are shown as they are: "20/16".
    percent.players = 20;
    percent.maxPlayers = 16;
    SFakeAnswer unnamed{Second, ""};
    // Zero maximum players is shown as "?", so 3 players gives "3/?".
    unnamed.maxPlayers = 0;
    unnamed.players = 3;
    harness.Answer({percent, unnamed});
    harness.Frames(2);
    const std::string text = QvlTest::CaptureText(harness);
    EXPECT_NE(text.find("100% %s%n%d"), std::string::npos) << text;
    EXPECT_NE(text.find("%x%%"), std::string::npos);
    EXPECT_NE(text.find("20/16"), std::string::npos);
    EXPECT_NE(text.find("3/?"), std::string::npos);
    EXPECT_NE(text.find("81.169.200.2:27961"), std::string::npos);
}

TEST_F(ServersTable, AScrollRequestBringsTheSelectedRowIntoViewOnce)
{
    std::vector<SFakeAnswer> answers;
    // Two hundred servers, enough rows to need scrolling.
    for (std::uint32_t i = 0; i < 200; ++i)
        answers.push_back({SServerAddress{0x51A9C900u + i, 27960}, "server"});
    harness.Answer(answers);
    harness.Frames(2);
    const SServerAddress last = harness.Browser().Servers()[harness.Browser().Rows().back()].address;
    // The last row's server is selected through the returned reference.
    Selected() = ServerKey(last);
    // A game selection asks for the scroll, as the sidebar does.
    Qvl::Ui::SFrameActions actions;
    // Selecting the current game again asks for the scroll, without changing the game.
    actions.selectGame = Game();
    harness.window.ApplyActions(harness.Browser(), actions);
    // The scroll is applied over the following frames.
    harness.Frames(3);
    const ImGuiTable* table = QvlTest::ServersTable();
    EXPECT_GT(table->InnerWindow->Scroll.y, 0.0f);
    // The last row needs the table scrolled to its maximum.
    EXPECT_FLOAT_EQ(table->InnerWindow->Scroll.y, table->InnerWindow->ScrollMax.y);

    // Scrolled once: the user's own scrolling is not undone.
    ImGui::SetScrollY(table->InnerWindow, 0.0f);
    harness.Frames(2);
    // The request was used up, so the table does not scroll back to the selection.
    EXPECT_EQ(QvlTest::ServersTable()->InnerWindow->Scroll.y, 0.0f);
}

TEST(ServersTablePing, ColoursByTheRoundTripTime)
{
    using Qvl::Ui::EPaletteColour;
    // 0 to 79 is good, 80 to 149 is medium, 150 and up is bad; each limit is tested on both sides.
    const std::pair<std::uint32_t, EPaletteColour> cases[] = {{0, EPaletteColour::Good},
                                                              {79, EPaletteColour::Good},
                                                              {80, EPaletteColour::Medium},
                                                              {149, EPaletteColour::Medium},
                                                              {150, EPaletteColour::Bad}};
    for (const auto& [ping, colour] : cases)
        EXPECT_EQ(Qvl::Ui::PingColour(ping), colour) << ping;
}

} // namespace
