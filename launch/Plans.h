#pragma once

#include "core/Result.h"
#include "query/Query.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Qvl::Launch
{

// One way to start a game: a program with its arguments and the directory to start it in.
struct SLauncher
{
    std::string id;                // desktop file name, "install-dir" or "install:<id>"
    std::string name;              // display name
    std::string location;          // a folder written with "~", or a command line as typed
    std::vector<std::string> argv; // argv[0] is the program: a path, or a bare name found through PATH
    std::string workingDirectory;  // empty: the game inherits the program's current directory
};

enum class ELaunchError : std::uint8_t
{
    NoWayToStart = 0,
    LauncherGone = 1,
    CommandEmpty = 2,
    CommandUnsplittable = 3,
    FolderNotGame = 4,
    NoFolderLayout = 5,
    PasswordRejected = 6,
    SpawnFailed = 7,
};

// The only wording of launch errors in the program.
inline constexpr std::array<std::string_view, 8> LaunchErrorTexts{
    "no way to start the game was found",
    "the chosen launcher is no longer there",
    "the command is empty",
    R"(the command cannot be split: close every quote, put any argument holding a space or one of ' ~ $ ` ; | & < > ( ) * ? # in double quotes, and inside them write \\ for a backslash)",
    "the folder does not hold the game's files",
    "Quorvel does not know how this game starts from a folder",
    R"(the games cannot receive this password on their command line: it must be up to 63 printable ASCII characters without spaces, " $ ; + \ // or /*)",
    "the game could not be started",
};

// "unknown error" past the end of the table.
std::string_view LaunchErrorText(ELaunchError error);

using SLaunchPlan = Prx::CResult<SLauncher, ELaunchError>;

// The outcome of a join or a start.
using CLaunchResult = Prx::CResult<std::monostate, ELaunchError>;

// A configured install as the rest of the program sees it.
struct SResolvedInstall
{
    std::string key;      // "install:" and the install id
    std::string name;     // the install's name, or the game's display name
    std::string location; // the command as typed, or the folder written with "~"
    SLaunchPlan plan = Prx::MakeError(ELaunchError::NoWayToStart);
};

// The launch part of the browser model, one per game.
struct SGameInstalls
{
    std::vector<SLauncher> detected;        // found at start-up, never changed afterwards
    std::vector<SResolvedInstall> installs; // in the order of the settings' installs
    SLaunchPlan defaultPlan = Prx::MakeError(ELaunchError::NoWayToStart); // used when no launcher is chosen
};

// A typed command as a plan; id, name and location are left for the caller to fill.
SLaunchPlan LauncherFromCommand(std::string_view command);

// A configured game folder as a plan; id, name and location are left for the caller to fill.
SLaunchPlan LauncherFromFolder(Query::EGame game, std::string_view folder);

// The plan for a join: by launcher id (installs first), or the default way when the id is empty.
SLaunchPlan ChooseLaunchPlan(std::span<const SLauncher> detected, std::span<const SResolvedInstall> installs,
                             std::string_view launcherId);

} // namespace Qvl::Launch
