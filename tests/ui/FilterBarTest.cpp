// The filter bar: its labels, the search box and its clear button, Ctrl+F, the auto-refresh menu and the
// mod and country choices, each change reaching the model as a whole filter.
#include "ui/FilterBar.h"

#include "ViewHarness.h"
#include "browser/CountryTable.h"
#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

using Qvl::Config::NoPingLimit;
using Qvl::Config::SServerFilter;
using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;
using QvlTest::CViewHarness;
using QvlTest::SFakeAnswer;

// The three addresses belong to three different countries, which the country test expects in the
// order France, Germany, Sweden.
constexpr SServerAddress InGermany{0x51A9C801u, 27960}; // 81.169.200.1
constexpr SServerAddress InFrance{0xD41B300Au, 27960};  // 212.27.48.10
constexpr SServerAddress InSweden{0x82EF1201u, 27960};  // 130.239.18.1

// One value serves as a ping in milliseconds and as a period in seconds. Whole minutes print as
// min and all others as s, so 60 gives "Every 1 min" but 75 gives "Every 75 s". 0 means Off and
// NoPingLimit means Any ping.
TEST(FilterBarLabels, PingAndAutoRefreshTexts)
{
    struct SCase
    {
        std::uint32_t value;
        const char* ping;
        const char* period;
    };
    const SCase cases[] = {
        {0, "Ping ≤ 0 ms", "Off"},
        {30, "Ping ≤ 30 ms", "Every 30 s"},
        {60, "Ping ≤ 60 ms", "Every 1 min"},
        {75, "Ping ≤ 75 ms", "Every 75 s"},
        {90, "Ping ≤ 90 ms", "Every 90 s"},
        {300, "Ping ≤ 300 ms", "Every 5 min"},
        {3600, "Ping ≤ 3600 ms", "Every 60 min"},
        {NoPingLimit, "Any ping", "Every 4294967295 s"},
    };
    for (const SCase& test : cases)
    {
        // 32 bytes hold every label in the table, the longest being "Every 4294967295 s".
        char buffer[32];
        EXPECT_EQ(Qvl::Ui::PingLabel(test.value, buffer), test.ping);
        EXPECT_EQ(std::string(buffer), test.ping) << "written into the caller's buffer";
        EXPECT_EQ(Qvl::Ui::AutoRefreshLabel(test.value, buffer), test.period);
    }
}

class FilterBar : public ::testing::Test
{
protected:
    Qvl::Ui::CFilterBar bar;
    // The bar alone over the width of the window, one row high.
    CViewHarness view{[this](const auto& browser, auto& actions) { bar.Draw(browser, actions); },
                      ImVec2(1280.0f, 40.0f)};

    // The filter stored in the browser's settings for a game. The overload without a game reads
    // the current game's filter.
    const SServerFilter& Stored(EGame game) { return view.Browser().Settings().Game(game).filter; }
    const SServerFilter& Stored() { return Stored(view.Browser().CurrentGame()); }
    // The search box and its clear button, looked up by ID in the bar's window.
    ImGuiID SearchId() const { return view.ItemId("##search"); }
    ImGuiID ClearId() const { return view.ItemId("##clear-search"); }
    ImGuiID ActiveId() const { return ImGui::GetActiveID(); }
    // Stores a filter straight into the browser and draws one frame, so the bar starts from that
    // filter.
    void SetStored(const SServerFilter& filter)
    {
        view.Browser().SetFilter(filter);
        view.Frame();
    }
    // Clicks the item of the open popup, once the popup has its size (its first frame only measures it).
    bool ClickInPopup(const char* label, std::initializer_list<int> pushed = {})
    {
        view.Frames(2);
        ImGuiWindow* popup = QvlTest::TopPopup();
        // The item's ID is built in the popup's scope with any pushed IDs. The click only counts
        // when the item lies inside the popup's rectangle.
        return popup != nullptr && view.ClickItem(QvlTest::ItemId(popup, label, pushed), popup->Rect());
    }
    // Ends the typing, so that the mouse reaches other items again.
    void LeaveSearch() { view.PressKey(ImGuiKey_Enter); }
};

