/*
 * Draws the games sidebar: one card per listed game, with its name, a refresh icon while it
 * refreshes, server and player counters, and hide and settings buttons, followed by a collapsible
 * tree of hidden games, each with show and settings buttons. Every click only writes a request
 * into SFrameActions; the browser is only read. A card is an invisible button laid under its text,
 * with overlap allowed so the icon buttons drawn over it take their own clicks.
 */
#include "ui/GamesSidebar.h"

#include "ui/Icons.h"
#include "ui/TextBuffer.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>

namespace Qvl::Ui
{

namespace
{

// Corner radius of a card, in font sizes.
constexpr float CardRoundingEm = 0.5f;

// Where a row's pieces go: the text starts inside the frame padding, the icon buttons end at its right.
struct SRowLayout
{
    // The row's top-left corner in screen space.
    ImVec2 position;
    float width = 0.0f;
    float lineHeight = 0.0f;
    ImVec2 padding;
    // Horizontal inner item spacing, used as the gap between neighbouring icons.
    float inner = 0.0f;

    static SRowLayout AtCursor()
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        return {ImGui::GetCursorScreenPos(), ImGui::GetContentRegionAvail().x, ImGui::GetTextLineHeight(),
                style.FramePadding, style.ItemInnerSpacing.x};
    }
    // The right edge that the icons end at, one frame padding inside the available width.
    float Right() const { return position.x + width - padding.x; }
};

ImU32 Colour(EPaletteColour colour)
{
    return ImGui::GetColorU32(PaletteColour(colour));
}

ImU32 CardBackground(bool current, bool held, bool hovered)
{
    // The current game's card uses the accent colour at alpha 0.16, 0.22 when hovered and 0.30
    // when held, so it deepens as the mouse engages. Other cards use the theme's frame colours.
    if (current)
    {
        ImVec4 accent = PaletteColour(EPaletteColour::Accent);
        accent.w = held ? 0.30f : hovered ? 0.22f : 0.16f;
        return ImGui::GetColorU32(accent);
    }
    return ImGui::GetColorU32(held      ? ImGuiCol_FrameBgActive
                              : hovered ? ImGuiCol_FrameBgHovered
                                        : ImGuiCol_FrameBg);
}

void DrawGameCard(const Browser::CBrowser& browser, const Query::SGameDefinition& game, std::size_t listed,
                  SFrameActions& actions)
{
    const Browser::SGameStatus& status = browser.GameStatus(game.game);
    const bool current = game.game == browser.CurrentGame();
    const SRowLayout row = SRowLayout::AtCursor();
    // The height fits two text lines, the first with its spacing, plus frame padding above and
    // below.
    const ImVec2 size(row.width,
                      ImGui::GetTextLineHeightWithSpacing() + 2.0f * row.padding.y + row.lineHeight);
    // Icons are placed from the right, each one line height wide: settings ends at Right, and hide
    // sits one inner spacing to its left.
    const float settingsX = row.Right() - row.lineHeight;
    const float hideX = settingsX - row.inner - row.lineHeight;
    const ImVec2 text(row.position.x + row.padding.x, row.position.y + row.padding.y);

    ImGui::BeginGroup();
    // Allows the hide and settings buttons, submitted later over this button, to be hovered and
    // clicked.
    ImGui::SetNextItemAllowOverlap();
    // Clicking the current game's card asks for nothing.
    if (ImGui::InvisibleButton("##game", size, ImGuiButtonFlags_EnableNav) && !current)
        actions.selectGame = game.game;
    // The card stays lit while the mouse is over one of its buttons.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlappedByItem);
    const bool held = ImGui::IsItemActive();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(row.position, ImVec2(row.position.x + size.x, row.position.y + size.y),
                            CardBackground(current, held, hovered), CardRoundingEm * ImGui::GetFontSize());

    // Room for the refresh icon is taken from the name only while the game is refreshing.
    const float refreshWidth = status.refreshing ? ImGui::CalcTextSize(QVL_ICON_REFRESH).x + row.inner : 0.0f;
    // TextEllipsis's result is used as the x where the name ends, so the refresh icon follows the
    // name directly.
    const float nameEnd = TextEllipsis(game.displayName, text, hideX - row.inner - refreshWidth,
                                       Colour(current ? EPaletteColour::Accent : EPaletteColour::Text));
    if (status.refreshing)
        drawList->AddText(ImVec2(nameEnd + row.inner, text.y), Colour(EPaletteColour::Accent),
                          QVL_ICON_REFRESH);

    char counters[64];
    const std::string_view second =
        status.refreshed ? FormatInto(counters, "{} servers · {} players", status.answered, status.players)
                         : std::string_view("—");
    TextEllipsis(second, ImVec2(text.x, text.y + ImGui::GetTextLineHeightWithSpacing()), row.Right(),
                 Colour(EPaletteColour::Muted));

    ImGui::SetCursorScreenPos(ImVec2(hideX, text.y));
    // The last listed game cannot be hidden. The tooltip is checked after EndDisabled, and its
    // text also covers the disabled case.
    ImGui::BeginDisabled(listed == 1);
    if (IconButton("##hide", QVL_ICON_HIDE))
        actions.hideGame = game.game;
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    {
        char tooltip[96];
        ImGui::SetTooltip("%s", listed == 1 ? "One game always stays in the list"
                                            : FormatInto(tooltip, "Hide {}", game.displayName).data());
    }

    ImGui::SetCursorScreenPos(ImVec2(settingsX, text.y));
    DrawGameSettingsButton(game, actions);
    ImGui::EndGroup();
}

void DrawHiddenGame(const Query::SGameDefinition& game, SFrameActions& actions)
{
    const SRowLayout row = SRowLayout::AtCursor();
    // Leaves room for two icons of one line height each and the inner spacing between them, so the
    // show and settings pair ends at Right.
    const float showX = row.Right() - 2.0f * row.lineHeight - row.inner;
    TextEllipsis(game.displayName, ImVec2(row.position.x + row.padding.x, row.position.y), showX - row.inner,
                 Colour(EPaletteColour::Muted));
    ImGui::SetCursorScreenPos(ImVec2(showX, row.position.y));
    if (IconButton("##show", QVL_ICON_SHOW))
        actions.showGame = game.game;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    {
        char tooltip[96];
        ImGui::SetTooltip("%s", FormatInto(tooltip, "Show {}", game.displayName).data());
    }
    // The inner spacing that showX left for it, so the pair ends at the padding.
    ImGui::SameLine(0.0f, row.inner);
    DrawGameSettingsButton(game, actions);
}

} // namespace

