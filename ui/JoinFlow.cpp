/*
 * Provides the join helpers used by both the servers table and the details pane: counting the ways
 * to start the current game, a popup listing detected launchers followed by installs, a tooltip
 * for the Join control, and the status text shown after a join. Choosing an entry starts nothing
 * here; it stores a Join request, carrying the launcher's or install's id, in
 * SFrameActions.serverAction for the frame's later processing.
 */
#include "ui/JoinFlow.h"

#include "ui/Icons.h"
#include "ui/TextBuffer.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace Qvl::Ui
{

namespace
{

// A popup id depends on the ImGui id stack, so OpenJoinWith and DrawJoinWithPopup must be called
// under the same pushed ids.
constexpr const char* JoinWithPopup = "##join-with";

} // namespace

std::size_t CountWaysToStart(const Browser::CBrowser& browser)
{
    const Query::EGame game = browser.CurrentGame();
    const auto installs = browser.Installs(game);
    // Installs whose plan failed are not counted. For example, 2 detected launchers plus 3
    // installs, one of them failing, give 4.
    return browser.DetectedLaunchers(game).size() +
           static_cast<std::size_t>(std::count_if(installs.begin(), installs.end(),
                                                  [](const auto& install)
                                                  { return install.plan.HasValue(); }));
}

void OpenJoinWith()
{
    ImGui::OpenPopup(JoinWithPopup);
}

void DrawJoinWithPopup(const Browser::CBrowser& browser, std::uint64_t key, SFrameActions& actions)
{
    if (!ImGui::BeginPopup(JoinWithPopup))
        return;
    DrawJoinWithEntries(browser, key, actions);
    ImGui::EndPopup();
}

void DrawJoinWithEntries(const Browser::CBrowser& browser, std::uint64_t key, SFrameActions& actions)
{
    const Query::EGame game = browser.CurrentGame();
    const auto detected = browser.DetectedLaunchers(game);
    const auto installs = browser.Installs(game);
    for (const Launch::SLauncher& launcher : detected)
        DrawLauncherEntry(launcher.id, launcher.name, launcher.location, std::nullopt, key, actions);
    for (const Launch::SResolvedInstall& install : installs)
    {
        // An install whose plan failed is still listed, but disabled, with its error as the
        // tooltip.
        const auto error = install.plan.HasValue() ? std::nullopt : std::optional(install.plan.Error());
        // An install's key is passed where a detected launcher passes its id, so both end up in
        // the action's launcherId.
        DrawLauncherEntry(install.key, install.name, install.location, error, key, actions);
    }
    if (detected.empty() && installs.empty())
        TextColoured(PaletteColour(EPaletteColour::Muted), "No way to start the game was found");
}

void DrawLauncherEntry(std::string_view id, std::string_view name, std::string_view location,
                       std::optional<Launch::ELaunchError> error, std::uint64_t key, SFrameActions& actions)
{
    // The id is pushed as a character range, so it does not need to be null-terminated, and
    // entries with equal names stay distinct.
    ImGui::PushID(id.data(), id.data() + id.size());
    ImGui::BeginDisabled(error.has_value());
    if (SelectableNameDetail(name, location))
        actions.serverAction = {EServerAction::Join, key, std::string(id)};
    ImGui::EndDisabled();
    // The tooltip is set after EndDisabled so that a disabled entry can still show why it is
    // disabled.
    if (error)
    {
        const std::string_view text = Launch::LaunchErrorText(*error);
        ImGui::SetItemTooltip("%.*s", static_cast<int>(text.size()), text.data());
    }
    ImGui::PopID();
}

void DrawJoinTooltip(const Browser::CBrowser& browser)
{
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
        return;
    const Query::EGame game = browser.CurrentGame();
    const Launch::SLaunchPlan& plan = browser.DefaultPlan(game);
    char buffer[320];
    const std::string_view text =
        plan.HasValue()
            ? FormatInto(buffer, "Starts {} · {}", plan->name, plan->location)
            : FormatInto(buffer,
                         "Cannot start {}: {}. Add an install with " QVL_ICON_SETTINGS " in the sidebar.",
                         Query::GetGame(game).displayName, Launch::LaunchErrorText(plan.Error()));
    ImGui::SetTooltip("%s", text.data());
}

std::string JoinStatusText(std::string_view gameName, const Query::SServerAddress& address,
                           const Launch::SLaunchPlan& plan, const Launch::CLaunchResult& result)
{
    const std::string addressText = address.ToString();
    // When the current game has no default plan, the game's name takes the place of the plan's
    // name and location in the status text.
    if (result.HasValue())
        return plan.HasValue()
                   ? fmt::format("Starting {} · {} for {}…", plan->name, plan->location, addressText)
                   : fmt::format("Starting {} for {}…", gameName, addressText);
    const std::string_view error = Launch::LaunchErrorText(result.Error());
    return plan.HasValue() ? fmt::format("Cannot start {} · {}: {}", plan->name, plan->location, error)
                           : fmt::format("Cannot start {}: {}", gameName, error);
}

} // namespace Qvl::Ui
