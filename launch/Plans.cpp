/*
 * Turns a typed command or a configured game folder into a launch plan, and picks the plan used
 * for a join. The choice draws on configured installs, then on detected launchers, and otherwise
 * falls back to a default.
 */
#include "launch/Plans.h"

#include "launch/CommandLine.h"
#include "launch/LaunchLog.h"
#include "launch/Layouts.h"

#include <fmt/format.h>

namespace Qvl::Launch
{

namespace
{

constexpr std::string_view UnknownErrorText = "unknown error";

} // namespace

std::string_view LaunchErrorText(ELaunchError error)
{
    const auto index = static_cast<std::size_t>(error);
    // Values past the end of the table read as "unknown error".
    return index < LaunchErrorTexts.size() ? LaunchErrorTexts[index] : UnknownErrorText;
}

SLaunchPlan LauncherFromCommand(std::string_view command)
{
    auto words = SplitCommandLine(command, ESplitMode::Command);
    if (!words)
        return Prx::MakeError(ELaunchError::CommandUnsplittable);
    // An empty command, or one whose first word is empty, has no program to start.
    if (words->empty() || words->front().empty())
        return Prx::MakeError(ELaunchError::CommandEmpty);
    SLauncher launcher;
    launcher.argv = std::move(words).Value();
    return launcher;
}

SLaunchPlan LauncherFromFolder(Query::EGame game, std::string_view folder)
{
    const SKnownLayout& layout = GetKnownLayout(game);
    // Games without a folder program in their layout cannot start from a folder.
    if (layout.program.empty())
        return Prx::MakeError(ELaunchError::NoFolderLayout);
    auto program = CheckGameFolder(layout, std::filesystem::path(folder));
    if (!program)
    {
        // The specific reason is only logged; the caller receives the generic FolderNotGame.
        LogLaunch(Prx::Logging::ELogLevel::Warning,
                  fmt::format("'{}' cannot start {}: {}", folder, Query::GetGame(game).displayName,
                              program.Error()));
        return Prx::MakeError(ELaunchError::FolderNotGame);
    }
    SLauncher launcher;
    launcher.argv.push_back(program->string());
    launcher.workingDirectory = std::string(folder);
    return launcher;
}

SLaunchPlan ChooseLaunchPlan(std::span<const SLauncher> detected, std::span<const SResolvedInstall> installs,
                             std::string_view launcherId)
{
    // With an id, installs are searched before detected launchers. A matching install's plan is
    // returned even when it holds an error, and no match gives LauncherGone.
    if (!launcherId.empty())
    {
        for (const SResolvedInstall& install : installs)
        {
            if (install.key == launcherId)
                return install.plan;
        }
        for (const SLauncher& launcher : detected)
        {
            if (launcher.id == launcherId)
                return launcher;
        }
        return Prx::MakeError(ELaunchError::LauncherGone);
    }
    // Without an id, the first detected launcher wins, then the first install whose plan holds a
    // launcher.
    if (!detected.empty())
        return detected.front();
    for (const SResolvedInstall& install : installs)
    {
        if (install.plan.HasValue())
            return install.plan;
    }
    return Prx::MakeError(ELaunchError::NoWayToStart);
}

} // namespace Qvl::Launch
