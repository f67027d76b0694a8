/*
 * Checks the flag atlas three ways: the UV rectangle FlagCell computes for a one-byte country
 * index, the embedded atlas image decoded to a 512 by 384 grid whose cells follow the country
 * table, and CFlagAtlas loaded into an SDL software renderer and drawing through ImGui. Cells are
 * 32 by 24 pixels, sixteen to a row, counted row by row from the top left. The decoded image is
 * the reference: DecodeAtlas and ShowsJapan look for a known flag's pixels in it, and the drawing
 * tests turn the UVs of each emitted quad back into pixel cells and compare them with it.
 */
#include "ui/FlagAtlas.h"

#include "ImGuiHarness.h"
#include "browser/CountryTable.h"
#include "data/UiData.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <stb_image.h>

namespace
{

using Qvl::Ui::FlagCell;

TEST(FlagAtlas, CellsAreCountedFromTheTopLeftSixteenToARow)
{
    // Each case pairs a country index with the column and row its cell must occupy, and the
    // expected UVs are worked out from those two numbers.
    struct SCase
    {
        std::uint8_t country;
        int column;
        int row;
    };
    // The cases are the first cell, the last cell of row 0, the wrap onto row 1, and 244, which
    // gives 244 % 16 = 4 and 244 / 16 = 15: column 4 of row 15, the last of the 384 / 24 = 16
    // rows.
    for (const SCase test : {SCase{0, 0, 0}, SCase{15, 15, 0}, SCase{16, 0, 1}, SCase{244, 4, 15}})
    {
        // The atlas size is passed in pixels, so every UV is a texel position divided by 512
        // across or 384 down.
        const auto cell = FlagCell(test.country, 512.0f, 384.0f);
        // Half a texel in on every side, so that filtering never reaches the neighbours.
        EXPECT_FLOAT_EQ(cell.uvMin.x, (32.0f * static_cast<float>(test.column) + 0.5f) / 512.0f);
        EXPECT_FLOAT_EQ(cell.uvMin.y, (24.0f * static_cast<float>(test.row) + 0.5f) / 384.0f);
        // For country 16, uvMax.x is (32 * 1 - 0.5) / 512 = 31.5 / 512, which is the right edge of
        // column 0 pulled half a texel inward.
        EXPECT_FLOAT_EQ(cell.uvMax.x, (32.0f * static_cast<float>(test.column + 1) - 0.5f) / 512.0f);
        EXPECT_FLOAT_EQ(cell.uvMax.y, (24.0f * static_cast<float>(test.row + 1) - 0.5f) / 384.0f);
    }
}

// Holds a decoded RGBA image. The deleter frees stb's buffer when the image goes out of scope, and
// pixels stays null if decoding failed.
struct SImage
{
    int width = 0;
    int height = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels{nullptr, &stbi_image_free};

    // Each pixel is four bytes because DecodeAtlas asks stb for four channels whatever the file
    // holds. There is no bounds check, so callers keep x below width and y below height.
    const stbi_uc* Pixel(int x, int y) const { return pixels.get() + (y * width + x) * 4; }
};

// Decodes the bytes returned by FlagAtlasImage. On failure pixels is null and width and height
// stay 0, so every caller asserts pixels before reading.
SImage DecodeAtlas()
{
    const auto bytes = Qvl::Data::FlagAtlasImage();
    SImage image;
    int channels = 0;
    // The final 4 forces RGBA output. channels receives the file's own channel count, which
    // nothing here reads.
    image.pixels.reset(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.width,
                                             &image.height, &channels, 4));
    return image;
}

// Japan's flag, a red disc on white, in the 32 by 24 cell whose top left pixel is given: a red centre and
// four white corners. Its neighbours in the country table, Jordan and Kenya, have neither.
bool ShowsJapan(const SImage& image, int left, int top)
{
    // Red is tested on red, green and alpha only, not blue. White needs all three colour channels
    // above 230 and full alpha, so a transparent empty cell can never pass.
    const auto red = [](const stbi_uc* pixel) { return pixel[0] > 150 && pixel[1] < 60 && pixel[3] == 255; };
    const auto white = [](const stbi_uc* pixel)
    { return pixel[0] > 230 && pixel[1] > 230 && pixel[2] > 230 && pixel[3] == 255; };
    // (16, 12) is the cell's centre. The four corner samples sit one pixel in from each edge: 1
    // and 30 out of 0 to 31 across, and 1 and 22 out of 0 to 23 down.
    return red(image.Pixel(left + 16, top + 12)) && white(image.Pixel(left + 1, top + 1)) &&
           white(image.Pixel(left + 30, top + 1)) && white(image.Pixel(left + 1, top + 22)) &&
           white(image.Pixel(left + 30, top + 22));
}

