/*
 * Draws the application's single full window each frame and turns what its parts ask for into
 * model changes. Draw has the menu, the shortcuts, the filter bar, the body and the status line
 * record requests into a fresh SFrameActions. ApplyActions then hands those requests to the
 * browser model and the dialogs, and the dialogs are drawn last. DrawBody places the sidebar, the
 * servers table, a drag splitter and the details pane side by side. When the details pane cannot
 * keep its minimum width, DrawBody shows only one of the two and sets m_narrowLayout, which makes
 * Draw add a toggle to the status line. The selected server per game, the scroll request and the
 * status message carry over from frame to frame.
 */
#include "ui/MainWindow.h"

#include "ui/DetailsPane.h"
#include "ui/GamesSidebar.h"
#include "ui/Icons.h"
#include "ui/JoinFlow.h"
#include "ui/ServersTable.h"
#include "ui/TextBuffer.h"
#include "ui/Theme.h"
#include "ui/UiLog.h"
#include "ui/Widgets.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Qvl::Ui
{

namespace
{

using Prx::Logging::ELogLevel;

// The details pane is never narrower than this, and the servers table keeps at least TableMinEm.
constexpr float DetailsMinEm = 14.0f;
// All widths are in ems, multiplied by the current font size when drawn.
constexpr float DetailsMaxEm = 40.0f;
constexpr float TableMinEm = 28.0f;
constexpr float SidebarEm = 20.0f;
constexpr float SidebarMinEm = 9.0f;

// EndChild runs whether or not BeginChild returned true, as Dear ImGui requires.
void DrawPane(const char* id, ImVec2 size, ImGuiChildFlags flags, const auto& draw)
{
    if (ImGui::BeginChild(id, size, flags))
        draw();
    ImGui::EndChild();
}

} // namespace

void CMainWindow::Initialize(SDL_Window* window, std::uint32_t detailsWidth, const SAppInfo& info)
{
    m_gameSettings.SetWindow(window);
    m_aboutWindow.Initialize(window, info);
    // The stored width is in sixteenths of an em: 288 becomes 288 × 0.0625 = 18 em.
    m_detailsWidth = static_cast<float>(detailsWidth) * 0.0625f;
}

long CMainWindow::GetDetailsWidth() const
{
    // The inverse of Initialize, rounded: 18.03 em gives 288.48, which is saved as 288.
    return std::lroundf(16.0f * m_detailsWidth);
}

void CMainWindow::Draw(Browser::CBrowser& browser)
{
    // The requests are fresh each frame, so nothing asked for in one frame carries over to the
    // next.
    SFrameActions actions;
    DrawMenuBar(actions);
    DrawShortcuts(actions);
    m_filterBar.Draw(browser, actions);
    DrawBody(browser, actions);
    DrawStatusLine(browser, m_statusMessage);
    if (m_narrowLayout)
        DrawLayoutToggle();
    // Applied only after every pane is drawn, so no pane sees the model change part-way through
    // the frame.
    ApplyActions(browser, actions);

    // After the requests: a dialog asked for in this frame opens in this frame.
    m_gameSettings.Draw(browser, m_statusMessage);
    // A newly added server becomes the current game's selection and is scrolled to when the table
    // is next drawn.
    if (const auto added = m_addServerDialog.Draw(browser))
    {
        SelectedServer(browser.CurrentGame()) = Query::ServerKey(*added);
        m_scrollToSelection = true;
        m_statusMessage = fmt::format("Added {} to the favourites", added->ToString());
    }
    m_passwordDialog.Draw(browser, m_statusMessage);
    m_aboutWindow.Draw();
}

void CMainWindow::DrawMenuBar(SFrameActions& actions)
{
    // EndMenuBar is called only when BeginMenuBar succeeded.
    if (!ImGui::BeginMenuBar())
        return;
    if (ImGui::BeginMenu("Quorvel"))
    {
        if (ImGui::MenuItem("About Quorvel"))
            actions.about = true;
        ImGui::Separator();
        if (ImGui::MenuItem("Quit", "Ctrl+Q"))
            actions.quit = true;
        ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
}

void CMainWindow::DrawShortcuts(SFrameActions& actions)
{
    // Refresh and add-server wait while a popup, menu or dialog is open; quitting never waits.
    const bool popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    // Each Shortcut call comes first in its condition, so it runs every frame and keeps its route
    // even while a popup blocks the action.
    if (ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_Q, ImGuiInputFlags_RouteGlobal))
        actions.quit = true;
    if (ImGui::Shortcut(ImGuiKey_F5, ImGuiInputFlags_RouteGlobal) && !popupOpen)
        actions.refresh = true;
    if (ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_N, ImGuiInputFlags_RouteGlobal) && !popupOpen)
        actions.addServer = true;
}

