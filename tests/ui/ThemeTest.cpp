/*
 * Tests the theme in three parts: how ReadableColour lifts dark colours toward the palette's text
 * colour, the style that ApplyStyle sets at a given scale, and how coloured names are drawn, both
 * clipped in a cell and wrapped in a pane. The name tests read the drawing back in two ways.
 * CapturedLines records the text that Dear ImGui's log writes while a draw callback runs.
 * GlyphLines walks the window's draw list from a recorded vertex onwards and returns the colour
 * and left edge of each glyph, grouped into lines. Most tests build a fresh CImGuiHarness so that
 * no earlier context or style carries over.
 */
#include "ui/Theme.h"

#include "ImGuiHarness.h"
#include "query/GameText.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using Qvl::Ui::EPaletteColour;
using Qvl::Ui::PaletteColour;
using Qvl::Ui::ReadableColour;

float Luminance(const ImVec4& colour)
{
    // Uses the Rec. 601 luma weights. Black (0,0,0) is expected to end at 0.5; grey 128 gives
    // about 0.502, which is already above half.
    return 0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z;
}

ImVec4 Readable(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const ImVec4& text = PaletteColour(EPaletteColour::Text);
    // Channels are passed as 0–255 bytes and the target as floats. Every test lifts toward the
    // palette's Text colour, so the expected values depend on that colour.
    return ReadableColour(r, g, b, text.x, text.y, text.z);
}

void ExpectColour(const ImVec4& actual, float r, float g, float b)
{
    EXPECT_NEAR(actual.x, r, 0.001f);
    EXPECT_NEAR(actual.y, g, 0.001f);
    EXPECT_NEAR(actual.z, b, 0.001f);
    // Alpha is always expected to be fully opaque, whatever the input.
    EXPECT_EQ(actual.w, 1.0f);
}

TEST(ReadableColour, DarkColoursAreLiftedToHalfLuminanceTowardTheTextColour)
{
    const ImVec4 black = Readable(0, 0, 0);
    ExpectColour(black, 0.509f, 0.500f, 0.478f);
    EXPECT_NEAR(Luminance(black), 0.5f, 0.0005f);
    // Pure blue has luminance 0.114, so it is lifted; its blue channel stays the largest.
    ExpectColour(Readable(0, 0, 255), 0.451f, 0.443f, 0.924f); // lifted halfway
}

TEST(ReadableColour, BrightColoursStay)
{
    ExpectColour(Readable(255, 255, 255), 1.0f, 1.0f, 1.0f);
    // 128/255 ≈ 0.502 is above half luminance, so it comes back unchanged.
    ExpectColour(Readable(128, 128, 128), 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
}

TEST(Style, SizesAreScaledAndColoursSet)
{
    QvlTest::CImGuiHarness imgui;
    // A default-constructed style holds the library's unscaled defaults, which serve as the
    // reference for sizes the theme does not set.
    const ImGuiStyle defaults;
    // At scale 2 the theme's sizes double: padding 12 becomes 24 and 5 becomes 10. The font keeps
    // base 16 and carries the scale in FontScaleDpi instead.
    Qvl::Ui::ApplyStyle(2.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(style.WindowPadding.x, 24.0f);
    EXPECT_FLOAT_EQ(style.FramePadding.y, 10.0f);
    EXPECT_FLOAT_EQ(style.ScrollbarSize, 24.0f);
    EXPECT_FLOAT_EQ(style.WindowBorderSize, 0.0f);
    EXPECT_FLOAT_EQ(style.FontSizeBase, 16.0f);
    EXPECT_FLOAT_EQ(style.FontScaleDpi, 2.0f);
    EXPECT_FLOAT_EQ(style.IndentSpacing, defaults.IndentSpacing * 2.0f); // not the theme's, but scaled
    const ImVec4 header = style.Colors[ImGuiCol_Header];
    EXPECT_FLOAT_EQ(header.x, 0.851f);
    EXPECT_FLOAT_EQ(header.w, 0.28f);
    // The window background is expected to match the colour the frame is cleared to.
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, Qvl::Ui::ClearColour().x);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_TableRowBg].w, 0.0f);
    // Colours the theme leaves alone keep the library's dark defaults.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    EXPECT_EQ(style.Colors[ImGuiCol_TreeLines].x, dark.Colors[ImGuiCol_TreeLines].x);
    EXPECT_EQ(style.Colors[ImGuiCol_BorderShadow].w, dark.Colors[ImGuiCol_BorderShadow].w);

    // Nothing of an earlier style survives a new one.
    Qvl::Ui::ApplyStyle(1.0f);
    // This reads 12 and not 24, which shows that ApplyStyle starts from a fresh style rather than
    // scaling the one already applied.
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 12.0f);
}