TEST_F(FilterBar, TypingSendsTheWholeFilterAndTheTextStaysWithItsGame)
{
    SServerFilter stored;
    stored.maxPing = 100;
    stored.showEmpty = false;
    SetStored(stored);

    // Clicking the box gives it the keyboard focus for typing.
    ASSERT_TRUE(view.ClickItem(SearchId()));
    view.Type("dm");
    // Each keystroke sends the whole filter: the search changes, while maxPing and showEmpty come
    // back as stored.
    EXPECT_EQ(Stored().search, "dm");
    EXPECT_EQ(Stored().maxPing, 100u) << "the other fields are sent along unchanged";
    EXPECT_FALSE(Stored().showEmpty);
    view.Type("6");
    EXPECT_EQ(Stored().search, "dm6") << "the list follows every key stroke";
    LeaveSearch();

    view.Browser().SelectGame(EGame::Quake3);
    view.Frame();
    // The capture shows an input's text inside braces, so a missing "{ dm6 }" means the Quake III
    // box does not show Kingpin's text.
    EXPECT_EQ(view.text.find("{ dm6 }"), std::string::npos) << "another game's box starts from its own text";
    ASSERT_TRUE(view.ClickItem(SearchId()));
    view.Type("ctf");
    EXPECT_EQ(Stored(EGame::Quake3).search, "ctf");
    EXPECT_EQ(Stored(EGame::Kingpin).search, "dm6");
    LeaveSearch();

    view.Browser().SelectGame(EGame::Kingpin);
    view.Frame();
    // Back on Kingpin, the box shows its game's stored text again.
    EXPECT_NE(view.text.find("{ dm6 }"), std::string::npos) << view.text;
}

TEST_F(FilterBar, ClearButtonFollowsTheTextAtTheFrameStartAndClearingFocusesTheBox)
{
    view.Frame();
    // lastItem is the last item the bar drew. With an empty box that is the search box itself.
    EXPECT_EQ(view.lastItem, SearchId()) << "no clear button for an empty box";

    ASSERT_TRUE(view.ClickItem(SearchId()));
    view.Type("q");
    // The clear button depends on the text when the frame began, so the frame that took the
    // keystroke still ends with the box.
    EXPECT_EQ(view.lastItem, SearchId()) << "the box was empty when the frame began";
    view.Frame();
    EXPECT_EQ(view.lastItem, ClearId());
    LeaveSearch();

    SServerFilter stored = Stored();
    stored.maxPing = 50;
    SetStored(stored);
    ASSERT_TRUE(view.ClickItem(ClearId()));
    // Clearing sends the whole filter with only the search emptied, so the stored maxPing of 50
    // survives.
    EXPECT_EQ(Stored().search, "");
    EXPECT_EQ(Stored().maxPing, 50u);
    view.Frames(2);
    // Two frames later the box is again the last item and holds the active ID, so typing goes
    // straight into it.
    EXPECT_EQ(view.lastItem, SearchId());
    EXPECT_EQ(ActiveId(), SearchId()) << "the box has the keyboard focus again";
    view.Type("x");
    EXPECT_EQ(Stored().search, "x");
}

TEST_F(FilterBar, CtrlFFocusesTheSearchUnlessAPopupIsOpen)
{
    view.PressKey(ImGuiMod_Ctrl | ImGuiKey_F);
    view.Frame();
    // Ctrl+F gives the search box the active ID by the next frame.
    EXPECT_EQ(ActiveId(), SearchId());
    view.Type("a");
    EXPECT_EQ(Stored().search, "a");
    LeaveSearch();
    // Enter ended the typing, so the box is no longer active before the menu opens.
    ASSERT_NE(ActiveId(), SearchId());

    ASSERT_TRUE(view.ClickItem(view.ItemId(QVL_ICON_CARET_DOWN "##auto-refresh")));
    ASSERT_NE(QvlTest::TopPopup(), nullptr);
    // With the auto-refresh menu open, Ctrl+F must leave the focus where it is and keep the menu
    // open.
    view.PressKey(ImGuiMod_Ctrl | ImGuiKey_F);
    view.Frame();
    EXPECT_NE(ActiveId(), SearchId());
    EXPECT_NE(QvlTest::TopPopup(), nullptr) << "the menu stays open";
}

TEST_F(FilterBar, AutoRefreshMenuSetsThePeriod)
{
    // The period starts at 90, so choosing 30 is a real change.
    view.Browser().SetAutoRefreshSeconds(90);
    ASSERT_TRUE(view.ClickItem(view.ItemId(QVL_ICON_CARET_DOWN "##auto-refresh")));
    EXPECT_NE(view.text.find("Auto-refresh"), std::string::npos);
    ASSERT_TRUE(ClickInPopup("Every 30 s"));
    EXPECT_EQ(view.Browser().Settings().autoRefreshSeconds, 30u);
    // Choosing an entry closes the menu.
    EXPECT_EQ(QvlTest::TopPopup(), nullptr);

    ASSERT_TRUE(view.ClickItem(view.ItemId(QVL_ICON_CARET_DOWN "##auto-refresh")));
    ASSERT_TRUE(ClickInPopup("Off"));
    EXPECT_EQ(view.Browser().Settings().autoRefreshSeconds, 0u);
}

