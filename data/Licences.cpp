/*
 * Embeds each licence file named by the build into read-only data and maps every ELicenceText
 * value to that file's bytes viewed as text. The symbols are defined once here at namespace scope.
 * LicenceText only picks which start and size symbols to wrap, so nothing is copied or allocated,
 * and each returned view stays valid for the whole run.
 */
#include "data/Licences.h"

#include "data/EmbedFile.h"

// The program's own licence comes from the source root; every other file comes from the licence
// directory that the build passes in.
QVL_EMBED_FILE(qvl_licence_quorvel, QVL_SOURCE_DIR "/LICENSE");
QVL_EMBED_FILE(qvl_licence_imgui, QVL_LICENCE_DIR "/IMGUI-LICENSE");
QVL_EMBED_FILE(qvl_licence_sdl, QVL_LICENCE_DIR "/SDL-LICENSE");
QVL_EMBED_FILE(qvl_licence_sdl_bundled, QVL_LICENCE_DIR "/SDL-BUNDLED-LICENSES");
QVL_EMBED_FILE(qvl_licence_sdl_wayland, QVL_LICENCE_DIR "/SDL-WAYLAND-PROTOCOLS-LICENSES");
QVL_EMBED_FILE(qvl_licence_json, QVL_LICENCE_DIR "/NLOHMANN-JSON-LICENSE");
QVL_EMBED_FILE(qvl_licence_json_bundled, QVL_LICENCE_DIR "/NLOHMANN-JSON-BUNDLED-LICENSES");
QVL_EMBED_FILE(qvl_licence_mimalloc, QVL_LICENCE_DIR "/MIMALLOC-LICENSE");
QVL_EMBED_FILE(qvl_licence_fmt, QVL_LICENCE_DIR "/FMT-LICENSE");
QVL_EMBED_FILE(qvl_licence_stb, QVL_LICENCE_DIR "/STB-LICENSE");
QVL_EMBED_FILE(qvl_licence_roboto, QVL_LICENCE_DIR "/ROBOTO-LICENSE");
QVL_EMBED_FILE(qvl_licence_fontawesome, QVL_LICENCE_DIR "/FONTAWESOME-LICENSE");
QVL_EMBED_FILE(qvl_licence_dbip, QVL_LICENCE_DIR "/DBIP-LICENSE");
QVL_EMBED_FILE(qvl_licence_flag_icons, QVL_LICENCE_DIR "/FLAG-ICONS-LICENSE");

namespace Qvl::Data
{

namespace
{

// Reinterprets the embedded bytes as characters without copying; callers must go by the view's
// size, since nothing here promises a terminating zero.
std::string_view AsText(std::span<const std::uint8_t> bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::string_view LicenceText(ELicenceText text) noexcept
{
    // Each enumerator has its own case returning its own file, so adding an enumerator also needs
    // an embed line above and a case here.
    switch (text)
    {
    case ELicenceText::Quorvel:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_quorvel));
    case ELicenceText::DearImGui:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_imgui));
    case ELicenceText::Sdl:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_sdl));
    case ELicenceText::SdlBundled:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_sdl_bundled));
    case ELicenceText::SdlWaylandProtocols:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_sdl_wayland));
    case ELicenceText::Json:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_json));
    case ELicenceText::JsonBundled:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_json_bundled));
    case ELicenceText::Mimalloc:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_mimalloc));
    case ELicenceText::Fmt:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_fmt));
    case ELicenceText::Stb:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_stb));
    case ELicenceText::Roboto:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_roboto));
    case ELicenceText::FontAwesome:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_fontawesome));
    case ELicenceText::DbIp:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_dbip));
    case ELicenceText::FlagIcons:
        return AsText(QVL_EMBEDDED_BYTES(qvl_licence_flag_icons));
    }
    // Reached only for a value that names no enumerator, such as a cast from an out-of-range byte;
    // such a value yields an empty text.
    return {};
}

} // namespace Qvl::Data