// The plain text is the runs joined in order. Each run is marked as coloured unless its colour is
// NoColour.
Qvl::Query::SColouredText Name(std::initializer_list<std::pair<std::string_view, std::uint32_t>> runs)
{
    Qvl::Query::SColouredText name;
    for (const auto& [text, colour] : runs)
    {
        name.text += text;
        name.runs.push_back({std::string(text), colour, colour != Qvl::Query::NoColour});
    }
    return name;
}

bool TooltipShown()
{
    // Tooltip windows have names starting with "##Tooltip", and only a window begun in the current
    // frame is Active.
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(window->Name).starts_with("##Tooltip") && window->Active)
            return true;
    return false;
}

// The texts Dear ImGui's text capture writes while the drawing runs, one line per line of the screen.
std::vector<std::string> CapturedLines(const std::function<void()>& draw)
{
    ImGui::LogToBuffer();
    draw();
    // The buffer is copied before LogFinish ends the capture.
    std::string text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        // When no newline is left, find returns npos, and the min clamps that to the end of the
        // text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Empty lines are dropped, so only lines that carry text are counted.
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(ColouredName, OnlyAClippedNameShowsItsWholePlainTextOnHover)
{
    QvlTest::CImGuiHarness imgui;
    const auto name = Qvl::Query::DecodeGameText(Qvl::Query::EColourStyle::Quake3, "^1Red ^4Blue^7 Server");
    // Three runs (one per colour code), while the plain text asserted below is "Red Blue Server".
    ASSERT_EQ(name.runs.size(), 3u);
    // At 400 pixels the name fits; at 30 it is clipped.
    for (const float width : {400.0f, 30.0f})
    {
        bool shown = false;
        std::vector<std::string> lines;
        const auto draw = [&]
        {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 100.0f));
            ImGui::Begin("cell", nullptr, ImGuiWindowFlags_NoDecoration);
            lines = CapturedLines([&] { Qvl::Ui::DrawColouredName(name); });
            ImGui::End();
            shown = TooltipShown();
        };
        // Puts the mouse over the start of the name. draw overwrites lines and shown on every
        // frame, so the checks see the last of the three frames.
        imgui.MoveMouse(ImVec2(15.0f, 15.0f));
        imgui.Frames(3, draw);
        if (width > 100.0f)
        {
            EXPECT_FALSE(shown) << "a name that fits shows a tooltip";
            EXPECT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
            continue;
        }
        EXPECT_TRUE(shown) << "a clipped name shows no tooltip";
        // The cell's runs on one line, then the tooltip's text on a line of its own.
        ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
        EXPECT_EQ(lines[1], "Red Blue Server");
    }
}

// One glyph of text drawn into a draw list: a quad of four vertices of one colour.
struct SGlyph
{
    // The x position of the glyph's first vertex.
    float left;
    ImU32 colour;
};

// The glyphs that the draw list received from the vertex given on, grouped into text lines.
std::vector<std::vector<SGlyph>> GlyphLines(const ImDrawList& list, int firstVertex, float originY,
                                            float lineHeight)
{
    std::vector<std::vector<SGlyph>> lines;
    // Each glyph is taken as four consecutive vertices. The condition skips a trailing partial
    // quad. It relies on nothing but glyph quads being added after firstVertex.
    for (int vertex = firstVertex; vertex + 3 < list.VtxBuffer.Size; vertex += 4)
    {
        const ImDrawVert& corner = list.VtxBuffer[vertex];
        const auto line = static_cast<std::size_t>((corner.pos.y - originY) / lineHeight);
        // Resizing keeps lines that received no glyph, so they stay as empty entries.
        if (lines.size() <= line)
            lines.resize(line + 1);
        lines[line].push_back({corner.pos.x, corner.col});
        for (int other = 1; other < 4; ++other)
            EXPECT_EQ(list.VtxBuffer[vertex + other].col, corner.col) << "a glyph in two colours";
    }
    return lines;
}

