/*
 * Draws the details pane for the selected server. DrawDetails looks the key up in the browser
 * every frame and shows a prompt when nothing matches. Otherwise it draws the header, then a row
 * of Join, Refresh and Favourite buttons that wraps to the pane's width, then, for answered
 * servers only, the player table and a collapsible rules table. No button changes anything here:
 * each one only writes a server action with the selected key into the frame's actions, so a later
 * click in the same frame replaces an earlier one.
 */
#include "ui/DetailsPane.h"

#include "browser/CountryTable.h"
#include "ui/FlagAtlas.h"
#include "ui/Icons.h"
#include "ui/JoinFlow.h"
#include "ui/MainWindow.h"
#include "ui/TextBuffer.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"

#include <imgui.h>

#include <algorithm>
#include <string_view>

namespace Qvl::Ui
{

namespace
{

using Browser::EServerState;
using Browser::SServer;

constexpr ImGuiTableFlags ListFlags =
    ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_NoSavedSettings;

// The next button stays on the line when it still fits before the right edge, else it starts a new line.
void PlaceButton(const char* label, float rightEdge)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    // The width is worked out the way ImGui sizes a button: the label's visible text (the true
    // argument leaves out any hidden "##" part) plus frame padding on both sides. Example: the
    // previous button ends at x=400, spacing is 8 and this button is 90 wide; with the edge at 500
    // the sum is 498 and the button stays on the line, while with the edge at 495 it wraps.
    const float width = ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * style.FramePadding.x;
    if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + width <= rightEdge)
        ImGui::SameLine();
}

void DrawJoinButton(const Browser::CBrowser& browser, std::uint64_t selected, SFrameActions& actions)
{
    // With more than one way to start the game, the button only opens a chooser popup, and the
    // popup posts the action itself. Otherwise a plain Join is offered, greyed out while the
    // current game has no default plan.
    if (CountWaysToStart(browser) > 1)
    {
        if (ImGui::Button(QVL_ICON_PLAY " Join with " QVL_ICON_CARET_DOWN))
            OpenJoinWith();
        DrawJoinWithPopup(browser, selected, actions);
        return;
    }
    ImGui::BeginDisabled(!browser.DefaultPlan(browser.CurrentGame()).HasValue());
    if (ImGui::Button(QVL_ICON_PLAY " Join"))
        actions.serverAction = {EServerAction::Join, selected, {}};
    ImGui::EndDisabled();
    DrawJoinTooltip(browser);
}

void DrawPlayers(const SServer& server)
{
    if (!ImGui::BeginTable("##players", 3, ListFlags, ImVec2(0.0f, 0.0f)))
        return;
    const float fontSize = ImGui::GetFontSize();
    ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Score", ImGuiTableColumnFlags_WidthFixed, 3.0f * fontSize);
    ImGui::TableSetupColumn("Ping", ImGuiTableColumnFlags_WidthFixed, 3.0f * fontSize);
    ImGui::TableHeadersRow();
    // Names and scores are held in two lists, so only as many rows as the shorter list holds are
    // drawn and neither list is read past its end.
    const std::size_t count = std::min(server.playerList.size(), server.playerNames.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        char buffer[16];
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        DrawColouredName(server.playerNames[i]);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(FormatInto(buffer, "{}", server.playerList[i].score).data());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(FormatInto(buffer, "{}", server.playerList[i].ping).data());
    }
    ImGui::EndTable();
}

void DrawRules(const SServer& server)
{
    // The node is closed by default, so the rules table is built only while it is open, and
    // TreePop is called only in that case.
    if (!ImGui::TreeNodeEx("Rules", ImGuiTreeNodeFlags_SpanAvailWidth))
        return;
    if (ImGui::BeginTable("##rules", 2, ListFlags, ImVec2(0.0f, 0.0f)))
    {
        for (const Query::SInfoPair& rule : server.rules)
        {
            const std::string_view key = rule.key;
            const std::string_view value = rule.value;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // The key is measured before it is drawn, against the key column's free width, so the
            // tooltip with the whole key appears only when the key is cut off.
            const bool clipped =
                ImGui::CalcTextSize(key.data(), key.data() + key.size()).x > ImGui::GetContentRegionAvail().x;
            TextColoured(PaletteColour(EPaletteColour::Muted), key);
            if (clipped && ImGui::IsItemHovered())
                ImGui::SetTooltip("%.*s", static_cast<int>(key.size()), key.data());
            ImGui::TableNextColumn();
            WrappedTextColoured(PaletteColour(EPaletteColour::Text), value);
        }
        ImGui::EndTable();
    }
    ImGui::TreePop();
}

} // namespace

