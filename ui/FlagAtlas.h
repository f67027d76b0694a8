#pragma once

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdint>

namespace Qvl::Ui
{

// Where a country's flag lies in the atlas texture, in texture coordinates, inset by half a texel on every
// side so that linear filtering never reaches into a neighbouring flag.
struct SFlagCell
{
    ImVec2 uvMin;
    ImVec2 uvMax;
};

// The cell of a country index in an atlas of the given size (32 by 24 pixel cells, as many to a row as fit).
SFlagCell FlagCell(std::uint8_t country, float width, float height);

// The flag of every country in one texture, drawn at text size. One global instance, loaded once the
// renderer exists and released before it goes; without a texture every drawing call draws nothing.
class CFlagAtlas
{
public:
    void Load(SDL_Renderer* renderer);
    void Release();
    bool IsLoaded() const { return m_texture != nullptr; }

    // At the cursor, reserving one flag's space whether or not a flag is drawn.
    void DrawInline(std::uint8_t country) const;
    void DrawAt(ImDrawList* drawList, std::uint8_t country, ImVec2 position) const;

private:
    SDL_Texture* m_texture = nullptr;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

// The program's one atlas.
CFlagAtlas& FlagAtlas();

// A flag is one text line wide and 0.75 text lines high, the cell's 4:3 shape.
float FlagWidth();

} // namespace Qvl::Ui
