/*
 * Draws the filter bar: refresh with its auto-refresh menu, an add-server button, the Empty and
 * Full checkboxes, the ping, mod and country combos, and a search box with a clear button. No
 * control changes the model directly; each one writes a request into the frame's actions. Filter
 * changes are built as a copy of the stored filter with one field altered. CFilterBar keeps its
 * own search text, reloaded from the stored filter on the first draw and whenever the current game
 * changes.
 */
#include "ui/FilterBar.h"

#include "browser/CountryTable.h"
#include "browser/TextCompare.h"
#include "ui/FlagAtlas.h"
#include "ui/Icons.h"
#include "ui/TextBuffer.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <array>
#include <cfloat>
#include <utility>

namespace Qvl::Ui
{

namespace
{

// Values are in seconds, and 0 means off. Through AutoRefreshLabel they read Off, Every 30 s,
// Every 1 min, Every 2 min and Every 5 min.
constexpr std::array<std::uint32_t, 5> AutoRefreshPeriods{0, 30, 60, 120, 300};
// The first entry is the no-limit value, shown as "Any ping"; the rest are milliseconds.
constexpr std::array<std::uint32_t, 5> PingLimits{Config::NoPingLimit, 50, 100, 150, 250};
constexpr const char* AutoRefreshMenu = "##auto-refresh-menu";
// Combo widths are given in multiples of the font size, so they grow with the font.
constexpr float PingComboEm = 7.0f;
constexpr float ListComboEm = 9.0f;

// Drawn from a begin and an end pointer, so the view needs no terminator and is never read as a
// format.
void TextPlain(std::string_view text)
{
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

void ItemTooltip(const char* text)
{
    // The text is passed through "%s", so any percent signs in it are printed as they are.
    ImGui::SetItemTooltip("%s", text);
}

// Every change sends the whole stored filter with only the one field changed.
class CFilterRequest
{
public:
    // The object holds references only, so it must be used within the frame that made it, while
    // the stored filter and the actions still exist.
    CFilterRequest(const Config::SServerFilter& stored, SFrameActions& actions)
        : m_stored(stored), m_actions(actions)
    {
    }

    template <typename Change>
    void operator()(Change&& change) const
    {
        // Each call starts again from the stored filter and replaces actions.filter whole. If two
        // controls change in one frame, only the later change is sent.
        Config::SServerFilter filter = m_stored;
        std::forward<Change>(change)(filter);
        m_actions.filter = std::move(filter);
    }

private:
    const Config::SServerFilter& m_stored;
    SFrameActions& m_actions;
};

void DrawRefreshButtons(const Browser::CBrowser& browser, SFrameActions& actions)
{
    const std::uint32_t autoRefresh = browser.Settings().autoRefreshSeconds;
    const bool refreshing = browser.GameStatus(browser.CurrentGame()).refreshing;
    // One id either way, so that the button keeps its state when its label changes.
    if (ImGui::Button(refreshing ? QVL_ICON_REFRESH " Refreshing…###refresh"
                                 : QVL_ICON_REFRESH " Refresh###refresh"))
        actions.refresh = true;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    {
        char period[32];
        char tooltip[96];
        ImGui::SetTooltip("%s", autoRefresh == 0
                                    ? "Refresh the server list (F5)"
                                    : FormatInto(tooltip, "Refresh the server list (F5)\nAuto-refresh: {}",
                                                 AutoRefreshLabel(autoRefresh, period))
                                          .data());
    }

    // A one-pixel gap, so the caret button sits against the refresh button.
    ImGui::SameLine(0.0f, 1.0f);
    if (ImGui::Button(QVL_ICON_CARET_DOWN "##auto-refresh"))
        ImGui::OpenPopup(AutoRefreshMenu);
    ItemTooltip("Auto-refresh");
    if (ImGui::BeginPopup(AutoRefreshMenu))
    {
        ImGui::TextDisabled("Auto-refresh");
        ImGui::Separator();
        for (const std::uint32_t period : AutoRefreshPeriods)
        {
            char label[32];
            AutoRefreshLabel(period, label);
            // The current period is checked. Choosing an entry writes the period alone, not a
            // filter.
            if (ImGui::MenuItem(label, nullptr, period == autoRefresh))
                actions.autoRefreshSeconds = period;
        }
        ImGui::EndPopup();
    }
}

void DrawPingCombo(const Config::SServerFilter& stored, const CFilterRequest& request)
{
    ImGui::SetNextItemWidth(PingComboEm * ImGui::GetFontSize());
    char preview[32];
    if (!ImGui::BeginCombo("##ping", PingLabel(stored.maxPing, preview).data()))
        return;
    for (const std::uint32_t limit : PingLimits)
    {
        char label[32];
        if (ImGui::Selectable(PingLabel(limit, label).data(), limit == stored.maxPing))
            request([limit](Config::SServerFilter& filter) { filter.maxPing = limit; });
    }
    ImGui::EndCombo();
}

void DrawModCombo(const Browser::CBrowser& browser, const Config::SServerFilter& stored,
                  const CFilterRequest& request)
{
    ImGui::SetNextItemWidth(ListComboEm * ImGui::GetFontSize());
    // With a custom preview the combo draws no text of its own; the preview is drawn after
    // EndCombo, between BeginComboPreview and EndComboPreview.
    if (ImGui::BeginCombo("##mod", nullptr, ImGuiComboFlags_CustomPreview))
    {
        if (ImGui::Selectable("Any mod", stored.mod.empty()))
            request([](Config::SServerFilter& filter) { filter.mod.clear(); });
        const auto mods = browser.Mods();
        for (std::size_t position = 0; position < mods.size(); ++position)
        {
            const std::string& mod = mods[position];
            // The row's position is its id, so rows stay distinct even when two mod names give the
            // same label.
            ImGui::PushID(static_cast<int>(position));
            // Compared without regard to case, so a stored mod written in a different case from
            // the server's still shows as chosen.
            if (SelectableText(mod, Browser::EqualsNoCase(mod, stored.mod)))
                request([&mod](Config::SServerFilter& filter) { filter.mod = mod; });
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (ImGui::BeginComboPreview())
    {
        // A mod name comes from the servers: drawn as it is, never read as a format.
        TextPlain(stored.mod.empty() ? std::string_view("Any mod") : std::string_view(stored.mod));
        ImGui::EndComboPreview();
    }
}

void DrawCountryItem(std::uint8_t index, bool selected, const CFilterRequest& request)
{
    const Geo::SCountry country = Geo::GetCountry(index);
    ImGui::PushID(index);
    const ImVec2 position = ImGui::GetCursorScreenPos();
    // An unlabelled selectable spanning the whole row takes the clicks and the highlight. The flag
    // and the name are then drawn over it, at the position saved before it.
    if (ImGui::Selectable("##country", selected, ImGuiSelectableFlags_None,
                          ImVec2(ImGui::GetContentRegionAvail().x, 0.0f)))
        request([code = country.code](Config::SServerFilter& filter) { filter.country = code; });
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    FlagAtlas().DrawAt(drawList, index, position);
    drawList->AddText(ImVec2(position.x + FlagWidth() + ImGui::GetStyle().ItemInnerSpacing.x, position.y),
                      ImGui::GetColorU32(ImGuiCol_Text), country.name.data(),
                      country.name.data() + country.name.size());
    ImGui::PopID();
}

void DrawCountryCombo(const Browser::CBrowser& browser, const Config::SServerFilter& stored,
                      const CFilterRequest& request)
{
    // Negative when the stored code is empty or unknown to the table. In that case no row is
    // marked and the preview falls back to plain text.
    const std::int32_t storedIndex = Geo::FindCountry(stored.country);
    ImGui::SetNextItemWidth(ListComboEm * ImGui::GetFontSize());
    if (ImGui::BeginCombo("##country", nullptr,
                          ImGuiComboFlags(ImGuiComboFlags_CustomPreview) | ImGuiComboFlags_HeightLarge))
    {
        if (ImGui::Selectable("Any country", stored.country.empty()))
            request([](Config::SServerFilter& filter) { filter.country.clear(); });
        // Only the countries the browser lists are offered, not the whole table.
        for (const std::uint8_t index : browser.Countries())
            DrawCountryItem(index, static_cast<std::int32_t>(index) == storedIndex, request);
        ImGui::EndCombo();
    }
    if (!ImGui::BeginComboPreview())
        return;
    if (storedIndex >= 0)
    {
        const auto index = static_cast<std::uint8_t>(storedIndex);
        FlagAtlas().DrawInline(index);
        ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
        TextPlain(Geo::GetCountry(index).name);
    }
    else
    {
        // A code the table does not know (from a hand-edited settings file) is shown as it is.
        TextPlain(stored.country.empty() ? std::string_view("Any country")
                                         : std::string_view(stored.country));
    }
    ImGui::EndComboPreview();
}

} // namespace

void CFilterBar::Draw(const Browser::CBrowser& browser, SFrameActions& actions)
{
    const Query::EGame game = browser.CurrentGame();
    const Config::SServerFilter& stored = browser.Settings().Game(game).filter;
    // The box is reloaded only on the first draw or after a game switch, so the stored text does
    // not overwrite the box on every frame.
    if (!m_loaded || m_loadedGame != game)
    {
        m_search = stored.search;
        m_loadedGame = game;
        m_loaded = true;
    }
    const CFilterRequest request(stored, actions);

    DrawRefreshButtons(browser, actions);

    ImGui::SameLine();
    const float frameHeight = ImGui::GetFrameHeight();
    if (ImGui::Button(QVL_ICON_PLUS "##add-server", ImVec2(frameHeight, frameHeight)))
        actions.addServer = true;
    ItemTooltip("Add a server by its address (Ctrl+N)");

    ImGui::SameLine();
    bool showEmpty = stored.showEmpty;
    if (ImGui::Checkbox("Empty", &showEmpty))
        request([showEmpty](Config::SServerFilter& filter) { filter.showEmpty = showEmpty; });
    ImGui::SameLine();
    bool showFull = stored.showFull;
    if (ImGui::Checkbox("Full", &showFull))
        request([showFull](Config::SServerFilter& filter) { filter.showFull = showFull; });

    ImGui::SameLine();
    DrawPingCombo(stored, request);
    ImGui::SameLine();
    DrawModCombo(browser, stored, request);
    ImGui::SameLine();
    DrawCountryCombo(browser, stored, request);

    // Ctrl+F waits while a popup or dialog is open, so that it never takes the focus out of one.
    const bool ctrlF = ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_F, ImGuiInputFlags_RouteGlobal);
    // m_focusSearch, set by the clear button, gives the box focus on the next frame without
    // Ctrl+F.
    if ((ctrlF && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) || m_focusSearch)
    {
        // This applies to the next item drawn, which is the search box, since SameLine draws no
        // item.
        ImGui::SetKeyboardFocusHere();
        m_focusSearch = false;
    }

    ImGui::SameLine();
    // Whether the clear button is drawn is decided before this frame's typing, so the row keeps its layout
    // within the frame.
    const bool hadText = !m_search.empty();
    // A negative width stretches the box to the right edge less that amount. With text, one frame
    // height is left for the square clear button; without text, the box fills the rest of the
    // line.
    ImGui::SetNextItemWidth(hadText ? -frameHeight : -FLT_MIN);
    if (ImGui::InputTextWithHint("##search", QVL_ICON_SEARCH "  Names, maps, mods, countries, players",
                                 &m_search, ImGuiInputTextFlags_EscapeClearsAll))
        request([this](Config::SServerFilter& filter) { filter.search = m_search; });
    if (hadText)
        DrawClearButton(stored, actions);
}

void CFilterBar::DrawClearButton(const Config::SServerFilter& stored, SFrameActions& actions)
{
    const float side = ImGui::GetFrameHeight();
    ImGui::SameLine(0.0f, 0.0f);
    // The invisible button gives only the hit area; its look is drawn by hand below.
    const bool clicked = ImGui::InvisibleButton("##clear-search", ImVec2(side, side));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float rounding = ImGui::GetStyle().FrameRounding;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // Reaching back under the box's rounded corners, so the frame goes on without a seam.
    drawList->AddRectFilled(ImVec2(min.x - rounding, min.y), max, ImGui::GetColorU32(ImGuiCol_FrameBg),
                            rounding, ImDrawFlags_RoundCornersRight);
    const ImVec2 iconSize = ImGui::CalcTextSize(QVL_ICON_CLOSE);
    const EPaletteColour colour = ImGui::IsItemHovered() ? EPaletteColour::Text : EPaletteColour::Muted;
    // The icon is centred in the square by an offset of half the space it leaves free on each
    // axis.
    drawList->AddText(ImVec2(min.x + (side - iconSize.x) * 0.5f, min.y + (side - iconSize.y) * 0.5f),
                      ImGui::GetColorU32(PaletteColour(colour)), QVL_ICON_CLOSE);
    ItemTooltip("Clear the search");
    if (!clicked)
        return;
    m_search.clear();
    // Built directly from the stored filter with the search emptied, as CFilterRequest would build
    // it.
    Config::SServerFilter filter = stored;
    filter.search.clear();
    actions.filter = std::move(filter);
    // The box gets the keyboard focus back on the next Draw.
    m_focusSearch = true;
}

std::string_view PingLabel(std::uint32_t maxPing, char (&buffer)[32])
{
    if (maxPing == Config::NoPingLimit)
        return FormatInto(buffer, "Any ping");
    return FormatInto(buffer, "Ping ≤ {} ms", maxPing);
}

std::string_view AutoRefreshLabel(std::uint32_t seconds, char (&buffer)[32])
{
    if (seconds == 0)
        return FormatInto(buffer, "Off");
    // Whole minutes read as minutes: 120 gives "Every 2 min", while 90 gives "Every 90 s".
    if (seconds % 60 == 0)
        return FormatInto(buffer, "Every {} min", seconds / 60);
    return FormatInto(buffer, "Every {} s", seconds);
}

} // namespace Qvl::Ui