TEST_F(FilterBar, RefreshButtonKeepsItsIdWhileRefreshing)
{
    // A refresh of the current game, Kingpin, is started so the button shows its busy label. Its
    // ID comes from ###refresh and does not change with the label.
    view.Browser().RefreshGame();
    view.Frame();
    ASSERT_TRUE(view.Browser().GameStatus(EGame::Kingpin).refreshing);
    EXPECT_NE(view.text.find("Refreshing…"), std::string::npos);
    const std::size_t refreshes = view.main.browser.engine->refreshes.size();
    ASSERT_TRUE(view.ClickItem(view.ItemId("###refresh")));
    EXPECT_EQ(view.main.browser.engine->refreshes.size(), refreshes + 1) << "usable while a refresh runs";
}

TEST_F(FilterBar, ModChoiceFromTheAnsweredServers)
{
    // A server's mod comes from its gamename rule.
    const auto withMod = [](SServerAddress address, std::string mod)
    {
        SFakeAnswer answer(address);
        answer.extraRules = {{"gamename", std::move(mod)}};
        return answer;
    };
    // A mod name is the server's text: shown as it is, never read as a format.
    view.main.Answer({withMod(InGermany, "%d%%x"), withMod(InFrance, "baseq2")});
    ASSERT_EQ(view.Browser().Mods().size(), 2u);
    // The format-looking name is first in Mods(), so it is the popup's entry with pushed index 0.
    ASSERT_EQ(view.Browser().Mods()[0], "%d%%x");
    view.Frame();
    EXPECT_NE(view.text.find("Any mod"), std::string::npos);

    ASSERT_TRUE(view.ClickItem(view.ItemId("##mod")));
    // Mod entries carry the ID ##text under their index in Mods().
    ASSERT_TRUE(ClickInPopup("##text", {0}));
    EXPECT_EQ(Stored().mod, "%d%%x");
    view.Frame();
    // The box's preview shows the name literally, with its % signs kept.
    EXPECT_NE(view.text.find("%d%%x"), std::string::npos) << view.text;

    ASSERT_TRUE(view.ClickItem(view.ItemId("##mod")));
    ASSERT_TRUE(ClickInPopup("Any mod"));
    // Any mod stores an empty mod.
    EXPECT_EQ(Stored().mod, "");
}

TEST_F(FilterBar, CountryChoiceFromTheAnsweredServers)
{
    view.main.Answer({{InGermany}, {InFrance}, {InSweden}});
    // FindCountry gives France's index in the country table. The popup pushes that index for
    // France's entry.
    const std::int32_t france = Qvl::Geo::FindCountry("FR");
    ASSERT_EQ(view.Browser().Countries().size(), 3u);
    ASSERT_EQ(view.Browser().Countries()[0], france) << "ordered by name: France, Germany, Sweden";
    view.Frame();
    EXPECT_NE(view.text.find("Any country"), std::string::npos);

    ASSERT_TRUE(view.ClickItem(view.ItemId("##country")));
    ASSERT_TRUE(ClickInPopup("##country", {france}));
    EXPECT_EQ(Stored().country, "FR");
    view.Frame();
    EXPECT_NE(view.text.find("France"), std::string::npos) << "the preview names the country";

    // A code from a hand-edited file that the table does not know is shown as it is.
    SServerFilter stored = Stored();
    stored.country = "QQ";
    SetStored(stored);
    // The unknown code is stored without a check and shown as its two letters.
    EXPECT_NE(view.text.find("QQ"), std::string::npos);

    ASSERT_TRUE(view.ClickItem(view.ItemId("##country")));
    ASSERT_TRUE(ClickInPopup("Any country"));
    // Any country stores an empty code.
    EXPECT_EQ(Stored().country, "");
}

TEST_F(FilterBar, EmptyAndFullCheckBoxesChangeTheFilterAndTheRows)
{
    SFakeAnswer empty(InGermany, "empty");
    SFakeAnswer full(InFrance, "full");
    full.players = 16;
    SFakeAnswer half(InSweden, "half");
    half.players = 8;
    view.main.Answer({empty, full, half});
    SServerFilter stored = Stored();
    // A maxPing of 100 keeps all three servers listed at first, and each checkbox click must send
    // it back unchanged.
    stored.maxPing = 100;
    SetStored(stored);
    // Joins the names of the visible rows in row order, each followed by a space.
    const auto shown = [this]
    {
        std::string names;
        for (const std::uint32_t row : view.Browser().Rows())
            names += view.Browser().Servers()[row].name.text + " ";
        return names;
    };
    ASSERT_EQ(view.Browser().Rows().size(), 3u);

    ASSERT_TRUE(view.ClickItem(view.ItemId("Empty")));
    EXPECT_FALSE(Stored().showEmpty);
    EXPECT_TRUE(Stored().showFull);
    EXPECT_EQ(Stored().maxPing, 100u) << "the other fields are sent along unchanged";
    EXPECT_EQ(shown().find("empty"), std::string::npos) << shown();
    EXPECT_EQ(view.Browser().Rows().size(), 2u) << shown();
    view.Frame();
    // The capture draws checkboxes as [ ] or [x] before their labels.
    EXPECT_NE(view.text.find("[ ] Empty"), std::string::npos) << view.text;
    EXPECT_NE(view.text.find("[x] Full"), std::string::npos) << view.text;

    ASSERT_TRUE(view.ClickItem(view.ItemId("Full")));
    EXPECT_FALSE(Stored().showEmpty);
    EXPECT_FALSE(Stored().showFull);
    // With both boxes off only the half-full server is left.
    EXPECT_EQ(shown(), "half ");
    view.Frame();
    EXPECT_NE(view.text.find("[ ] Full"), std::string::npos) << view.text;

    ASSERT_TRUE(view.ClickItem(view.ItemId("Empty")));
    EXPECT_TRUE(Stored().showEmpty);
    EXPECT_FALSE(Stored().showFull);
    // Empty turned back on brings the empty server back, while Full stays off, so two rows remain
    // and the full server is not among them.
    EXPECT_EQ(view.Browser().Rows().size(), 2u) << shown();
    EXPECT_EQ(shown().find("full"), std::string::npos) << shown();
}

