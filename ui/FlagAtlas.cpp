/*
 * Loads one image of country flags into an SDL texture and draws single flags from it through Dear
 * ImGui. The image is a grid of 32 by 24 pixel cells in country index order, and FlagCell turns an
 * index into texture coordinates. The shared CFlagAtlas from FlagAtlas() must be loaded with the
 * renderer before any flag shows, and it draws nothing while it has no texture.
 */
#include "ui/FlagAtlas.h"

#include "browser/CountryTable.h"
#include "data/UiData.h"
#include "ui/UiLog.h"

#include <fmt/format.h>

#include <climits>
#include <stb_image.h>

namespace Qvl::Ui
{

namespace
{

using Prx::Logging::ELogLevel;

constexpr float CellWidth = 32.0f;
constexpr float CellHeight = 24.0f;

// SDL 3.2 reads no PNG, so stb_image decodes the image into a surface that borrows its pixels.
SDL_Texture* LoadFlagTexture(SDL_Renderer* renderer)
{
    const auto image = Data::FlagAtlasImage();
    // stb_image takes the image's length as an int.
    if (image.size() > static_cast<std::size_t>(INT_MAX))
    {
        SDL_SetError("the flag image is too large");
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(image.data(), static_cast<int>(image.size()), &width, &height, &channels, 4);
    if (pixels == nullptr)
    {
        SDL_SetError("cannot decode the flag image: %s", stbi_failure_reason());
        return nullptr;
    }
    SDL_Texture* texture = nullptr;
    if (SDL_Surface* surface =
            SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGBA32, pixels, width * 4))
    {
        texture = SDL_CreateTextureFromSurface(renderer, surface);
        // The texture holds its own copy of the pixels, so the surface and then the pixels it
        // borrowed can be freed.
        SDL_DestroySurface(surface);
    }
    stbi_image_free(pixels);
    return texture;
}

} // namespace

SFlagCell FlagCell(std::uint8_t country, float width, float height)
{
    // Multiplying by 0.03125 divides by the 32-pixel cell width. Example: a 512-wide image has 16
    // columns, so index 20 is column 4, row 1, and its left edge is (128 + 0.5) / 512. The
    // half-pixel inset on each side keeps linear filtering from sampling the next cell.
    const int columns = static_cast<int>(width * 0.03125f);
    const int column = columns > 0 ? country % columns : 0;
    const int row = columns > 0 ? country / columns : 0;
    return {ImVec2((CellWidth * static_cast<float>(column) + 0.5f) / width,
                   (CellHeight * static_cast<float>(row) + 0.5f) / height),
            ImVec2((CellWidth * static_cast<float>(column + 1) - 0.5f) / width,
                   (CellHeight * static_cast<float>(row + 1) - 0.5f) / height)};
}

void CFlagAtlas::Load(SDL_Renderer* renderer)
{
    m_texture = LoadFlagTexture(renderer);
    if (m_texture != nullptr && !SDL_GetTextureSize(m_texture, &m_width, &m_height))
    {
        SDL_DestroyTexture(m_texture);
        m_texture = nullptr;
    }
    if (m_texture == nullptr)
    {
        LogUi(ELogLevel::Error,
              fmt::format("Cannot load the flags, so servers show no flag: {}", SDL_GetError()));
        return;
    }
    if (!SDL_SetTextureScaleMode(m_texture, SDL_SCALEMODE_LINEAR))
        LogUi(ELogLevel::Warning,
              fmt::format("Cannot smooth the flags, so they are drawn unfiltered: {}", SDL_GetError()));
}

void CFlagAtlas::Release()
{
    if (m_texture != nullptr)
        SDL_DestroyTexture(m_texture);
    m_texture = nullptr;
}

void CFlagAtlas::DrawInline(std::uint8_t country) const
{
    const ImVec2 position = ImGui::GetCursorScreenPos();
    // Reserves the flag's room in the layout, so the next item lands after it.
    ImGui::Dummy(ImVec2(FlagWidth(), ImGui::GetTextLineHeight()));
    DrawAt(ImGui::GetWindowDrawList(), country, position);
}

void CFlagAtlas::DrawAt(ImDrawList* drawList, std::uint8_t country, ImVec2 position) const
{
    if (m_texture == nullptr || country >= Geo::CountryCount())
        return;
    const SFlagCell cell = FlagCell(country, m_width, m_height);
    const float lineHeight = ImGui::GetTextLineHeight();
    // The flag is three quarters of a line high and centred: with a 16-pixel line it is 12 high
    // and starts 2 below the top.
    const float height = 0.75f * lineHeight;
    const float top = position.y + (lineHeight - height) * 0.5f;
    drawList->AddImage(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(m_texture)),
                       ImVec2(position.x, top), ImVec2(position.x + FlagWidth(), top + height), cell.uvMin,
                       cell.uvMax, IM_COL32_WHITE);
}

CFlagAtlas& FlagAtlas()
{
    static CFlagAtlas atlas;
    return atlas;
}

float FlagWidth()
{
    // This works out to exactly the line height, since 0.75 × 32 / 24 is 1, which keeps the cells'
    // 4:3 shape.
    return 0.75f * ImGui::GetTextLineHeight() * 32.0f / 24.0f;
}

} // namespace Qvl::Ui
