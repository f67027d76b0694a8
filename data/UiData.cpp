/*
 * Embeds the interface font, the icon font and the flag atlas image chosen at build time, and
 * returns each file's bytes as a span over read-only data.
 */
#include "data/UiData.h"

#include "data/EmbedFile.h"

QVL_EMBED_FILE(qvl_ui_font, QVL_UI_FONT_FILE);
QVL_EMBED_FILE(qvl_icon_font, QVL_ICON_FONT_FILE);
QVL_EMBED_FILE(qvl_flag_atlas, QVL_FLAG_ATLAS_FILE);

namespace Qvl::Data
{

std::span<const std::uint8_t> UiFont() noexcept
{
    return QVL_EMBEDDED_BYTES(qvl_ui_font);
}

std::span<const std::uint8_t> IconFont() noexcept
{
    return QVL_EMBEDDED_BYTES(qvl_icon_font);
}

std::span<const std::uint8_t> FlagAtlasImage() noexcept
{
    return QVL_EMBEDDED_BYTES(qvl_flag_atlas);
}

} // namespace Qvl::Data