TEST(ColouredName, WrappedNameDrawsEveryGlyphInItsRunsColourOnEveryLine)
{
    const ImVec4& text = PaletteColour(EPaletteColour::Text);
    // Expected packed colours, derived the same way the drawing is expected to derive them: the
    // readable forms of pure green and pure blue.
    const ImU32 green = ImGui::ColorConvertFloat4ToU32(ReadableColour(0, 255, 0, text.x, text.y, text.z));
    const ImU32 blue = ImGui::ColorConvertFloat4ToU32(ReadableColour(0, 0, 255, text.x, text.y, text.z));
    struct SCase
    {
        const char* what;
        Qvl::Query::SColouredText name;
        const char* fittingLine;        // the widest text that fits the pane
        std::vector<std::string> lines; // per line, each glyph's colour (G green, B blue); blanks draw none
    };
    const SCase cases[] = {
        {"the colour changes inside a word that wraps",
         Name({{"Alpha Be", 0xFF00FF00u}, {"ta Gamma", 0xFFFF0000u}}),
         "Alpha Beta",
         {"GGGGGGGBB", "BBBBB"}},
        {"a word wider than the pane is cut inside, across the colour change",
         Name({{"MMMMMMMM", 0xFF00FF00u}, {"MMMMMMMM", 0xFFFF0000u}}),
         "MMMMMMMMMMMM",
         {"GGGGGGGGBBBB", "BBBB"}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        QvlTest::CImGuiHarness imgui;
        std::vector<std::vector<SGlyph>> lines;
        float originX = 0.0f;
        ImVec2 size;
        float lineHeight = 0.0f;
        imgui.Frame(
            [&]
            {
                const ImGuiStyle& style = ImGui::GetStyle();
                const float fitting = ImGui::CalcTextSize(test.fittingLine).x;
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                // Makes the inner width the fitting line plus one pixel, so that line just fits
                // and the next word does not.
                ImGui::SetNextWindowSize(ImVec2(fitting + 1.0f + 2.0f * style.WindowPadding.x, 300.0f));
                ImGui::Begin("pane", nullptr, ImGuiWindowFlags_NoDecoration);
                const ImDrawList& list = *ImGui::GetWindowDrawList();
                // Vertices already in the list belong to earlier drawing. Only those added by the
                // name are read back.
                const int before = list.VtxBuffer.Size;
                const ImVec2 origin = ImGui::GetCursorScreenPos();
                originX = origin.x;
                lineHeight = ImGui::GetTextLineHeight();
                Qvl::Ui::DrawWrappedColouredName(test.name);
                size = ImGui::GetItemRectSize();
                lines = GlyphLines(list, before, origin.y, lineHeight);
                ImGui::End();
            });
        std::vector<std::string> drawn;
        for (const std::vector<SGlyph>& line : lines)
        {
            std::string colours;
            // Starts a little left of the origin so that the first glyph passes the check. After
            // that, each glyph must lie strictly right of the one before it.
            float left = originX - 2.0f;
            for (const SGlyph& glyph : line)
            {
                colours += glyph.colour == green ? 'G' : glyph.colour == blue ? 'B' : '?';
                // Each part goes on where the one before it ended.
                EXPECT_GT(glyph.left, left) << "glyph " << colours.size() << " of line " << drawn.size() + 1;
                left = glyph.left;
            }
            drawn.push_back(colours);
        }
        EXPECT_EQ(drawn, test.lines);
        // The item must be exactly as tall as the expected number of lines, for example 2 ×
        // lineHeight.
        EXPECT_FLOAT_EQ(size.y, static_cast<float>(test.lines.size()) * lineHeight);
    }
}

TEST(ColouredName, EmptyNameTakesOneLine)
{
    QvlTest::CImGuiHarness imgui;
    float height = 0.0f;
    imgui.Frame(
        [&]
        {
            ImGui::Begin("pane");
            // A default, empty name must still reserve one text line.
            Qvl::Ui::DrawWrappedColouredName({});
            height = ImGui::GetItemRectSize().y;
            ImGui::End();
        });
    EXPECT_FLOAT_EQ(height, ImGui::GetTextLineHeight());
}

} // namespace
