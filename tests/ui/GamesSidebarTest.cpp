// The games sidebar: selecting, hiding and showing games, the hidden-games tree and the cards' counters.
#include "ui/GamesSidebar.h"

#include "ViewHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;
using Qvl::Ui::SFrameActions;
using QvlTest::CViewHarness;
using QvlTest::SFakeAnswer;

constexpr SServerAddress First{0x51A9C801u, 27960}; // 81.169.200.1
// The two addresses differ, so the two answers count as two servers.
constexpr SServerAddress Second{0x51A9C802u, 27960};

// The enum's value is the id scope of each card's items.
int Number(EGame game)
{
    return static_cast<int>(game);
}

// Counts non-overlapping occurrences: each search resumes just past the previous match.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class GamesSidebar : public ::testing::Test
{
protected:
    // As wide as the sidebar starts.
    CViewHarness view{[](const auto& browser, auto& actions) { Qvl::Ui::DrawGamesSidebar(browser, actions); },
                      ImVec2(320.0f, 600.0f)};

    ImGuiID CardId(EGame game) const { return view.ItemId("##game", {Number(game)}); }
    ImGuiID HideId(EGame game) const { return view.ItemId("##hide", {Number(game)}); }
    ImGuiID ShowId(EGame game) const { return view.ItemId("##show", {Number(game)}); }
    // The settings flag that the hide and show buttons change.
    bool Listed(EGame game) { return view.Browser().Settings().Game(game).listed; }
};

TEST_F(GamesSidebar, ClickingACardSelectsItsGame)
{
    ASSERT_TRUE(view.ClickItem(CardId(EGame::Quake3)));
    EXPECT_EQ(view.Browser().CurrentGame(), EGame::Quake3);

    // The requests are cleared so that only the second click's requests are checked.
    view.requests.clear();
    ASSERT_TRUE(view.ClickItem(CardId(EGame::Quake3)));
    EXPECT_FALSE(view.AnyRequest([](const SFrameActions& actions) { return actions.selectGame.has_value(); }))
        << "the current game's card asks for nothing";

    ASSERT_TRUE(view.ClickItem(view.ItemId("##settings", {Number(EGame::Rtcw)})));
    EXPECT_TRUE(view.AnyRequest([](const SFrameActions& actions)
                                { return actions.openGameSettings == EGame::Rtcw; }));
    EXPECT_EQ(view.Browser().CurrentGame(), EGame::Quake3) << "a card's button does not select its game";
}

TEST_F(GamesSidebar, HiddenGamesGoIntoTheTreeAndComeBackFromIt)
{
    // view.text is what the last frame drew.
    EXPECT_EQ(view.text.find("hidden"), std::string::npos) << "no tree while every game is listed";

    ASSERT_TRUE(view.ClickItem(HideId(EGame::Rtcw)));
    EXPECT_FALSE(Listed(EGame::Rtcw));
    // A frame is drawn after hiding so the text reflects the change.
    view.Frame();
    EXPECT_NE(view.text.find("1 hidden game"), std::string::npos) << view.text;
    EXPECT_EQ(view.text.find("Return to Castle Wolfenstein"), std::string::npos) << "the tree starts closed";

    ASSERT_TRUE(view.ClickItem(HideId(EGame::Et)));
    view.Frame();
    EXPECT_NE(view.text.find("2 hidden games"), std::string::npos) << view.text;

    // The "###" id stays the same while the visible count in the label changes, which is why the
    // tree keeps its open state below.
    ASSERT_TRUE(view.ClickItem(view.ItemId("###hidden")));
    EXPECT_NE(view.text.find("Return to Castle Wolfenstein"), std::string::npos) << view.text;
    ASSERT_TRUE(view.ClickItem(ShowId(EGame::Rtcw)));
    EXPECT_TRUE(Listed(EGame::Rtcw));
    view.Frame();
    EXPECT_NE(view.text.find("1 hidden game"), std::string::npos) << "the same tree, still open";
    EXPECT_NE(view.text.find("Enemy Territory"), std::string::npos);
}

TEST_F(GamesSidebar, TheOnlyListedGameCannotBeHidden)
{
    // Four of the five games are hidden, leaving Kingpin as the only listed one.
    for (const EGame game : {EGame::Quake2, EGame::Rtcw, EGame::Et, EGame::Quake3})
        view.Browser().SetListed(game, false);
    view.Frame();
    EXPECT_NE(view.text.find("4 hidden games"), std::string::npos);

    view.requests.clear();
    ASSERT_TRUE(view.Find(HideId(EGame::Kingpin)));
    // Find leaves the mouse over the button, and ImGui reports the hovered item as disabled.
    EXPECT_TRUE(ImGui::GetCurrentContext()->HoveredIdIsDisabled);
    view.Click(ImGui::GetMousePos());
    EXPECT_FALSE(view.AnyRequest([](const SFrameActions& actions) { return actions.hideGame.has_value(); }));
    EXPECT_TRUE(Listed(EGame::Kingpin));
}

TEST_F(GamesSidebar, ACardCountsItsGameOnceItsFirstRefreshStarted)
{
    // Each of the five cards shows a dash until its game's first refresh has started.
    EXPECT_EQ(Count(view.text, "—"), 5u) << view.text;

    SFakeAnswer busy(First);
    busy.players = 3;
    SFakeAnswer quiet(Second);
    quiet.players = 2;
    // Two answers with 3 and 2 players give the card "2 servers · 5 players", and one dash goes.
    view.main.Answer({busy, quiet});
    view.Frame();
    EXPECT_NE(view.text.find("2 servers · 5 players"), std::string::npos) << view.text;
    EXPECT_EQ(Count(view.text, "—"), 4u);

    // Selecting Quake2 starts its refresh, so its card shows zeros before any answer and a third
    // dash goes.
    view.Browser().SelectGame(EGame::Quake2); // its first refresh starts
    view.Frame();
    EXPECT_NE(view.text.find("0 servers · 0 players"), std::string::npos) << view.text;
    EXPECT_EQ(Count(view.text, "—"), 3u);
}

} // namespace