TEST(FlagAtlas, TheImageFollowsTheCountryTable)
{
    const SImage image = DecodeAtlas();
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 512);
    EXPECT_EQ(image.height, 384);
    // The index is converted to int and checked as non-negative before it is used for cell
    // arithmetic.
    const auto japan = static_cast<int>(Qvl::Geo::FindCountry("JP"));
    ASSERT_GE(japan, 0);
    // The cell of country n starts at pixel (n % 16 * 32, n / 16 * 24); index 17, for example,
    // starts at (32, 24). Only Japan's own cell may show the flag, not the cells on either side.
    for (const int country : {japan - 1, japan, japan + 1})
        EXPECT_EQ(ShowsJapan(image, country % 16 * 32, country / 16 * 24), country == japan)
            << Qvl::Geo::GetCountry(static_cast<std::uint8_t>(country)).name;
    // The cells after the last country stay empty.
    EXPECT_EQ(image.Pixel(511, 383)[3], 0);
}

// A renderer that draws into memory needs no display.
struct SSoftwareRenderer
{
    // The renderer is created only if the 64 by 64 surface was, so a null renderer covers both
    // failures, and SDL_GetError in the tests explains which one happened.
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    // The renderer is destroyed before the surface it draws into.
    ~SSoftwareRenderer()
    {
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

TEST(FlagAtlas, DrawsEachCountryFromItsOwnCell)
{
    SSoftwareRenderer software;
    ASSERT_NE(software.renderer, nullptr) << SDL_GetError();
    Qvl::Ui::CFlagAtlas atlas;
    atlas.Load(software.renderer);
    ASSERT_TRUE(atlas.IsLoaded());
    const SImage image = DecodeAtlas();
    ASSERT_NE(image.pixels, nullptr);

    QvlTest::CImGuiHarness imgui;
    // Draws one flag in a fresh frame and keeps the UVs of vertices 0 and 2 of the added quad, its
    // top-left and bottom-right corners. If DrawAt adds anything other than four vertices, cell
    // stays zeroed and the UV checks below fail as well.
    const auto drawnCell = [&](std::uint8_t country)
    {
        Qvl::Ui::SFlagCell cell{};
        imgui.Frame(
            [&]
            {
                ImGui::Begin("row");
                ImDrawList* list = ImGui::GetWindowDrawList();
                // The count is taken before the call, so the difference is only what DrawAt added.
                const int before = list->VtxBuffer.Size;
                atlas.DrawAt(list, country, ImGui::GetCursorScreenPos());
                EXPECT_EQ(list->VtxBuffer.Size - before, 4);
                if (list->VtxBuffer.Size - before == 4)
                    cell = {list->VtxBuffer[before].uv, list->VtxBuffer[before + 2].uv};
                ImGui::End();
            });
        return cell;
    };

    const auto japan = static_cast<std::uint8_t>(Qvl::Geo::FindCountry("JP"));
    for (const std::uint8_t country : {std::uint8_t{0}, japan, static_cast<std::uint8_t>(244)})
    {
        SCOPED_TRACE(Qvl::Geo::GetCountry(country).name);
        const Qvl::Ui::SFlagCell cell = drawnCell(country);
        // For 244 this gives left = 128 and top = 360, so uvMax.y is expected to be (360 + 23.5) /
        // 384 = 383.5 / 384.
        const float left = static_cast<float>(country % 16 * 32);
        const float top = static_cast<float>(country / 16 * 24);
        EXPECT_FLOAT_EQ(cell.uvMin.x, (left + 0.5f) / 512.0f);
        EXPECT_FLOAT_EQ(cell.uvMin.y, (top + 0.5f) / 384.0f);
        EXPECT_FLOAT_EQ(cell.uvMax.x, (left + 31.5f) / 512.0f);
        EXPECT_FLOAT_EQ(cell.uvMax.y, (top + 23.5f) / 384.0f);
    }
    // What the drawn corners sample in the image is Japan's flag.
    const Qvl::Ui::SFlagCell cell = drawnCell(japan);
    // Scaling the drawn UV back to pixels gives left + 0.5, and the int conversion drops the half,
    // so ShowsJapan receives the cell's top-left pixel.
    EXPECT_TRUE(
        ShowsJapan(image, static_cast<int>(cell.uvMin.x * 512.0f), static_cast<int>(cell.uvMin.y * 384.0f)));
    // The texture is released while the renderer that created it still exists.
    atlas.Release();
}

TEST(FlagAtlas, DrawsAFlagAtTextSizeAndReservesSpaceForNone)
{
    SSoftwareRenderer software;
    ASSERT_NE(software.renderer, nullptr) << SDL_GetError();
    Qvl::Ui::CFlagAtlas atlas;
    atlas.Load(software.renderer);
    ASSERT_TRUE(atlas.IsLoaded());

    QvlTest::CImGuiHarness imgui;
    struct SDrawn
    {
        float advance;
        int vertices;
        ImVec2 min;
        ImVec2 max;
    };
    // Draws one flag inline at a 20-pixel font size. SameLine with zero spacing makes the cursor's
    // x shift exactly the width DrawInline reserved. Vertex positions are stored relative to the
    // starting cursor.
    const auto drawInline = [&](std::uint8_t country)
    {
        SDrawn drawn{};
        imgui.Frame(
            [&]
            {
                ImGui::Begin("row");
                // The size is pushed so the line height that the flag is fitted into is known.
                ImGui::PushFont(nullptr, 20.0f);
                const ImDrawList* list = ImGui::GetWindowDrawList();
                const int before = list->VtxBuffer.Size;
                const ImVec2 start = ImGui::GetCursorScreenPos();
                atlas.DrawInline(country);
                ImGui::SameLine(0.0f, 0.0f);
                drawn.advance = ImGui::GetCursorScreenPos().x - start.x;
                drawn.vertices = list->VtxBuffer.Size - before;
                if (drawn.vertices == 4)
                {
                    drawn.min = ImVec2(list->VtxBuffer[before].pos.x - start.x,
                                       list->VtxBuffer[before].pos.y - start.y);
                    drawn.max = ImVec2(list->VtxBuffer[before + 2].pos.x - start.x,
                                       list->VtxBuffer[before + 2].pos.y - start.y);
                }
                ImGui::PopFont();
                ImGui::End();
            });
        return drawn;
    };

    // The cell's 32:24 shape at a 20-pixel width gives 20 * 24 / 32 = 15 pixels of height, leaving
    // (20 - 15) / 2 = 2.5 above and below.
    const SDrawn flag = drawInline(16);
    EXPECT_EQ(flag.vertices, 4);
    EXPECT_FLOAT_EQ(flag.min.x, 0.0f);
    EXPECT_FLOAT_EQ(flag.min.y, 2.5f); // a 15-pixel flag centred in a 20-pixel line
    EXPECT_FLOAT_EQ(flag.max.x, 20.0f);
    EXPECT_FLOAT_EQ(flag.max.y, 17.5f);
    EXPECT_FLOAT_EQ(flag.advance, 20.0f);

    // NoCountry and CountryCount(), one past the last valid index, both draw no vertices yet
    // advance the same 20 pixels, so rows line up whether or not a flag is shown.
    for (const std::uint8_t none : {Qvl::Geo::NoCountry, static_cast<std::uint8_t>(Qvl::Geo::CountryCount())})
    {
        const SDrawn nothing = drawInline(none);
        EXPECT_EQ(nothing.vertices, 0);
        EXPECT_FLOAT_EQ(nothing.advance, 20.0f);
    }
    atlas.Release();
    // After Release the atlas reports itself unloaded.
    EXPECT_FALSE(atlas.IsLoaded());
}

} // namespace
