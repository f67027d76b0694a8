#include "ui/Theme.h"

#include "ImGuiHarness.h"
#include "query/GameText.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string_view>

namespace
{

using Qvl::Ui::EPaletteColour;
using Qvl::Ui::PaletteColour;
using Qvl::Ui::ReadableColour;

float Luminance(const ImVec4& colour)
{
    return 0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z;
}

ImVec4 Readable(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const ImVec4& text = PaletteColour(EPaletteColour::Text);
    return ReadableColour(r, g, b, text.x, text.y, text.z);
}

void ExpectColour(const ImVec4& actual, float r, float g, float b)
{
    EXPECT_NEAR(actual.x, r, 0.001f);
    EXPECT_NEAR(actual.y, g, 0.001f);
    EXPECT_NEAR(actual.z, b, 0.001f);
    EXPECT_EQ(actual.w, 1.0f);
}

TEST(ReadableColour, DarkColoursAreLiftedToHalfLuminanceTowardTheTextColour)
{
    const ImVec4 black = Readable(0, 0, 0);
    ExpectColour(black, 0.509f, 0.500f, 0.478f);
    EXPECT_NEAR(Luminance(black), 0.5f, 0.0005f);
    ExpectColour(Readable(0, 0, 255), 0.451f, 0.443f, 0.924f); // lifted halfway
}

TEST(ReadableColour, BrightColoursStay)
{
    ExpectColour(Readable(255, 255, 255), 1.0f, 1.0f, 1.0f);
    ExpectColour(Readable(128, 128, 128), 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
}

TEST(Style, SizesAreScaledAndColoursSet)
{
    QvlTest::CImGuiHarness imgui;
    const ImGuiStyle defaults;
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
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, Qvl::Ui::ClearColour().x);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_TableRowBg].w, 0.0f);
    // Colours the theme leaves alone keep the library's dark defaults.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    EXPECT_EQ(style.Colors[ImGuiCol_TreeLines].x, dark.Colors[ImGuiCol_TreeLines].x);
    EXPECT_EQ(style.Colors[ImGuiCol_BorderShadow].w, dark.Colors[ImGuiCol_BorderShadow].w);

    // Nothing of an earlier style survives a new one.
    Qvl::Ui::ApplyStyle(1.0f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 12.0f);
}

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
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(window->Name).starts_with("##Tooltip") && window->Active)
            return true;
    return false;
}

TEST(ColouredName, OnlyAClippedNameShowsItsPlainTextOnHover)
{
    QvlTest::CImGuiHarness imgui;
    const auto name = Name({{"Red ", 0xFF0000FFu}, {"Server", Qvl::Query::NoColour}});
    for (const float width : {400.0f, 30.0f})
    {
        bool shown = false;
        const auto draw = [&]
        {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 100.0f));
            ImGui::Begin("cell", nullptr, ImGuiWindowFlags_NoDecoration);
            Qvl::Ui::DrawColouredName(name);
            ImGui::End();
            shown = TooltipShown();
        };
        imgui.MoveMouse(ImVec2(15.0f, 15.0f));
        imgui.Frames(3, draw);
        EXPECT_EQ(shown, width < 100.0f) << "window width " << width;
    }
}

TEST(ColouredName, WrappedNameKeepsEachRunColourOnEveryLine)
{
    QvlTest::CImGuiHarness imgui;
    const auto name = Name({{"Alpha Beta ", 0xFF00FF00u}, {"Gamma Delta", 0xFFFF0000u}});
    float height = 0.0f;
    float lineHeight = 0.0f;
    std::vector<ImU32> colours;
    imgui.Frame(
        [&]
        {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(90.0f, 300.0f));
            ImGui::Begin("pane", nullptr, ImGuiWindowFlags_NoDecoration);
            const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
            Qvl::Ui::DrawWrappedColouredName(name);
            height = ImGui::GetItemRectSize().y;
            lineHeight = ImGui::GetTextLineHeight();
            const ImDrawList* list = ImGui::GetWindowDrawList();
            for (int vertex = before; vertex < list->VtxBuffer.Size; ++vertex)
                if (std::find(colours.begin(), colours.end(), list->VtxBuffer[vertex].col) == colours.end())
                    colours.push_back(list->VtxBuffer[vertex].col);
            ImGui::End();
        });
    EXPECT_GE(height, 2.0f * lineHeight); // wrapped over several lines
    const ImVec4& text = PaletteColour(EPaletteColour::Text);
    const ImU32 green = ImGui::ColorConvertFloat4ToU32(ReadableColour(0, 255, 0, text.x, text.y, text.z));
    const ImU32 blue = ImGui::ColorConvertFloat4ToU32(ReadableColour(0, 0, 255, text.x, text.y, text.z));
    EXPECT_NE(std::find(colours.begin(), colours.end(), green), colours.end());
    EXPECT_NE(std::find(colours.begin(), colours.end(), blue), colours.end());
}

TEST(ColouredName, EmptyNameTakesOneLine)
{
    QvlTest::CImGuiHarness imgui;
    float height = 0.0f;
    imgui.Frame(
        [&]
        {
            ImGui::Begin("pane");
            Qvl::Ui::DrawWrappedColouredName({});
            height = ImGui::GetItemRectSize().y;
            ImGui::End();
        });
    EXPECT_FLOAT_EQ(height, ImGui::GetTextLineHeight());
}

} // namespace
