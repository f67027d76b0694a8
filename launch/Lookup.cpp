/*
 * Builds the launch environment from HOME, XDG_DATA_HOME, XDG_DATA_DIRS and PATH, falling back to
 * defaults. It resolves command words to executable programs, and it writes paths under home with
 * a "~".
 */
#include "launch/Lookup.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace Qvl::Launch
{

namespace
{

constexpr std::string_view UnknownErrorText = "unknown error";
// Used when XDG_DATA_DIRS is unset or empty; PATH falls back to the next list the same way.
constexpr std::string_view DefaultDataDirs = "/usr/local/share:/usr/share";
constexpr std::string_view DefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

std::string_view EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, so unset and empty are treated alike.
    return value != nullptr ? std::string_view(value) : std::string_view{};
}

bool IsAbsolute(const std::filesystem::path& path)
{
    return path.has_root_directory();
}

bool IsExecutableFile(const std::filesystem::path& path)
{
    struct stat status = {};
    // stat follows links, so a link to an executable regular file passes.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string_view ProgramProblemText(EProgramProblem problem)
{
    const auto index = static_cast<std::size_t>(problem);
    // Values past the end of the table read as "unknown error".
    return index < ProgramProblemTexts.size() ? ProgramProblemTexts[index] : UnknownErrorText;
}

SLaunchEnvironment MakeLaunchEnvironment()
{
    SLaunchEnvironment environment;
    const std::filesystem::path home(EnvironmentValue("HOME"));
    // A relative or empty HOME leaves home empty.
    if (IsAbsolute(home))
        environment.home = home;

    const std::filesystem::path dataHome(EnvironmentValue("XDG_DATA_HOME"));
    if (IsAbsolute(dataHome))
        environment.dataHome = dataHome;
    else if (!environment.home.empty())
        environment.dataHome = environment.home / ".local/share";

    const std::string_view dataDirs = EnvironmentValue("XDG_DATA_DIRS");
    // Relative entries of the list are dropped by SplitSearchPath.
    environment.dataDirs = SplitSearchPath(dataDirs.empty() ? DefaultDataDirs : dataDirs);

    const std::string_view searchPath = EnvironmentValue("PATH");
    // Kept as text and split anew at each FindProgram call.
    environment.searchPath = searchPath.empty() ? DefaultSearchPath : searchPath;
    return environment;
}

// For example, "/usr/bin::bin:/opt" splits into "/usr/bin", "", "bin" and "/opt", and only
// "/usr/bin" and "/opt" are kept.
std::vector<std::filesystem::path> SplitSearchPath(std::string_view list)
{
    std::vector<std::filesystem::path> entries;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t colon = list.find(':', start);
        const std::string_view piece =
            list.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        std::filesystem::path entry(piece);
        if (IsAbsolute(entry))
            entries.push_back(std::move(entry));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    return entries;
}

// The checks run in this order, so a missing path reports NotFound and a directory reports
// NotRegularFile, before execute rights are tested.
CProgramCheck CheckExecutable(const std::filesystem::path& path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        return Prx::MakeError(EProgramProblem::NotFound);
    if (!S_ISREG(status.st_mode))
        return Prx::MakeError(EProgramProblem::NotRegularFile);
    if (::access(path.c_str(), X_OK) != 0)
        return Prx::MakeError(EProgramProblem::NotExecutable);
    return std::monostate{};
}

Prx::CResult<std::filesystem::path, EProgramProblem>
FindProgram(std::string_view name, const std::filesystem::path& baseDirectory, std::string_view searchPath)
{
    // An empty word cannot name a program.
    if (name.empty())
        return Prx::MakeError(EProgramProblem::NotFound);
    if (name.find('/') != std::string_view::npos)
    {
        std::filesystem::path path(name);
        if (!IsAbsolute(path))
        {
            // A relative path such as "bin/game" is taken from baseDirectory when one is given,
            // otherwise from the current directory.
            if (!baseDirectory.empty())
                path = baseDirectory / path;
            else
            {
                std::error_code error;
                path = std::filesystem::absolute(path, error);
                if (error)
                    return Prx::MakeError(EProgramProblem::NotFound);
            }
        }
        // Removes "." and ".." steps lexically, without resolving links, so "a/../b" becomes "b".
        path = path.lexically_normal();
        const CProgramCheck check = CheckExecutable(path);
        if (!check)
            return Prx::MakeError(check.Error());
        return path;
    }
    // A bare name is tried in each absolute PATH entry in order, and the first executable regular
    // file wins. A failure in every entry is reported as NotFound, even if a match exists without
    // execute rights.
    for (const std::filesystem::path& directory : SplitSearchPath(searchPath))
    {
        std::filesystem::path candidate = directory / name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return Prx::MakeError(EProgramProblem::NotFound);
}

std::string TildePath(std::string_view path, const std::filesystem::path& home)
{
    std::string_view homeText = home.native();
    // Trailing slashes of home are trimmed, but a lone "/" is kept.
    while (homeText.size() > 1 && homeText.back() == '/')
        homeText.remove_suffix(1);
    if (homeText.empty() || path.size() < homeText.size() || !path.starts_with(homeText))
        return std::string(path);
    if (path.size() == homeText.size())
        return "~";
    // Home must end at a path separator, so with home "/home/u" the path "/home/user2" is left as
    // it is, while "/home/u/Games" becomes "~/Games".
    if (path[homeText.size()] != '/')
        return std::string(path);
    // Appending to "~" rather than writing "~" + std::string(...): g++ 12 at -O3 sees a false overlap in the
    // latter's insert-at-front (-Wrestrict).
    std::string tilde = "~";
    tilde += path.substr(homeText.size());
    return tilde;
}

} // namespace Qvl::Launch
