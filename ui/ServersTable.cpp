/*
 * Draws the current game's servers table, with one table and one set of saved column settings per
 * game. DrawServerTable sets up the columns from Columns, marking the stored sort order as the
 * default, and passes any header sort change on as a request. It then lets a list clipper lay out
 * only the visible rows, in the model's row order. Each row is a selectable spanning the whole
 * row, with a right-click menu and a favourite star drawn over its first cell. Selection and the
 * scroll request are written back through references to the caller's state. Enter or a double
 * click, detected while the rows are drawn, becomes a join request once the table has ended.
 */
#include "ui/ServersTable.h"

#include "browser/CountryTable.h"
#include "ui/FlagAtlas.h"
#include "ui/Icons.h"
#include "ui/JoinFlow.h"
#include "ui/MainWindow.h"
#include "ui/TextBuffer.h"
#include "ui/Widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace Qvl::Ui
{

namespace
{

using Browser::EServerState;
using Browser::SServer;
using Config::ESortColumn;

struct SColumn
{
    const char* label;
    ESortColumn id;
    ImGuiTableColumnFlags flags;
    float size; // em for fixed columns (0: sized to the contents), the weight for stretched ones
};

// Both sort-direction preferences; they are cleared from the stored column before its stored
// direction is set.
constexpr ImGuiTableColumnFlags PreferFlags =
    ImGuiTableColumnFlags_PreferSortAscending | ImGuiTableColumnFlags_PreferSortDescending;

// DrawRow fills the cells in this order. For a server that has not answered, the five placeholder
// cells are Map, Mod, Mode, Players and Ping. Ping has size 0, so it fits its contents.
constexpr std::array<SColumn, 9> Columns{{
    {"##favourite", ESortColumn::Favourite,
     ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize | ImGuiTableColumnFlags_NoHide |
         ImGuiTableColumnFlags_PreferSortDescending,
     2.2f},
    {"##password", ESortColumn::Password,
     ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize |
         ImGuiTableColumnFlags_PreferSortDescending,
     2.2f},
    {"Name", ESortColumn::Name,
     ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_NoHide |
         ImGuiTableColumnFlags_PreferSortAscending,
     3.0f},
    {"Map", ESortColumn::Map, ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_PreferSortAscending,
     1.2f},
    {"Mod", ESortColumn::Mod, ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_PreferSortAscending,
     1.2f},
    {"Mode", ESortColumn::Mode,
     ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_PreferSortAscending, 1.0f},
    {"Players", ESortColumn::Players,
     ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_PreferSortDescending, 4.5f},
    {"Ping", ESortColumn::Ping, ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_PreferSortAscending,
     0.0f},
    {"##country", ESortColumn::Country,
     ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize |
         ImGuiTableColumnFlags_PreferSortAscending,
     2.2f},
}};

// ScrollY together with the frozen first row keeps the header visible while the rows scroll.
constexpr ImGuiTableFlags TableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable |
                                       ImGuiTableFlags_Hideable | ImGuiTableFlags_Sortable |
                                       ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                       ImGuiTableFlags_ScrollY;

// AllowOverlap lets the star button take clicks over the row, and SelectOnNav makes keyboard
// movement change the selection.
constexpr ImGuiSelectableFlags RowFlags =
    ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
    ImGuiSelectableFlags_AllowOverlap | ImGuiSelectableFlags_SelectOnNav;

constexpr std::string_view Dash = "\xE2\x80\x94"; // U+2014

// Only servers that have not answered reach this function, and any state other than the two named
// here reads "waiting".
std::string_view StateWord(EServerState state)
{
    switch (state)
    {
    case EServerState::NoAnswer:
        return "no answer";
    case EServerState::BadReply:
        return "bad reply";
    default:
        return "waiting";
    }
}

// The row's requests and what the table does after the rows.
struct SRowContext
{
    // These references write straight into the caller's selection, scroll flag and requests.
    const Browser::CBrowser& browser;
    std::uint64_t& selected;
    bool& scrollRequest;
    SFrameActions& actions;
    // Set by a double click on a row that was already selected, and acted on after the table ends.
    bool joinRequest = false;
};

// The column enum serves as each column's user ID, so the sort specs map back to an ESortColumn.
// Fixed widths are ems times the font size, so 2.2 at a 16 px font gives 35.2 px. Stretched
// columns pass their weight unchanged.
void SetupColumns(const Config::SSortOrder& stored)
{
    const float fontSize = ImGui::GetFontSize();
    for (const SColumn& column : Columns)
    {
        ImGuiTableColumnFlags flags = column.flags;
        if (column.id == stored.column)
        {
            flags &= ~PreferFlags;
            flags |= ImGuiTableColumnFlags_DefaultSort |
                     (stored.ascending ? ImGuiTableColumnFlags_PreferSortAscending
                                       : ImGuiTableColumnFlags_PreferSortDescending);
        }
        const bool stretch = (column.flags & ImGuiTableColumnFlags_WidthStretch) != 0;
        ImGui::TableSetupColumn(column.label, flags, stretch ? column.size : column.size * fontSize,
                                static_cast<ImGuiID>(column.id));
    }
}

// A header click (or, on a table's first frame, the direction restored from the layout) becomes the
// game's sort order when it differs from the stored one.
void TakeSortSpecs(const Config::SSortOrder& stored, SFrameActions& actions)
{
    // Only the first sort spec counts. SpecsDirty is cleared even when no spec is present, so the
    // same change is not reported twice.
    ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs();
    if (specs == nullptr || !specs->SpecsDirty)
        return;
    if (specs->SpecsCount > 0)
    {
        const ImGuiTableColumnSortSpecs& first = specs->Specs[0];
        const Config::SSortOrder order{static_cast<ESortColumn>(first.ColumnUserID),
                                       first.SortDirection == ImGuiSortDirection_Ascending};
        if (order != stored)
            actions.sort = order;
    }
    specs->SpecsDirty = false;
}

void DrawRowMenu(const SServer& server, std::uint64_t key, SRowContext& context)
{
    const Browser::CBrowser& browser = context.browser;
    SFrameActions& actions = context.actions;
    // With at most one way to start, a plain Join item is shown, disabled when the game's default
    // plan has no value. Otherwise a submenu lists the ways to start.
    if (CountWaysToStart(browser) <= 1)
    {
        const bool usable = browser.DefaultPlan(browser.CurrentGame()).HasValue();
        if (ImGui::MenuItem(QVL_ICON_PLAY " Join", nullptr, false, usable))
            actions.serverAction = {EServerAction::Join, key, {}};
        DrawJoinTooltip(browser);
    }
    else if (ImGui::BeginMenu(QVL_ICON_PLAY " Join with"))
    {
        DrawJoinWithEntries(browser, key, actions);
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem(QVL_ICON_REFRESH " Refresh server"))
        actions.serverAction = {EServerAction::Refresh, key, {}};
    const char* favourite =
        server.favourite ? QVL_ICON_STAR " Remove from favourites" : QVL_ICON_STAR " Add to favourites";
    if (ImGui::MenuItem(favourite))
        actions.serverAction = {EServerAction::ToggleFavourite, key, {}};
    if (ImGui::MenuItem(QVL_ICON_COPY " Copy address"))
        actions.serverAction = {EServerAction::CopyAddress, key, {}};
}

// A button of its own over the first cell, out of keyboard navigation: the row keeps the keyboard.
void DrawStar(const SServer& server, std::uint64_t key, ImVec2 rowStart, SFrameActions& actions)
{
    // The cursor goes back to the row's start, after the selectable, so the button lies over the
    // first cell. The star is coloured accent when a favourite, text when hovered, and muted
    // otherwise.
    ImGui::SetCursorScreenPos(rowStart);
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    const bool clicked =
        ImGui::InvisibleButton("##star", ImVec2(ImGui::GetFontSize(), ImGui::GetTextLineHeight()));
    ImGui::PopItemFlag();
    if (clicked)
        actions.serverAction = {EServerAction::ToggleFavourite, key, {}};
    const EPaletteColour colour = server.favourite         ? EPaletteColour::Accent
                                  : ImGui::IsItemHovered() ? EPaletteColour::Text
                                                           : EPaletteColour::Muted;
    ImGui::GetWindowDrawList()->AddText(ImGui::GetItemRectMin(), ImGui::GetColorU32(PaletteColour(colour)),
                                        QVL_ICON_STAR);
}

void DrawNameCell(const SServer& server, std::string_view address)
{
    if (server.state != EServerState::Answered)
    {
        char buffer[64];
        TextColoured(PaletteColour(EPaletteColour::Muted),
                     FormatInto(buffer, "{}  ({})", address, StateWord(server.state)));
        return;
    }
    // A server that answered with an empty name shows its address instead.
    if (server.name.text.empty())
        ImGui::TextUnformatted(address.data(), address.data() + address.size());
    else
        DrawColouredName(server.name);
}

// TableNextColumn returns false for a hidden or clipped column; the column still advances, but
// nothing is drawn.
void TextCell(std::string_view text)
{
    if (ImGui::TableNextColumn())
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

// A bar one text line high across the cell, filled by the share of taken slots, with the count over it.
void DrawPlayersBar(const SServer& server)
{
    char buffer[32];
    std::string_view text;
    float fill = 0.0f;
    // An unknown maximum shows "5/?" with no fill. Otherwise 8/16 fills half the bar, and 12/10 is
    // clamped to a full bar.
    if (server.maxPlayers == 0)
        text = FormatInto(buffer, "{}/?", server.players);
    else
    {
        text = FormatInto(buffer, "{}/{}", server.players, server.maxPlayers);
        fill = std::min(static_cast<float>(server.players) / static_cast<float>(server.maxPlayers), 1.0f);
    }
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetTextLineHeight());
    const float rounding = ImGui::GetStyle().FrameRounding;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(start, ImVec2(start.x + size.x, start.y + size.y),
                            ImGui::GetColorU32(ImGuiCol_FrameBg), rounding);
    if (fill > 0.0f)
        drawList->AddRectFilled(start, ImVec2(start.x + fill * size.x, start.y + size.y),
                                ImGui::GetColorU32(ImGuiCol_PlotHistogram, 0.55f), rounding);
    // The count is centred horizontally over the bar.
    const float textWidth = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    // RenderText rather than a draw-list call, so the count also reaches Dear ImGui's text capture.
    ImGui::RenderText(ImVec2(start.x + (size.x - textWidth) * 0.5f, start.y), text.data(),
                      text.data() + text.size(), false);
    // The draw-list calls do not move the cursor, so Dummy reserves the cell's space in the
    // layout.
    ImGui::Dummy(size);
}

void DrawAnsweredCells(const SServer& server)
{
    TextCell(server.map);
    TextCell(server.mod);
    TextCell(server.mode);
    if (ImGui::TableNextColumn())
        DrawPlayersBar(server);
    if (ImGui::TableNextColumn())
    {
        char buffer[16];
        TextColoured(PaletteColour(PingColour(server.ping)), FormatInto(buffer, "{}", server.ping));
    }
}

void DrawCountryCell(std::uint8_t country)
{
    // A server with no known country leaves the cell empty.
    if (!ImGui::TableNextColumn() || country == Geo::NoCountry)
        return;
    FlagAtlas().DrawInline(country);
    const std::string_view name = Geo::GetCountry(country).name;
    ImGui::SetItemTooltip("%.*s", static_cast<int>(name.size()), name.data());
}

void DrawRow(const SServer& server, SRowContext& context)
{
    // The server key's bytes form the row ID, so each row keeps its identity when the order
    // changes.
    const std::uint64_t key = Query::ServerKey(server.address);
    const bool wasSelected = key == context.selected;
    const char* keyBytes = reinterpret_cast<const char*>(&key);
    ImGui::PushID(keyBytes, keyBytes + sizeof(key));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    const ImVec2 rowStart = ImGui::GetCursorScreenPos();

    // A first click only selects. A double click on a row that was already selected asks to join.
    const bool pressed = ImGui::Selectable("##row", wasSelected, RowFlags);
    if (pressed)
    {
        if (wasSelected)
            context.joinRequest = context.joinRequest || ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        context.selected = key;
    }
    // Scrolled once the selected row is laid out; a row selected by this very press is in view already.
    if (context.scrollRequest && wasSelected)
    {
        ImGui::SetScrollHereY(0.5f);
        context.scrollRequest = false;
    }
    // Opening the right-click menu also selects its row, so the actions in it apply to that row.
    if (ImGui::BeginPopupContextItem("##actions"))
    {
        context.selected = key;
        DrawRowMenu(server, key, context);
        ImGui::EndPopup();
    }
    DrawStar(server, key, rowStart, context.actions);

    const bool answered = server.state == EServerState::Answered;
    if (ImGui::TableNextColumn() && answered && server.password)
        TextColoured(PaletteColour(EPaletteColour::Muted), QVL_ICON_LOCK);

    char addressBuffer[Query::SServerAddress::MaxTextLength];
    const std::string_view address = server.address.Format(addressBuffer);
    if (ImGui::TableNextColumn())
        DrawNameCell(server, address);
    if (answered)
        DrawAnsweredCells(server);
    else
    {
        // Five placeholders: Map, Mod, Mode, Players and Ping.
        for (int cell = 0; cell < 5; ++cell)
        {
            if (ImGui::TableNextColumn())
                TextColoured(PaletteColour(EPaletteColour::Muted), Dash);
        }
    }
    DrawCountryCell(server.country);
    ImGui::PopID();
}

void DrawEmptyText(const Browser::CBrowser& browser)
{
    ImGui::TableNextRow();
    // Column 2 is Name, so the message lines up with the server names.
    ImGui::TableSetColumnIndex(2);
    const Browser::SGameStatus& status = browser.GameStatus(browser.CurrentGame());
    // If the model holds servers but none is in the row list, the filter hid them. Otherwise the
    // message depends on whether the game is refreshing or has never been refreshed.
    const std::string_view text = !browser.Servers().empty()               ? "No server matches the filter"
                                  : status.refreshing || !status.refreshed ? "Asking the masters…"
                                                                           : "No servers";
    TextColoured(PaletteColour(EPaletteColour::Muted), text);
}

void DrawRows(const Browser::CBrowser& browser, SRowContext& context)
{
    // rows holds indices into servers, in display order.
    const std::span<const std::uint32_t> rows = browser.Rows();
    const std::span<const SServer> servers = browser.Servers();
    if (rows.empty())
    {
        // With no rows, there is nothing to scroll to, so the request is dropped.
        context.scrollRequest = false;
        DrawEmptyText(browser);
        return;
    }

    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    // Forces the selected row to be laid out even when it is off-screen, so SetScrollHereY can run
    // inside DrawRow. If the selected server is not in the list, the request is dropped.
    if (context.scrollRequest)
    {
        const auto found = std::find_if(
            rows.begin(), rows.end(),
            [&](std::uint32_t row) { return Query::ServerKey(servers[row].address) == context.selected; });
        if (found == rows.end())
            context.scrollRequest = false;
        else
        {
            const auto index = static_cast<int>(found - rows.begin());
            clipper.IncludeItemsByIndex(index, index + 1);
        }
    }
    while (clipper.Step())
    {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            DrawRow(servers[rows[static_cast<std::size_t>(row)]], context);
    }
}

} // namespace

// Below 80 is good, 80 to 149 is medium, and 150 or more is bad: 79 is good, and 150 is bad.
EPaletteColour PingColour(std::uint32_t ping)
{
    if (ping < 80)
        return EPaletteColour::Good;
    return ping < 150 ? EPaletteColour::Medium : EPaletteColour::Bad;
}

void DrawServerTable(const Browser::CBrowser& browser, std::uint64_t& selected, bool& scrollRequest,
                     SFrameActions& actions)
{
    const Query::EGame game = browser.CurrentGame();
    // One table, and so one set of saved column settings, per game.
    ImGui::PushID(static_cast<int>(game));
    // The table fills the whole pane, and its ID is scoped by the game pushed above.
    if (ImGui::BeginTable("##servers", static_cast<int>(Columns.size()), TableFlags,
                          ImGui::GetContentRegionAvail()))
    {
        // Both calls every frame, so that both keys keep their route; they count only while the table
        // has the keyboard focus.
        const bool enter = ImGui::Shortcut(ImGuiKey_Enter);
        const bool keypadEnter = ImGui::Shortcut(ImGuiKey_KeypadEnter);

        const Config::SSortOrder& stored = browser.Settings().Game(game).sort;
        // Freezes the header row, with no frozen columns.
        ImGui::TableSetupScrollFreeze(0, 1);
        SetupColumns(stored);
        ImGui::TableHeadersRow();
        // Called after the headers so that this frame's header clicks are included.
        TakeSortSpecs(stored, actions);

        SRowContext context{browser, selected, scrollRequest, actions};
        DrawRows(browser, context);
        ImGui::EndTable();

        // Enter counts only while a server is selected. A double-click join already has a selected
        // row.
        if (((enter || keypadEnter) && selected != NoSelection) || context.joinRequest)
        {
            if (CountWaysToStart(browser) > 1)
                OpenJoinWith();
            else
                actions.serverAction = {EServerAction::Join, selected, {}};
        }
    }
    // Called every frame, inside the game's ID scope and whether or not the table was drawn, so a
    // join-with popup opened here appears.
    DrawJoinWithPopup(browser, selected, actions);
    ImGui::PopID();
}

} // namespace Qvl::Ui
