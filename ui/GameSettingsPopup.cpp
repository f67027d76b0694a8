/*
 * Draws the popup that edits one game's launch settings: the launchers detected on the machine,
 * then one editable row per install stored in the browser's settings. Row edit texts live in
 * m_rows, matched to the installs by id every frame, and each edit goes to the browser at once; a
 * removal waits until every row is drawn. Open only sets a request that the next Draw turns into
 * OpenPopup. A native file dialog answers in a later frame, so StartDialog records the game,
 * install id and mode it was asked for, and PollDialog, run every frame even while the popup is
 * closed, routes the answer through ApplyChosenPath.
 */
#include "ui/GameSettingsPopup.h"

#include "launch/CommandLine.h"
#include "launch/Layouts.h"
#include "launch/Plans.h"
#include "query/GameText.h"
#include "ui/Icons.h"
#include "ui/TextBuffer.h"
#include "ui/Theme.h"
#include "ui/UiLog.h"
#include "ui/Widgets.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace Qvl::Ui
{

namespace
{

using Prx::Logging::ELogLevel;

// The "###" prefix gives the popup an empty visible title and a fixed id.
constexpr const char* PopupName = "###game-settings";
// Row width in font sizes, so the row scales with the font: at 16 pixels a row is 416 pixels wide.
constexpr float RowEm = 26.0f;

const std::vector<Config::SInstall>& InstallsOf(const Browser::CBrowser& browser, Query::EGame game)
{
    return browser.Settings().Game(game).installs;
}

bool HasCommandInstall(const std::vector<Config::SInstall>& installs)
{
    return std::any_of(installs.begin(), installs.end(),
                       [](const Config::SInstall& install) { return install.isCommand; });
}

void SetItemTooltipText(std::string_view text)
{
    ImGui::SetItemTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// Moves the current popup back inside the viewport's work area when it sticks out.
void KeepInsideWorkArea()
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 position = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // The upper bound is never below WorkPos, so a popup wider than the work area is pinned to its
    // left edge rather than giving clamp an inverted range. For example, with a work area spanning
    // x 0 to 800 and a 300-wide popup at x 600, the popup moves to x 500.
    const ImVec2 inside(
        std::clamp(position.x, viewport->WorkPos.x,
                   std::max(viewport->WorkPos.x, viewport->WorkPos.x + viewport->WorkSize.x - size.x)),
        std::clamp(position.y, viewport->WorkPos.y,
                   std::max(viewport->WorkPos.y, viewport->WorkPos.y + viewport->WorkSize.y - size.y)));
    if (inside.x != position.x || inside.y != position.y)
        ImGui::SetWindowPos(inside);
}

} // namespace

void CGameSettingsPopup::Open(Query::EGame game)
{
    m_game = game;
    m_openRequest = true;
}

void CGameSettingsPopup::Draw(Browser::CBrowser& browser, std::string& statusMessage)
{
    // Every frame, open or not: an answer may arrive after the popup was closed.
    PollDialog(browser, statusMessage);
    if (m_openRequest)
    {
        // Rows are rebuilt from the settings on each opening, which drops any texts left over from
        // a game shown earlier.
        m_rows.clear();
        ImGui::OpenPopup(PopupName);
        m_openRequest = false;
    }
    // Caps the popup at the work area's size, so that KeepInsideWorkArea has room to fit it.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImGui::GetMainViewport()->WorkSize);
    if (!ImGui::BeginPopup(PopupName))
        return;
    SyncInstallRows(browser);
    DrawFound(browser);
    DrawInstalls(browser);
    KeepInsideWorkArea();
    ImGui::EndPopup();
}

void CGameSettingsPopup::SyncInstallRows(const Browser::CBrowser& browser)
{
    const std::vector<Config::SInstall>& installs = InstallsOf(browser, m_game);
    // The same installs keep their edit texts, so that typing is not disturbed.
    if (std::equal(m_rows.begin(), m_rows.end(), installs.begin(), installs.end(),
                   [](const SInstallRow& row, const Config::SInstall& install)
                   { return row.id == install.id; }))
        return;
    m_rows.clear();
    for (const Config::SInstall& install : installs)
        m_rows.push_back({install.id, install.name, install.isCommand ? install.location : std::string()});
}

void CGameSettingsPopup::DrawFound(const Browser::CBrowser& browser)
{
    ImGui::SeparatorText("Found");
    const auto detected = browser.DetectedLaunchers(m_game);
    if (detected.empty())
        TextColoured(PaletteColour(EPaletteColour::Muted), "None found");
    for (std::size_t i = 0; i < detected.size(); ++i)
    {
        // Pushed by index, so launchers with equal names still get distinct widget ids.
        ImGui::PushID(static_cast<int>(i));
        NameDetailLine(detected[i].name, detected[i].location);
        if (!detected[i].argv.empty())
            SetItemTooltipText(detected[i].argv.front());
        ImGui::PopID();
    }
}

void CGameSettingsPopup::DrawInstalls(Browser::CBrowser& browser)
{
    // Path controls are disabled while a dialog is pending, because the m_dialog fields can hold
    // the target of only one request at a time.
    const bool pending = IsFileDialogPending();
    const bool canFolder = Launch::CanStartFromFolder(m_game);
    ImGui::Spacing();
    ImGui::SeparatorText("Your installs");

    std::optional<std::uint32_t> removal;
    // A row's commands re-resolve installs, so the list is read again for every row.
    for (std::size_t i = 0; i < m_rows.size() && i < browser.Installs(m_game).size(); ++i)
    {
        // Only the last removal asked for in the frame is kept. It is applied after the loop, so
        // the indices of later rows stay valid while they are drawn.
        if (const auto asked = DrawInstallRow(browser, i))
            removal = asked;
    }

    ImGui::BeginDisabled(pending || !canFolder);
    if (ImGui::Button(QVL_ICON_PLUS " Folder…"))
        StartDialog(EPathDialogMode::NewFolder, 0, {});
    ImGui::EndDisabled();
    if (!canFolder)
        SetItemTooltipText(Launch::LaunchErrorText(Launch::ELaunchError::NoFolderLayout));
    ImGui::SameLine();
    if (ImGui::Button(QVL_ICON_PLUS " Command"))
        browser.AddInstall(m_game, true, {});
    // Read after the command above: a new install may have moved the list.
    if (HasCommandInstall(InstallsOf(browser, m_game)))
        TextColoured(PaletteColour(EPaletteColour::Muted), "Quorvel appends +connect <address> to a command");
    if (removal)
        browser.RemoveInstall(m_game, *removal);
}

std::optional<std::uint32_t> CGameSettingsPopup::DrawInstallRow(Browser::CBrowser& browser, std::size_t index)
{
    // No reference into the model is kept across a command: renaming and typing re-resolve the install.
    SInstallRow& row = m_rows[index];
    // The widget id comes from the install id rather than the index, so focus and edit state stay
    // with an install when the rows before it change.
    const std::uint32_t id = row.id;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rowWidth = RowEm * ImGui::GetFontSize();
    std::optional<std::uint32_t> removal;

    ImGui::PushID(static_cast<int>(id));
    ImGui::BeginDisabled(IsFileDialogPending());
    char hint[64];
    FormatInto(hint, "{}", Query::GetGame(m_game).displayName);
    // Leaves one text-line height plus item spacing for the remove button placed on the same line.
    ImGui::SetNextItemWidth(rowWidth - ImGui::GetTextLineHeight() - style.ItemSpacing.x);
    if (ImGui::InputTextWithHint("##name", hint, &row.name))
        browser.RenameInstall(m_game, id, row.name);
    ImGui::SameLine();
    if (IconButton("##remove", QVL_ICON_TRASH))
        removal = id;
    ImGui::SetItemTooltip("Remove this install");

    // The kind is read from the settings again after the rename above, rather than from a
    // reference taken before it.
    const bool isCommand = InstallsOf(browser, m_game)[index].isCommand;
    const char* button = isCommand ? "Program…" : "Change…";
    // The field ends where the button begins; the button's width is its label plus frame padding
    // on both sides.
    const float fieldWidth =
        rowWidth - (ImGui::CalcTextSize(button).x + 2.0f * style.FramePadding.x) - style.ItemSpacing.x;
    if (isCommand)
    {
        ImGui::SetNextItemWidth(fieldWidth);
        if (ImGui::InputTextWithHint("##command", "steam -applaunch 38430", &row.command))
            browser.SetInstallCommand(m_game, id, row.command);
        ImGui::SameLine();
        if (ImGui::Button(button))
            StartDialog(EPathDialogMode::Program, id, {});
    }
    else
    {
        // The folder path is not editable: a frame-high Dummy reserves the field's space, and the
        // path is then drawn over it with an ellipsis. The text is moved down by the frame padding
        // so it lines up with the text inside the input fields.
        const ImVec2 position = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(fieldWidth, ImGui::GetFrameHeight()));
        TextEllipsis(browser.Installs(m_game)[index].location,
                     ImVec2(position.x, position.y + style.FramePadding.y), position.x + fieldWidth,
                     ImGui::GetColorU32(PaletteColour(EPaletteColour::Muted)));
        SetItemTooltipText(InstallsOf(browser, m_game)[index].location);
        ImGui::SameLine();
        if (ImGui::Button(button))
            StartDialog(EPathDialogMode::ChangeFolder, id, InstallsOf(browser, m_game)[index].location);
    }
    ImGui::EndDisabled();

    const Launch::SLaunchPlan& plan = browser.Installs(m_game)[index].plan;
    // An install whose plan cannot be resolved shows the reason under its row, wrapped to the row
    // width.
    if (!plan)
    {
        WrappedTextColoured(PaletteColour(EPaletteColour::Error), Launch::LaunchErrorText(plan.Error()),
                            rowWidth);
    }
    ImGui::Spacing();
    ImGui::PopID();
    return removal;
}

