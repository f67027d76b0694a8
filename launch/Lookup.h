#pragma once

#include "core/Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Qvl::Launch
{

// Where launchers and programs are looked for; read once from the process environment.
struct SLaunchEnvironment
{
    std::filesystem::path dataHome;              // empty when it cannot be determined
    std::vector<std::filesystem::path> dataDirs; // priority order, absolute entries only
    std::filesystem::path home;                  // empty when HOME is unset, empty or relative
    std::string searchPath;                      // PATH as text, split at each lookup
};

enum class EProgramProblem : std::uint8_t
{
    NotFound = 0,
    NotRegularFile = 1,
    NotExecutable = 2,
};

// Predicates that follow a quoted program name: "'{}' {}".
inline constexpr std::array<std::string_view, 3> ProgramProblemTexts{
    "cannot be found",
    "is not a regular file",
    "is not executable",
};

std::string_view ProgramProblemText(EProgramProblem problem);

using CProgramCheck = Prx::CResult<std::monostate, EProgramProblem>;

SLaunchEnvironment MakeLaunchEnvironment();

// The absolute entries of a colon-separated list, in order, neither normalised nor de-duplicated.
std::vector<std::filesystem::path> SplitSearchPath(std::string_view list);

CProgramCheck CheckExecutable(const std::filesystem::path& path);

// The program a command word names: a name with a '/' is a path (relative ones taken from baseDirectory, else
// the current directory); a bare name is searched in searchPath only.
Prx::CResult<std::filesystem::path, EProgramProblem>
FindProgram(std::string_view name, const std::filesystem::path& baseDirectory, std::string_view searchPath);

// The display form of a path, with the home directory written as "~".
std::string TildePath(std::string_view path, const std::filesystem::path& home);

} // namespace Qvl::Launch
