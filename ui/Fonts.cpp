/*
 * Loads the user-interface font and then the icon font into the current ImGui context's font
 * atlas, both from embedded bytes. The icon font is added second with MergeMode set, so its glyphs
 * join the font added just before it and both share one face.
 */
#include "ui/Fonts.h"

#include "data/UiData.h"
#include "ui/UiLog.h"

namespace Qvl::Ui
{

namespace
{

using Prx::Logging::ELogLevel;

constexpr float FontPixels = 16.0f;

ImFont* AddFont(std::span<const std::uint8_t> bytes, ImFontConfig& config)
{
    // The atlas never owns or frees the program's data, so handing it a non-const pointer is safe.
    config.FontDataOwnedByAtlas = false;
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()),
                                                      static_cast<int>(bytes.size()), FontPixels, &config);
}

} // namespace

bool LoadFonts()
{
    ImFontConfig uiConfig;
    if (AddFont(Data::UiFont(), uiConfig) == nullptr)
    {
        LogUi(ELogLevel::Error, "Cannot load the embedded UI font");
        return false;
    }
    ImFontConfig iconConfig;
    iconConfig.MergeMode = true;
    iconConfig.PixelSnapH = true;
    // Each icon advances at least one font size, so icons of different natural widths line up when
    // they are stacked in a column.
    iconConfig.GlyphMinAdvanceX = FontPixels;
    iconConfig.GlyphExcludeRanges = IconExcludeRanges;
    if (AddFont(Data::IconFont(), iconConfig) == nullptr)
        LogUi(ELogLevel::Warning, "Cannot load the embedded icon font, so icons show as missing glyphs");
    return true;
}

} // namespace Qvl::Ui