void CGameSettingsPopup::StartDialog(EPathDialogMode mode, std::uint32_t installId,
                                     const std::string& defaultFolder)
{
    // The target is stored before the dialog starts because the answer comes back in a later
    // frame, when m_game may already name another game.
    m_dialogGame = m_game;
    m_dialogInstallId = installId;
    m_dialogMode = mode;
    if (mode == EPathDialogMode::Program)
        m_starters.file(m_window);
    else
        m_starters.folder(m_window, defaultFolder.empty() ? nullptr : defaultFolder.c_str());
}

void CGameSettingsPopup::PollDialog(Browser::CBrowser& browser, std::string& statusMessage)
{
    // A result is taken at most once, so each answer is applied a single time.
    const std::optional<SFileDialogResult> result = TakeFileDialogResult();
    if (!result)
        return;
    switch (result->state)
    {
    case EFileDialogState::Chosen:
        // A chosen path that is not valid UTF-8 is reported and dropped rather than stored.
        if (Query::IsValidUtf8(result->text))
        {
            ApplyChosenPath(browser, result->text, statusMessage);
        }
        else
        {
            LogUi(ELogLevel::Warning, fmt::format("'{}' cannot start {}: its path is not valid UTF-8",
                                                  result->text, Query::GetGame(m_dialogGame).displayName));
            statusMessage = "The chosen path is not valid UTF-8, so Quorvel cannot keep it";
        }
        break;
    case EFileDialogState::Failed:
        statusMessage = fmt::format("The file dialog failed: {}", result->text);
        LogUi(ELogLevel::Warning, statusMessage);
        break;
    // A cancelled dialog changes nothing, and no message is set.
    case EFileDialogState::Cancelled:
    case EFileDialogState::Idle:
    case EFileDialogState::Pending:
        break;
    }
}