void DrawGamesSidebar(const Browser::CBrowser& browser, SFrameActions& actions)
{
    const Config::SSettings& settings = browser.Settings();
    const auto games = Query::GetGames();
    const auto isListed = [&settings](const Query::SGameDefinition& game)
    { return settings.Game(game.game).listed; };
    // Counted before the cards are drawn, because each card needs the total to decide whether its
    // hide button is enabled.
    const auto listed = static_cast<std::size_t>(std::count_if(games.begin(), games.end(), isListed));

    for (const Query::SGameDefinition& game : games)
    {
        if (!isListed(game))
            continue;
        // Each card reuses the same widget labels ("##game", "##hide", "##settings"), so the
        // game's id keeps them apart.
        ImGui::PushID(static_cast<int>(game.game));
        DrawGameCard(browser, game, listed, actions);
        ImGui::PopID();
    }

    const std::size_t hidden = games.size() - listed;
    if (hidden == 0)
        return;
    ImGui::Spacing();
    char label[48];
    // One id whatever the count, so the tree stays open while games come and go.
    if (hidden == 1)
        FormatInto(label, "1 hidden game###hidden");
    else
        FormatInto(label, "{} hidden games###hidden", hidden);
    // NoTreePushOnOpen means no TreePop is needed, and the hidden rows are not indented.
    if (!ImGui::TreeNodeEx(label, ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_NoTreePushOnOpen))
        return;
    for (const Query::SGameDefinition& game : games)
    {
        if (isListed(game))
            continue;
        ImGui::PushID(static_cast<int>(game.game));
        DrawHiddenGame(game, actions);
        ImGui::PopID();
    }
}

// Shared by listed cards and hidden rows, so both open the same settings request.
void DrawGameSettingsButton(const Query::SGameDefinition& game, SFrameActions& actions)
{
    if (IconButton("##settings", QVL_ICON_SETTINGS))
        actions.openGameSettings = game.game;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    {
        char tooltip[96];
        ImGui::SetTooltip("%s", FormatInto(tooltip, "How Quorvel starts {}", game.displayName).data());
    }
}

} // namespace Qvl::Ui
