#pragma once

#include <cstdint>
#include <string_view>

// The licence texts compiled into the program, as plain text with line feeds: LICENSE at the root and the
// files that tools/collect-licences.sh gathers into data/licenses/.
namespace Qvl::Data
{

enum class ELicenceText : std::uint8_t
{
    Quorvel = 0, // also the in-house core library's
    DearImGui,
    Sdl,
    SdlBundled,
    SdlWaylandProtocols,
    Json,
    JsonBundled,
    Mimalloc,
    Fmt,
    Stb,
    Roboto,
    FontAwesome,
    DbIp,
    FlagIcons,
};

std::string_view LicenceText(ELicenceText text) noexcept;

} // namespace Qvl::Data