void CMainWindow::DrawBody(Browser::CBrowser& browser, SFrameActions& actions)
{
    const float fontSize = ImGui::GetFontSize();
    // A negative height leaves one framed row below the body for the status line.
    const float bottom = ImGui::GetFrameHeightWithSpacing();
    if (!ImGui::BeginChild("##body", ImVec2(0.0f, -bottom)))
    {
        ImGui::EndChild();
        return;
    }

    // This constraint applies to the next child, the sidebar, which the user can resize down to 9
    // em.
    ImGui::SetNextWindowSizeConstraints(ImVec2(SidebarMinEm * fontSize, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    DrawPane("##games", ImVec2(SidebarEm * fontSize, 0.0f), ImGuiChildFlags_Borders | ImGuiChildFlags_ResizeX,
             [&] { DrawGamesSidebar(browser, actions); });
    ImGui::SameLine();

    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // This is how wide the details pane may be while the table keeps 28 em. At a 16 px font, with
    // 960 px available and 8 px spacing, the result is 952 / 16 − 28 = 31.5 em. With 640 px
    // available it is 11.5 em, which is below 14 and selects the narrow layout.
    const float maxDetails = std::min(DetailsMaxEm, (available.x - spacing) / fontSize - TableMinEm);
    // The stored width is clamped for drawing only; m_detailsWidth itself changes only while the
    // splitter is dragged.
    const float width = std::min(maxDetails, std::clamp(m_detailsWidth, DetailsMinEm, DetailsMaxEm));
    std::uint64_t& selected = SelectedServer(browser.CurrentGame());
    const auto drawTable = [&] { DrawServerTable(browser, selected, m_scrollToSelection, actions); };
    const auto drawDetails = [&] { DrawDetails(browser, selected, actions); };

    if (width >= DetailsMinEm)
    {
        // The table takes whatever is left after the details pane and the splitter.
        DrawPane("##servers", ImVec2(available.x - fontSize * width - spacing, 0.0f), ImGuiChildFlags_None,
                 drawTable);
        ImGui::SameLine(0.0f, 0.0f);
        // The splitter is an invisible button exactly one item spacing wide, drawn with no gap on
        // either side. Its height is kept at least 1, because an invisible button may not have a
        // zero size.
        ImGui::InvisibleButton("##splitter",
                               ImVec2(spacing, std::max(1.0f, ImGui::GetContentRegionAvail().y)));
        if (ImGui::IsItemHovered() || ImGui::IsItemActive())
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        // Dragging to the right narrows the details pane.
        if (ImGui::IsItemActive())
            m_detailsWidth =
                std::min(maxDetails, std::max(DetailsMinEm, width - ImGui::GetIO().MouseDelta.x / fontSize));
        ImGui::SameLine(0.0f, 0.0f);
        DrawPane("##details", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders, drawDetails);
        m_narrowLayout = false;
    }
    else
    {
        if (m_showDetailsWhenNarrow)
            DrawPane("##details", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders, drawDetails);
        else
            DrawPane("##servers", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, drawTable);
        m_narrowLayout = true;
    }
    ImGui::EndChild();
}

void CMainWindow::DrawLayoutToggle()
{
    // The text after "###" keeps the button's ID fixed while its label switches.
    const char* label = m_showDetailsWhenNarrow ? "Servers###details-toggle" : "Details###details-toggle";
    const float width = ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine();
    // Moves the cursor right by the free width minus the button's own width, which aligns the
    // button to the right edge, or not at all when there is no room.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - width));
    if (ImGui::SmallButton(label))
        m_showDetailsWhenNarrow = !m_showDetailsWhenNarrow;
}

void DrawStatusLine(const Browser::CBrowser& browser, std::string_view message)
{
    const Browser::SGameStatus& status = browser.GameStatus(browser.CurrentGame());
    // The buffer is reused for the warning only after the counters have been drawn, so the first
    // view is no longer needed.
    char buffer[96];
    const std::string_view counters = status.refreshed
                                          ? FormatInto(buffer, "{} of {} servers answered · {} players",
                                                       status.answered, status.servers, status.players)
                                          : std::string_view("Not refreshed yet");
    TextColoured(PaletteColour(EPaletteColour::Muted), counters);
    if (status.mastersFailed > 0)
    {
        ImGui::SameLine();
        TextColoured(PaletteColour(EPaletteColour::Accent),
                     FormatInto(buffer, QVL_ICON_WARNING " {} {} not answer", status.mastersFailed,
                                status.mastersFailed == 1 ? "master did" : "masters did"));
    }
    if (!message.empty())
    {
        ImGui::SameLine(0.0f, 2.0f * ImGui::GetFontSize());
        TextColoured(PaletteColour(EPaletteColour::Text), message);
    }
}

void CMainWindow::ApplyActions(Browser::CBrowser& browser, const SFrameActions& actions)
{
    // The requests are applied in a fixed order, and quitting comes last.
    if (actions.selectGame)
    {
        browser.SelectGame(*actions.selectGame);
        m_scrollToSelection = true;
        m_statusMessage.clear();
    }
    if (actions.hideGame)
        SetGameListed(browser, *actions.hideGame, false);
    if (actions.showGame)
        SetGameListed(browser, *actions.showGame, true);
    if (actions.filter)
        browser.SetFilter(*actions.filter);
    if (actions.sort)
        browser.SetSort(*actions.sort);
    if (actions.autoRefreshSeconds)
        browser.SetAutoRefreshSeconds(*actions.autoRefreshSeconds);
    if (actions.refresh)
        browser.RefreshGame();
    if (actions.serverAction.kind != EServerAction::None)
        ApplyServerAction(browser, actions.serverAction);
    if (actions.addServer)
        m_addServerDialog.Open();
    if (actions.about)
        m_aboutWindow.BuildSystemText();
    if (actions.openGameSettings)
        m_gameSettings.Open(*actions.openGameSettings);
    if (actions.quit)
        m_runtime.RequestQuit();
}

void CMainWindow::SetGameListed(Browser::CBrowser& browser, Query::EGame game, bool listed)
{
    // Listing or hiding a game can change the current game. Only in that case is the new game's
    // selection scrolled to and the status message cleared.
    const Query::EGame before = browser.CurrentGame();
    browser.SetListed(game, listed);
    if (browser.CurrentGame() != before)
    {
        m_scrollToSelection = true;
        m_statusMessage.clear();
    }
}

void CMainWindow::ApplyServerAction(Browser::CBrowser& browser, const SServerAction& action)
{
    // The key is looked up again: the server may have left the list since the click.
    const Browser::SServer* server = browser.FindServer(action.key);
    if (server == nullptr)
        return;
    const Query::SServerAddress address = server->address;
    switch (action.kind)
    {
    case EServerAction::Join:
        Join(browser, *server, action.launcherId);
        break;
    case EServerAction::Refresh:
        browser.RefreshServer(address);
        break;
    case EServerAction::ToggleFavourite:
        browser.ToggleFavourite(address);
        break;
    case EServerAction::CopyAddress:
        CopyAddress(address);
        break;
    case EServerAction::None:
        break;
    }
}

void CMainWindow::Join(Browser::CBrowser& browser, const Browser::SServer& server,
                       std::string_view launcherId)
{
    const Query::EGame game = browser.CurrentGame();
    const Query::SServerAddress address = server.address;
    const Launch::SLaunchPlan plan = browser.PlanFor(game, launcherId);
    // A password server that has a usable plan goes through the dialog, which joins later.
    // Otherwise the join happens now with an empty password, and its outcome becomes the status
    // text.
    if (plan.HasValue() && server.password)
    {
        // The prompt shows the server's name, or its address when the name is empty.
        m_passwordDialog.Open(Query::ServerKey(address),
                              server.name.text.empty() ? address.ToString() : server.name.text,
                              std::string(launcherId));
        return;
    }
    const Launch::CLaunchResult result = browser.Join(address, {}, launcherId);
    m_statusMessage = JoinStatusText(Query::GetGame(game).displayName, address, plan, result);
}

void CMainWindow::CopyAddress(const Query::SServerAddress& address)
{
    const std::string text = address.ToString();
    // On failure, the SDL error goes to the log while the status line gets a shorter message.
    if (SDL_SetClipboardText(text.c_str()))
    {
        m_statusMessage = fmt::format("Copied {}", text);
        return;
    }
    LogUi(ELogLevel::Warning, fmt::format("Cannot copy {} to the clipboard: {}", text, SDL_GetError()));
    m_statusMessage = fmt::format("Cannot copy {} to the clipboard", text);
}

} // namespace Qvl::Ui
