/*
 * Resolves XDG base directories. The named environment variable is used if it holds an absolute
 * path. Otherwise the home directory is joined with a fallback. When neither is usable, the result
 * is an NoHome error.
 */
#include "settings/XdgDirectories.h"

#include <array>
#include <cstdlib>
#include <string>

namespace Qvl::Config
{

namespace
{

constexpr std::array<std::string_view, 1> XdgErrorTexts{"HOME is unset or not an absolute path"};

// Only an absolute path counts; an unset, empty or relative value does not.
const char* AbsoluteEnvironmentPath(const std::string& name)
{
    // An empty value fails the check because its first character is the terminating NUL.
    const char* value = std::getenv(name.c_str());
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

} // namespace

std::string_view XdgErrorText(EXdgError error)
{
    const auto index = static_cast<std::size_t>(error);
    return index < XdgErrorTexts.size() ? XdgErrorTexts[index] : "unknown error";
}

Prx::CResult<std::filesystem::path, EXdgError> XdgBaseDirectory(std::string_view variable,
                                                                std::string_view homeFallback)
{
    if (const char* directory = AbsoluteEnvironmentPath(std::string(variable)))
        return std::filesystem::path(directory);
    // For example, with XDG_CONFIG_HOME unset and HOME set to /h, XdgConfigHome gives /h/.config.
    if (const char* home = AbsoluteEnvironmentPath("HOME"))
        return std::filesystem::path(home) / homeFallback;
    return Prx::MakeError(EXdgError::NoHome);
}

Prx::CResult<std::filesystem::path, EXdgError> XdgConfigHome()
{
    return XdgBaseDirectory("XDG_CONFIG_HOME", ".config");
}

Prx::CResult<std::filesystem::path, EXdgError> XdgStateHome()
{
    return XdgBaseDirectory("XDG_STATE_HOME", ".local/state");
}

} // namespace Qvl::Config
