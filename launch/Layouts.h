#pragma once

#include "core/Result.h"
#include "query/Query.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace Qvl::Launch
{

// How a game is laid out on disk and where it is installed without configuration; one row per game.
struct SKnownLayout
{
    Query::EGame game;
    std::span<const std::string_view> desktopFiles; // desktop entry names under the data directories
    std::string_view defaultFolder;                 // relative to the home directory; empty: none
    std::string_view program;                       // starts the game from its folder; empty: cannot
    std::span<const std::string_view> markers;      // must exist inside a folder that holds the game
};

extern const std::array<SKnownLayout, 5> KnownLayouts;

const SKnownLayout& GetKnownLayout(Query::EGame game);

bool CanStartFromFolder(Query::EGame game);

// The program inside a usable game folder, or why the folder is not usable.
Prx::CResult<std::filesystem::path, std::string> CheckGameFolder(const SKnownLayout& layout,
                                                                 const std::filesystem::path& folder);

} // namespace Qvl::Launch
