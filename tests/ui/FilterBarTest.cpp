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

constexpr SServerAddress InGermany{0x51A9C801u, 27960}; // 81.169.200.1
constexpr SServerAddress InFrance{0xD41B300Au, 27960};  // 212.27.48.10
constexpr SServerAddress InSweden{0x82EF1201u, 27960};  // 130.239.18.1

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

    const SServerFilter& Stored(EGame game) { return view.Browser().Settings().Game(game).filter; }
    const SServerFilter& Stored() { return Stored(view.Browser().CurrentGame()); }
    ImGuiID SearchId() const { return view.ItemId("##search"); }
    ImGuiID ClearId() const { return view.ItemId("##clear-search"); }
    ImGuiID ActiveId() const { return ImGui::GetActiveID(); }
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
        return popup != nullptr && view.ClickItem(QvlTest::ItemIdIn(popup, label, pushed), popup->Rect());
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

    ASSERT_TRUE(view.ClickItem(SearchId()));
    view.Type("dm");
    EXPECT_EQ(Stored().search, "dm");
    EXPECT_EQ(Stored().maxPing, 100u) << "the other fields are sent along unchanged";
    EXPECT_FALSE(Stored().showEmpty);
    view.Type("6");
    EXPECT_EQ(Stored().search, "dm6") << "the list follows every key stroke";
    LeaveSearch();

    view.Browser().SelectGame(EGame::Quake3);
    view.Frame();
    EXPECT_EQ(view.text.find("{ dm6 }"), std::string::npos) << "another game's box starts from its own text";
    ASSERT_TRUE(view.ClickItem(SearchId()));
    view.Type("ctf");
    EXPECT_EQ(Stored(EGame::Quake3).search, "ctf");
    EXPECT_EQ(Stored(EGame::Kingpin).search, "dm6");
    LeaveSearch();

    view.Browser().SelectGame(EGame::Kingpin);
    view.Frame();
    EXPECT_NE(view.text.find("{ dm6 }"), std::string::npos) << view.text;
}

TEST_F(FilterBar, ClearButtonFollowsTheTextAtTheFrameStartAndClearingFocusesTheBox)
{
    view.Frame();
    EXPECT_EQ(view.lastItem, SearchId()) << "no clear button for an empty box";

    ASSERT_TRUE(view.ClickItem(SearchId()));
    view.Type("q");
    EXPECT_EQ(view.lastItem, SearchId()) << "the box was empty when the frame began";
    view.Frame();
    EXPECT_EQ(view.lastItem, ClearId());
    LeaveSearch();

    SServerFilter stored = Stored();
    stored.maxPing = 50;
    SetStored(stored);
    ASSERT_TRUE(view.ClickItem(ClearId()));
    EXPECT_EQ(Stored().search, "");
    EXPECT_EQ(Stored().maxPing, 50u);
    view.Frames(2);
    EXPECT_EQ(view.lastItem, SearchId());
    EXPECT_EQ(ActiveId(), SearchId()) << "the box has the keyboard focus again";
    view.Type("x");
    EXPECT_EQ(Stored().search, "x");
}

TEST_F(FilterBar, CtrlFFocusesTheSearchUnlessAPopupIsOpen)
{
    view.PressKey(ImGuiMod_Ctrl | ImGuiKey_F);
    view.Frame();
    EXPECT_EQ(ActiveId(), SearchId());
    view.Type("a");
    EXPECT_EQ(Stored().search, "a");
    LeaveSearch();
    ASSERT_NE(ActiveId(), SearchId());

    ASSERT_TRUE(view.ClickItem(view.ItemId(QVL_ICON_CARET_DOWN "##auto-refresh")));
    ASSERT_NE(QvlTest::TopPopup(), nullptr);
    view.PressKey(ImGuiMod_Ctrl | ImGuiKey_F);
    view.Frame();
    EXPECT_NE(ActiveId(), SearchId());
    EXPECT_NE(QvlTest::TopPopup(), nullptr) << "the menu stays open";
}

TEST_F(FilterBar, AutoRefreshMenuSetsThePeriod)
{
    view.Browser().SetAutoRefreshSeconds(90);
    ASSERT_TRUE(view.ClickItem(view.ItemId(QVL_ICON_CARET_DOWN "##auto-refresh")));
    EXPECT_NE(view.text.find("Auto-refresh"), std::string::npos);
    ASSERT_TRUE(ClickInPopup("Every 30 s"));
    EXPECT_EQ(view.Browser().Settings().autoRefreshSeconds, 30u);
    EXPECT_EQ(QvlTest::TopPopup(), nullptr);

    ASSERT_TRUE(view.ClickItem(view.ItemId(QVL_ICON_CARET_DOWN "##auto-refresh")));
    ASSERT_TRUE(ClickInPopup("Off"));
    EXPECT_EQ(view.Browser().Settings().autoRefreshSeconds, 0u);
}

TEST_F(FilterBar, RefreshButtonKeepsItsIdWhileRefreshing)
{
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
    const auto withMod = [](SServerAddress address, std::string mod)
    {
        SFakeAnswer answer(address);
        answer.extraRules = {{"gamename", std::move(mod)}};
        return answer;
    };
    // A mod name is the server's text: shown as it is, never read as a format.
    view.main.Answer({withMod(InGermany, "%d%%x"), withMod(InFrance, "baseq2")});
    ASSERT_EQ(view.Browser().Mods().size(), 2u);
    ASSERT_EQ(view.Browser().Mods()[0], "%d%%x");
    view.Frame();
    EXPECT_NE(view.text.find("Any mod"), std::string::npos);

    ASSERT_TRUE(view.ClickItem(view.ItemId("##mod")));
    ASSERT_TRUE(ClickInPopup("##text", {0}));
    EXPECT_EQ(Stored().mod, "%d%%x");
    view.Frame();
    EXPECT_NE(view.text.find("%d%%x"), std::string::npos) << view.text;

    ASSERT_TRUE(view.ClickItem(view.ItemId("##mod")));
    ASSERT_TRUE(ClickInPopup("Any mod"));
    EXPECT_EQ(Stored().mod, "");
}

TEST_F(FilterBar, CountryChoiceFromTheAnsweredServers)
{
    view.main.Answer({{InGermany}, {InFrance}, {InSweden}});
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
    EXPECT_NE(view.text.find("QQ"), std::string::npos);

    ASSERT_TRUE(view.ClickItem(view.ItemId("##country")));
    ASSERT_TRUE(ClickInPopup("Any country"));
    EXPECT_EQ(Stored().country, "");
}

} // namespace
