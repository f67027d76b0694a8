/*
 * Formats module versions, decides whether a loaded version satisfies a required one, and gives
 * each frame phase its printable name.
 */
#include "core/Module.h"

#include <fmt/format.h>

namespace Prx
{

std::string FormatVersion(const SModuleVersion& version)
{
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

bool IsCompatibleVersion(const SModuleVersion& loaded, const SModuleVersion& required)
{
    if (required == SModuleVersion{})
        return true;
    if (loaded.major != required.major)
        return false;
    // With 1.2.3 required, 1.3.0 passes on the minor and 1.2.5 on the patch, while 1.2.2 and 2.0.0
    // fail.
    return loaded.minor > required.minor ||
           (loaded.minor == required.minor && loaded.patch >= required.patch);
}

std::string_view PhaseName(EPhase phase)
{
    switch (phase)
    {
    case EPhase::FrameStart:
        return "FrameStart";
    case EPhase::Pace:
        return "Pace";
    case EPhase::Input:
        return "Input";
    case EPhase::Simulate:
        return "Simulate";
    case EPhase::Render:
        return "Render";
    case EPhase::PostRender:
        return "PostRender";
    }
    // Reached only for a value outside the six enumerators, such as one cast from an out-of-range
    // integer.
    return "Unknown";
}

} // namespace Prx