void DrawDetails(const Browser::CBrowser& browser, std::uint64_t selected, SFrameActions& actions)
{
    // Looked up again every frame: the key outlives any record of the list.
    const SServer* server = selected == NoSelection ? nullptr : browser.FindServer(selected);
    if (server == nullptr)
    {
        WrappedTextColoured(PaletteColour(EPaletteColour::Muted), "Select a server to see who is playing.");
        return;
    }
    DrawDetailsHeader(*server, selected, actions);

    // This is taken while the cursor is at the start of the row, so it is the pane's right edge,
    // and every later button is checked against it.
    const float rightEdge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    DrawJoinButton(browser, selected, actions);
    constexpr const char* RefreshLabel = QVL_ICON_REFRESH " Refresh";
    PlaceButton(RefreshLabel, rightEdge);
    if (ImGui::Button(RefreshLabel))
        actions.serverAction = {EServerAction::Refresh, selected, {}};
    const char* favouriteLabel =
        server->favourite ? QVL_ICON_STAR " Unfavourite###favourite" : QVL_ICON_STAR " Favourite###favourite";
    PlaceButton(favouriteLabel, rightEdge);
    if (ImGui::Button(favouriteLabel))
        actions.serverAction = {EServerAction::ToggleFavourite, selected, {}};
    ImGui::Separator();

    // Players and rules are drawn only for servers in the Answered state; for any other state the
    // pane ends after the buttons.
    if (server->state != EServerState::Answered)
        return;
    DrawPlayers(*server);
    DrawRules(*server);
}

void DrawDetailsHeader(const SServer& server, std::uint64_t key, SFrameActions& actions)
{
    char addressBuffer[Query::SServerAddress::MaxTextLength];
    const std::string_view address = server.address.Format(addressBuffer);
    const bool answered = server.state == EServerState::Answered;
    // The name becomes the title only when the server has answered and reported a non-empty one.
    // Otherwise the address stands in as the title and then appears a second time on the muted
    // line below.
    if (answered && !server.name.text.empty())
        DrawWrappedColouredName(server.name);
    else
        WrappedTextColoured(PaletteColour(EPaletteColour::Text), address);

    WrappedTextColoured(PaletteColour(EPaletteColour::Muted), address);
    ImGui::SameLine();
    if (ImGui::SmallButton(QVL_ICON_COPY "##copy"))
        actions.serverAction = {EServerAction::CopyAddress, key, {}};
    ImGui::SetItemTooltip("Copy the address");

    // The flag and country name are shown whenever the country is known, even for a server that
    // has not answered.
    if (server.country != Geo::NoCountry)
    {
        FlagAtlas().DrawInline(server.country);
        ImGui::SameLine();
        WrappedTextColoured(PaletteColour(EPaletteColour::Muted), Geo::GetCountry(server.country).name);
        ImGui::SetItemTooltip("IP Geolocation by DB-IP");
    }

    if (!answered)
        return;
    char buffer[160];
    // An empty mod drops the third part instead of leaving a trailing separator.
    WrappedTextColoured(PaletteColour(EPaletteColour::Text),
                        server.mod.empty()
                            ? FormatInto(buffer, "{} · {}", server.map, server.mode)
                            : FormatInto(buffer, "{} · {} · {}", server.map, server.mode, server.mod));
    // A maximum of zero gives the count alone, e.g. "5 players · 40 ms" rather than "5 of 0
    // players".
    WrappedTextColoured(
        PaletteColour(EPaletteColour::Text),
        server.maxPlayers == 0
            ? FormatInto(buffer, "{} players · {} ms", server.players, server.ping)
            : FormatInto(buffer, "{} of {} players · {} ms", server.players, server.maxPlayers, server.ping));
}

} // namespace Qvl::Ui
