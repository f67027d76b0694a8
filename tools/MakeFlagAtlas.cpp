// make_flag_atlas <flag folder> <output.png>
//
// Renders every country's flag from the flag-icons collection (its 4x3 SVG files, named by lower-case
// country code) into a 32 by 24 cell of one 512 by 384 RGBA image, in the order of the country table, and
// writes it as PNG. The window loads the image as one texture and finds a country's cell by its index.
#include "browser/CountryTable.h"

#include <cairo.h>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <librsvg/rsvg.h>
#include <stb_image_write.h>
#include <string>
#include <system_error>
#include <vector>

namespace
{

constexpr int CellWidth = 32;
constexpr int CellHeight = 24;
constexpr int Columns = 16;
constexpr int AtlasWidth = CellWidth * Columns; // 512
constexpr int AtlasHeight = CellHeight * 16;    // 384: room for 256 cells, one per country index

struct SAtlas
{
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t{AtlasWidth} * AtlasHeight * 4, 0);
};

// Cairo keeps premultiplied native-endian ARGB; PNG wants straight RGBA.
void CopyCell(cairo_surface_t* surface, SAtlas& atlas, std::size_t index)
{
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int left = static_cast<int>(index % Columns) * CellWidth;
    const int top = static_cast<int>(index / Columns) * CellHeight;
    for (int y = 0; y < CellHeight; ++y)
    {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < CellWidth; ++x)
        {
            const std::uint32_t argb = row[x];
            const std::uint32_t alpha = argb >> 24;
            std::uint8_t* out = &atlas.rgba[(static_cast<std::size_t>(top + y) * AtlasWidth +
                                             static_cast<std::size_t>(left + x)) *
                                            4];
            for (int channel = 0; channel < 3; ++channel)
            {
                const std::uint32_t premultiplied = (argb >> (16 - 8 * channel)) & 0xFFu;
                out[channel] =
                    alpha == 0 ? 0 : static_cast<std::uint8_t>((premultiplied * 255 + alpha / 2) / alpha);
            }
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
}

bool RenderFlag(const std::filesystem::path& file, SAtlas& atlas, std::size_t index)
{
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
    if (handle == nullptr)
    {
        std::fprintf(stderr, "make_flag_atlas: cannot read '%s': %s\n", file.c_str(),
                     error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, CellWidth, CellHeight);
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport{0.0, 0.0, CellWidth, CellHeight};
    const bool rendered = rsvg_handle_render_document(handle, cairo, &viewport, &error) != FALSE;
    if (rendered)
        CopyCell(surface, atlas, index);
    else
        std::fprintf(stderr, "make_flag_atlas: cannot render '%s': %s\n", file.c_str(),
                     error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return rendered;
}

std::string LowerCase(std::string_view code)
{
    std::string lower(code);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_flag_atlas <flag-icons 4x3 folder> <output.png>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path output = argv[2];

    SAtlas atlas;
    const auto countries = Qvl::Geo::Countries();
    for (std::size_t index = 0; index < countries.size(); ++index)
    {
        if (!RenderFlag(folder / (LowerCase(countries[index].code) + ".svg"), atlas, index))
            return 1;
    }

    // Written beside the target and renamed, so that a failed run never leaves a half image behind.
    const std::filesystem::path temporary = output.string() + ".tmp";
    if (stbi_write_png(temporary.c_str(), AtlasWidth, AtlasHeight, 4, atlas.rgba.data(), AtlasWidth * 4) == 0)
    {
        std::fprintf(stderr, "make_flag_atlas: cannot write '%s'\n", temporary.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error)
    {
        std::fprintf(stderr, "make_flag_atlas: cannot rename '%s' to '%s': %s\n", temporary.c_str(),
                     output.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
