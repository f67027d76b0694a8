/*
 * Holds the per-game layout table and checks whether a folder holds a game. For a folder to be
 * usable, it must be a directory, contain every marker path of the layout, and hold an executable
 * program named by the layout.
 */
#include "launch/Layouts.h"

#include "launch/Lookup.h"

#include <fmt/format.h>

#include <sys/stat.h>

namespace Qvl::Launch
{

namespace
{

using Query::EGame;

constexpr std::string_view KingpinDesktopFiles[] = {"kingpin-native.desktop"};
constexpr std::string_view KingpinMarkers[] = {"kingpin.x86", "main/pak0.pak"};
constexpr std::string_view RtcwDesktopFiles[] = {"id-linux-rtcw-mp.desktop"};
constexpr std::string_view RtcwMarkers[] = {"kit/id-run", "rtcw/.installed-rtcw-mp"};

} // namespace

// GetKnownLayout indexes this table by the game's numeric value, so row i must describe the game
// whose value is i. Empty rows mark games that have neither desktop files nor a folder layout.
const std::array<SKnownLayout, 5> KnownLayouts{{
    {EGame::Kingpin, KingpinDesktopFiles, "Games/Kingpin", "run-game.sh", KingpinMarkers},
    {EGame::Quake2, {}, {}, {}, {}},
    {EGame::Rtcw, RtcwDesktopFiles, "Games/id-linux", "rtcw-mp", RtcwMarkers},
    {EGame::Et, {}, {}, {}, {}},
    {EGame::Quake3, {}, {}, {}, {}},
}};

const SKnownLayout& GetKnownLayout(Query::EGame game)
{
    // The game's value must be below the table's size.
    return KnownLayouts[static_cast<std::size_t>(game)];
}

bool CanStartFromFolder(Query::EGame game)
{
    // Starting from a folder is possible only when the layout names a program inside the folder.
    return !GetKnownLayout(game).program.empty();
}

Prx::CResult<std::filesystem::path, std::string> CheckGameFolder(const SKnownLayout& layout,
                                                                 const std::filesystem::path& folder)
{
    struct stat status = {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return Prx::MakeError(std::string("it is not a folder"));
    for (const std::string_view marker : layout.markers)
    {
        // A marker only has to exist; any file type passes.
        if (::stat((folder / marker).c_str(), &status) != 0)
            return Prx::MakeError(fmt::format("'{}' is missing", marker));
    }
    std::filesystem::path program = folder / layout.program;
    // The program must exist, be a regular file and be executable.
    const CProgramCheck check = CheckExecutable(program);
    if (!check)
        return Prx::MakeError(fmt::format("'{}' {}", layout.program, ProgramProblemText(check.Error())));
    return program;
}

} // namespace Qvl::Launch