// Adds opening the ping list and counting its selected entries.
class FilterBarPing : public FilterBar
{
protected:
    // The entries of the open ping list drawn as selected: a selected, unhovered selectable is a rectangle of
    // the header colour.
    static int SelectedEntries()
    {
        const ImGuiWindow* popup = QvlTest::TopPopup();
        if (popup == nullptr)
            return -1;
        // Each selected entry's rectangle gives four vertices in the header colour, so four such
        // vertices mean one entry. -1 means no popup is open.
        const ImU32 header = ImGui::GetColorU32(ImGuiCol_Header);
        int corners = 0;
        for (const ImDrawVert& vertex : popup->DrawList->VtxBuffer)
            corners += vertex.col == header ? 1 : 0;
        return corners / 4;
    }

    bool OpenList()
    {
        if (!view.ClickItem(view.ItemId("##ping")))
            return false;
        // Its first frame only measures the list; the mouse stays on the box, off the entries.
        view.Frames(2);
        // True only once the list popup is open.
        return QvlTest::TopPopup() != nullptr;
    }
};

TEST_F(FilterBarPing, AStoredLimitOutsideTheListIsShownAndKept)
{
    SServerFilter stored = Stored();
    stored.maxPing = 75;
    SetStored(stored);
    view.Frames(2);
    // 75 is not in the list, yet the box shows its own label for it.
    EXPECT_NE(view.text.find("{ Ping ≤ 75 ms }"), std::string::npos) << view.text;

    ASSERT_TRUE(OpenList());
    // None of the entries is drawn as selected for a stored 75.
    EXPECT_EQ(SelectedEntries(), 0) << "75 is none of the entries";
    view.PressKey(ImGuiKey_Escape);
    view.Frames(2);
    EXPECT_EQ(QvlTest::TopPopup(), nullptr);
    EXPECT_EQ(Stored().maxPing, 75u) << "looking at the list changes nothing";
    // No frame produced a filter request while the list was open and closed.
    EXPECT_FALSE(view.AnyRequest([](const auto& actions) { return actions.filter.has_value(); }));
    EXPECT_NE(view.text.find("{ Ping ≤ 75 ms }"), std::string::npos) << view.text;
}

TEST_F(FilterBarPing, ChoosingAnEntrySetsTheLimit)
{
    SServerFilter stored = Stored();
    // showFull is turned off to check that choosing a ping keeps it.
    stored.showFull = false;
    SetStored(stored);
    EXPECT_NE(view.text.find("{ Any ping }"), std::string::npos) << view.text;
    ASSERT_TRUE(OpenList());
    // The stored limit is NoPingLimit here, so Any ping is the one selected entry.
    EXPECT_EQ(SelectedEntries(), 1) << "Any ping";

    ASSERT_TRUE(ClickInPopup("Ping ≤ 50 ms"));
    EXPECT_EQ(Stored().maxPing, 50u);
    EXPECT_FALSE(Stored().showFull) << "the other fields are sent along unchanged";
    view.Frame();
    EXPECT_NE(view.text.find("{ Ping ≤ 50 ms }"), std::string::npos) << view.text;

    ASSERT_TRUE(OpenList());
    // After 50 is chosen, exactly one entry is selected again.
    EXPECT_EQ(SelectedEntries(), 1);
    ASSERT_TRUE(ClickInPopup("Ping ≤ 250 ms"));
    EXPECT_EQ(Stored().maxPing, 250u);

    ASSERT_TRUE(OpenList());
    ASSERT_TRUE(ClickInPopup("Any ping"));
    // Any ping stores NoPingLimit.
    EXPECT_EQ(Stored().maxPing, NoPingLimit);
}

} // namespace
