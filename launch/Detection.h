#pragma once

#include "launch/Layouts.h"
#include "launch/Lookup.h"
#include "launch/Plans.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace Qvl::Launch
{

// Desktop entries larger than this are refused unread.
inline constexpr std::size_t MaxDesktopEntrySize = 1024 * 1024;

// The launchers of a game that need no configuration, each unusable candidate left out with a warning.
std::vector<SLauncher> DetectLaunchers(Query::EGame game, const SLaunchEnvironment& environment);

std::vector<SLauncher> DetectLayoutLaunchers(const SKnownLayout& layout, std::string_view gameName,
                                             const SLaunchEnvironment& environment);

// The first "applications/<fileName>" that exists under the data home or the data directories.
std::optional<std::filesystem::path> FindDesktopFile(std::string_view fileName,
                                                     const SLaunchEnvironment& environment);

} // namespace Qvl::Launch