void CGameSettingsPopup::ApplyChosenPath(Browser::CBrowser& browser, std::string_view path,
                                         std::string& statusMessage)
{
    if (m_dialogMode == EPathDialogMode::NewFolder)
    {
        // A new folder needs no existing install, so it is added to the game that asked even if
        // that install list has changed meanwhile.
        browser.AddInstall(m_dialogGame, false, path);
        return;
    }
    // The answer belongs to the install that asked. When that one is gone no other install takes it, not
    // even one of the other kind that came to carry its id.
    const bool forCommand = m_dialogMode == EPathDialogMode::Program;
    // Looked up by id rather than index, since installs may have been added or removed while the
    // dialog was open.
    const std::optional<std::size_t> index = browser.FindInstallIndex(m_dialogGame, m_dialogInstallId);
    if (!index || InstallsOf(browser, m_dialogGame)[*index].isCommand != forCommand)
    {
        LogUi(ELogLevel::Warning,
              fmt::format("'{}' was chosen for an install of {} that is gone, so it was not used", path,
                          Query::GetGame(m_dialogGame).displayName));
        statusMessage = "The install the dialog was for is gone, so the chosen path was not used";
        return;
    }
    if (m_dialogMode == EPathDialogMode::ChangeFolder)
    {
        browser.SetInstallFolder(m_dialogGame, m_dialogInstallId, path);
        return;
    }
    // A picked program is the whole command, replacing what was typed.
    const std::string command = Launch::QuoteArgument(path);
    browser.SetInstallCommand(m_dialogGame, m_dialogInstallId, command);
    // m_rows holds only the shown game's rows. When that game is the dialog's game, the row text
    // is set here because SyncInstallRows keeps texts whenever the ids are unchanged, so it would
    // not refresh this field.
    if (m_game != m_dialogGame)
        return;
    for (SInstallRow& row : m_rows)
    {
        if (row.id == m_dialogInstallId)
            row.command = command;
    }
}

} // namespace Qvl::Ui
