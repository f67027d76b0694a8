/*
 * Keeps two lists per game in step, index for index: the saved installs in the settings and their
 * resolved forms in m_gameInstalls. Each change finds the install by id, edits the saved record,
 * then re-resolves or patches the resolved entry at the same index and recomputes the game's
 * default plan from the detected launchers and resolved installs. Adds, removals and folder
 * changes also save the settings file; renames and typed commands do not.
 */
#include "browser/BrowserModel.h"
#include "launch/Lookup.h"

#include <iterator>

namespace Qvl::Browser
{

using Query::EGame;

std::span<const Launch::SLauncher> CBrowser::DetectedLaunchers(EGame game) const
{
    return m_gameInstalls[Index(game)].detected;
}

std::span<const Launch::SResolvedInstall> CBrowser::Installs(EGame game) const
{
    return m_gameInstalls[Index(game)].installs;
}

const Launch::SLaunchPlan& CBrowser::DefaultPlan(EGame game) const
{
    return m_gameInstalls[Index(game)].defaultPlan;
}

Launch::SLaunchPlan CBrowser::PlanFor(EGame game, std::string_view launcherId) const
{
    const Launch::SGameInstalls& installs = m_gameInstalls[Index(game)];
    // Chosen afresh from the current detected launchers and resolved installs on every call, so it
    // reflects the latest edit; UpdateDefaultPlan stores the result for the empty id.
    return Launch::ChooseLaunchPlan(installs.detected, installs.installs, launcherId);
}

Launch::SResolvedInstall CBrowser::ResolveInstall(EGame game, const Config::SInstall& install) const
{
    Launch::SResolvedInstall resolved;
    resolved.key = Config::InstallKey(install.id);
    // An install left unnamed is shown under the game's display name.
    resolved.name = install.name.empty() ? std::string(Query::GetGame(game).displayName) : install.name;
    if (install.isCommand)
    {
        resolved.location = install.location;
        resolved.plan = Launch::LauncherFromCommand(install.location);
    }
    else
    {
        // Only the shown location goes through TildePath with the home folder; the plan below is
        // built from the location as saved.
        resolved.location = Launch::TildePath(install.location, m_launchEnvironment.home);
        resolved.plan = Launch::LauncherFromFolder(game, install.location);
    }
    // Choosing by key finds this install, and the user sees the install's own words.
    if (resolved.plan)
    {
        resolved.plan->id = resolved.key;
        resolved.plan->name = resolved.name;
        resolved.plan->location = resolved.location;
    }
    return resolved;
}

std::optional<std::size_t> CBrowser::FindInstallIndex(EGame game, std::uint32_t id) const
{
    // The index found here is also used for m_gameInstalls, which holds only because both lists
    // are added to and erased from at the same positions.
    const std::vector<Config::SInstall>& installs = m_settings.Game(game).installs;
    for (std::size_t i = 0; i < installs.size(); ++i)
    {
        if (installs[i].id == id)
        {
            return i;
        }
    }
    return std::nullopt;
}

void CBrowser::UpdateDefaultPlan(EGame game)
{
    m_gameInstalls[Index(game)].defaultPlan = PlanFor(game, {});
}

void CBrowser::RenameInstall(EGame game, std::uint32_t id, std::string_view name)
{
    const std::optional<std::size_t> index = FindInstallIndex(game, id);
    if (!index)
    {
        return;
    }
    GameSettings(game).installs[*index].name = std::string(name);
    Launch::SResolvedInstall& resolved = m_gameInstalls[Index(game)].installs[*index];
    // Same fallback to the display name as ResolveInstall; the plan's name is patched in place, so
    // the location is not resolved again on every keystroke.
    resolved.name = name.empty() ? std::string(Query::GetGame(game).displayName) : std::string(name);
    if (resolved.plan)
    {
        resolved.plan->name = resolved.name;
    }
    UpdateDefaultPlan(game);
}

void CBrowser::SetInstallLocation(EGame game, std::uint32_t id, std::string_view location)
{
    const std::optional<std::size_t> index = FindInstallIndex(game, id);
    if (!index)
    {
        return;
    }
    Config::SInstall& install = GameSettings(game).installs[*index];
    install.location = std::string(location);
    // The whole install is resolved again, since its plan depends on the location.
    m_gameInstalls[Index(game)].installs[*index] = ResolveInstall(game, install);
    UpdateDefaultPlan(game);
}

void CBrowser::SetInstallCommand(EGame game, std::uint32_t id, std::string_view location)
{
    // Commands and folders take the same path: the saved isCommand flag decides how the location
    // is resolved, not which setter was called.
    SetInstallLocation(game, id, location);
}

void CBrowser::SetInstallFolder(EGame game, std::uint32_t id, std::string_view location)
{
    // Checked here so that an unknown id does not lead to a save.
    if (!FindInstallIndex(game, id))
    {
        return;
    }
    SetInstallLocation(game, id, location);
    m_settingsFile.Save(m_settings);
}

void CBrowser::AddInstall(EGame game, bool isCommand, std::string_view location)
{
    std::vector<Config::SInstall>& installs = GameSettings(game).installs;
    // The new id is taken from the list before the add; the name starts empty, so the display name
    // is shown.
    const Config::SInstall& added = installs.emplace_back(
        Config::SInstall{Config::NextInstallId(installs), {}, isCommand, std::string(location)});
    m_gameInstalls[Index(game)].installs.push_back(ResolveInstall(game, added));
    UpdateDefaultPlan(game);
    m_settingsFile.Save(m_settings);
}

void CBrowser::RemoveInstall(EGame game, std::uint32_t id)
{
    const std::optional<std::size_t> index = FindInstallIndex(game, id);
    if (!index)
    {
        return;
    }
    std::vector<Config::SInstall>& installs = GameSettings(game).installs;
    installs.erase(installs.begin() + static_cast<std::ptrdiff_t>(*index));
    std::vector<Launch::SResolvedInstall>& resolved = m_gameInstalls[Index(game)].installs;
    // Erased at the same index as the saved install, so the two lists stay parallel.
    resolved.erase(resolved.begin() + static_cast<std::ptrdiff_t>(*index));
    UpdateDefaultPlan(game);
    m_settingsFile.Save(m_settings);
}

} // namespace Qvl::Browser
