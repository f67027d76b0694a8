/*
 * Holds the program's colours and Dear ImGui style, and draws game texts whose runs carry their
 * own colours. PaletteColours feeds the views through Palette and PaletteColour, while the Base
 * values and StyleColours feed ApplyStyle and ClearColour. Each coloured run goes through
 * RunColour, which unpacks its colour and lifts dark ones with ReadableColour against the
 * palette's Text colour. DrawColouredText lays runs out as ImGui items, while
 * DrawWrappedColouredName measures and draws them itself on the window draw list and then reserves
 * the space with one dummy item.
 */
#include "ui/Theme.h"

#include <algorithm>
#include <cfloat>
#include <string_view>

namespace Qvl::Ui
{

namespace
{

// Indexed by EPaletteColour's value, so entries must stay in the enum's order. Text, Muted and
// Accent repeat BaseText, BaseMuted and BaseAccent below, so a change to one needs the same change
// to its twin.
constexpr std::array<ImVec4, PaletteSize> PaletteColours{{
    {0.902f, 0.886f, 0.847f, 1.0f}, // Text
    {0.541f, 0.525f, 0.486f, 1.0f}, // Muted
    {0.851f, 0.604f, 0.169f, 1.0f}, // Accent
    {0.494f, 0.784f, 0.478f, 1.0f}, // Good
    {0.851f, 0.604f, 0.169f, 1.0f}, // Medium
    {0.878f, 0.396f, 0.361f, 1.0f}, // Bad
    {0.878f, 0.396f, 0.361f, 1.0f}, // Error
}};

// Opaque on purpose: each StyleColours entry supplies its own alpha, so one base serves several
// slots at different strengths.
struct SRgb
{
    float r, g, b;
};

constexpr SRgb BaseText{0.902f, 0.886f, 0.847f};
constexpr SRgb BaseMuted{0.541f, 0.525f, 0.486f};
constexpr SRgb BaseAccent{0.851f, 0.604f, 0.169f};
constexpr SRgb BaseLightAccent{0.878f, 0.659f, 0.227f};
constexpr SRgb Base0{0.086f, 0.090f, 0.102f};
constexpr SRgb Base1{0.106f, 0.110f, 0.125f};
constexpr SRgb Base2{0.141f, 0.149f, 0.169f};
constexpr SRgb Base3{0.180f, 0.188f, 0.212f};
constexpr SRgb Base4{0.220f, 0.227f, 0.255f};
constexpr SRgb BaseEdge{0.173f, 0.180f, 0.200f};
constexpr SRgb BasePopup{0.196f, 0.204f, 0.231f};

struct SStyleColour
{
    ImGuiCol_ slot;
    SRgb base;
    float alpha;
};

// Dear ImGui's colours that the theme sets; the rest keep the library's dark defaults.
constexpr SStyleColour StyleColours[] = {
    {ImGuiCol_Text, BaseText, 1.0f},
    {ImGuiCol_TextDisabled, BaseMuted, 1.0f},
    {ImGuiCol_WindowBg, Base0, 1.0f},
    {ImGuiCol_ChildBg, Base1, 1.0f},
    {ImGuiCol_PopupBg, BasePopup, 0.98f},
    {ImGuiCol_Border, BaseEdge, 1.0f},
    {ImGuiCol_FrameBg, Base2, 1.0f},
    {ImGuiCol_FrameBgHovered, Base3, 1.0f},
    {ImGuiCol_FrameBgActive, Base4, 1.0f},
    {ImGuiCol_TitleBg, Base1, 1.0f},
    {ImGuiCol_TitleBgActive, Base1, 1.0f},
    {ImGuiCol_MenuBarBg, Base1, 1.0f},
    {ImGuiCol_ScrollbarBg, Base0, 1.0f},
    {ImGuiCol_ScrollbarGrab, Base3, 1.0f},
    {ImGuiCol_ScrollbarGrabHovered, Base4, 1.0f},
    {ImGuiCol_ScrollbarGrabActive, BaseAccent, 1.0f},
    {ImGuiCol_CheckMark, BaseLightAccent, 1.0f},
    {ImGuiCol_SliderGrab, BaseAccent, 1.0f},
    {ImGuiCol_SliderGrabActive, BaseLightAccent, 1.0f},
    {ImGuiCol_Button, Base2, 1.0f},
    {ImGuiCol_ButtonHovered, Base3, 1.0f},
    {ImGuiCol_ButtonActive, BaseAccent, 0.75f},
    {ImGuiCol_Header, BaseAccent, 0.28f},
    {ImGuiCol_HeaderHovered, BaseAccent, 0.40f},
    {ImGuiCol_HeaderActive, BaseAccent, 0.55f},
    {ImGuiCol_Separator, BaseEdge, 1.0f},
    {ImGuiCol_SeparatorHovered, BaseAccent, 0.60f},
    {ImGuiCol_SeparatorActive, BaseAccent, 1.0f},
    {ImGuiCol_ResizeGrip, BaseAccent, 0.20f},
    {ImGuiCol_ResizeGripHovered, BaseAccent, 0.60f},
    {ImGuiCol_ResizeGripActive, BaseAccent, 1.0f},
    {ImGuiCol_InputTextCursor, BaseText, 1.0f},
    {ImGuiCol_TabHovered, BaseAccent, 0.40f},
    {ImGuiCol_Tab, Base2, 1.0f},
    {ImGuiCol_TabSelected, BaseAccent, 0.30f},
    {ImGuiCol_TabSelectedOverline, BaseAccent, 1.0f},
    {ImGuiCol_TabDimmed, Base2, 1.0f},
    {ImGuiCol_TabDimmedSelected, BaseAccent, 0.18f},
    {ImGuiCol_TabDimmedSelectedOverline, BaseAccent, 0.50f},
    {ImGuiCol_PlotLines, BaseMuted, 1.0f},
    {ImGuiCol_PlotLinesHovered, BaseLightAccent, 1.0f},
    {ImGuiCol_PlotHistogram, BaseAccent, 1.0f},
    {ImGuiCol_PlotHistogramHovered, BaseLightAccent, 1.0f},
    {ImGuiCol_TableHeaderBg, Base1, 1.0f},
    {ImGuiCol_TableBorderStrong, BaseEdge, 1.0f},
    {ImGuiCol_TableBorderLight, Base2, 1.0f},
    {ImGuiCol_TableRowBg, Base0, 0.0f},
    {ImGuiCol_TableRowBgAlt, BaseText, 0.025f},
    {ImGuiCol_TextLink, BaseLightAccent, 1.0f},
    {ImGuiCol_TextSelectedBg, BaseAccent, 0.35f},
    {ImGuiCol_DragDropTarget, BaseLightAccent, 1.0f},
    {ImGuiCol_NavCursor, BaseAccent, 1.0f},
    {ImGuiCol_NavWindowingHighlight, BaseText, 0.70f},
    {ImGuiCol_NavWindowingDimBg, Base0, 0.60f},
    {ImGuiCol_ModalWindowDimBg, Base0, 0.70f},
};

// A run's colour has red in the lowest byte, green in the next and blue in the third, and the top
// byte is ignored: 0x00336699 gives red 0x99, green 0x66, blue 0x33. Runs without a colour get the
// palette's Text colour unchanged.
ImVec4 RunColour(const Query::STextRun& run)
{
    const ImVec4& text = PaletteColour(EPaletteColour::Text);
    if (!run.hasColour)
        return text;
    return ReadableColour(static_cast<std::uint8_t>(run.colour & 0xFFu),
                          static_cast<std::uint8_t>((run.colour >> 8) & 0xFFu),
                          static_cast<std::uint8_t>((run.colour >> 16) & 0xFFu), text.x, text.y, text.z);
}

// After a wrap point: the blanks and one line break are skipped, as Dear ImGui's own wrapped text does.
const char* NextLineStart(const char* text, const char* end)
{
    // Only spaces and tabs count as blanks, and at most one '\n' is consumed, so a blank line
    // inside a name still yields an empty line.
    while (text < end && (*text == ' ' || *text == '\t'))
        ++text;
    if (text < end && *text == '\n')
        ++text;
    return text;
}

} // namespace

const std::array<ImVec4, PaletteSize>& Palette()
{
    return PaletteColours;
}

// The enum's value is the array index, so only the seven declared values are valid here.
const ImVec4& PaletteColour(EPaletteColour colour)
{
    return PaletteColours[static_cast<std::size_t>(colour)];
}

ImVec4 ClearColour()
{
    // Matches the WindowBg slot, so any part of the frame no window covers looks the same as a
    // window.
    return {Base0.r, Base0.g, Base0.b, 1.0f};
}

void ApplyStyle(float scale)
{
    // Built fresh rather than copied from the live style, so calling again with a new scale never
    // compounds earlier scaling.
    ImGuiStyle style;
    style.WindowPadding = ImVec2(12.0f, 10.0f);
    style.WindowRounding = 6.0f;
    style.WindowBorderSize = 0.0f;
    style.ChildRounding = 6.0f;
    style.ChildBorderSize = 1.0f;
    style.PopupRounding = 6.0f;
    style.PopupBorderSize = 1.0f;
    style.FramePadding = ImVec2(8.0f, 5.0f);
    style.FrameRounding = 4.0f;
    style.FrameBorderSize = 0.0f;
    style.ItemSpacing = ImVec2(8.0f, 6.0f);
    style.ItemInnerSpacing = ImVec2(6.0f, 4.0f);
    style.CellPadding = ImVec2(8.0f, 5.0f);
    style.ScrollbarSize = 12.0f;
    style.ScrollbarRounding = 6.0f;
    style.GrabMinSize = 10.0f;
    style.GrabRounding = 4.0f;
    style.TabRounding = 4.0f;
    for (const SStyleColour& colour : StyleColours)
        style.Colors[colour.slot] = ImVec4(colour.base.r, colour.base.g, colour.base.b, colour.alpha);
    // Runs after every size is set so all of them scale, e.g. WindowPadding 12 by 10 becomes 18 by
    // 15 at scale 1.5; fonts scale through FontScaleDpi instead, with FontSizeBase left as is.
    style.ScaleAllSizes(scale);
    style.FontSizeBase = 16.0f;
    style.FontScaleDpi = scale;
    // Replaces the whole live style, so changes made directly to ImGui::GetStyle before this call
    // are lost.
    ImGui::GetStyle() = style;
}

ImVec4 ReadableColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, float textR, float textG, float textB)
{
    constexpr float ByteToUnit = 1.0f / 255.0f;
    ImVec4 colour(r * ByteToUnit, g * ByteToUnit, b * ByteToUnit, 1.0f);
    const float luminance = 0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z;
    if (luminance < 0.5f)
    {
        const float textLuminance = 0.299f * textR + 0.587f * textG + 0.114f * textB;
        // Luminance is linear in the components, so t is the fraction of the way to the text
        // colour where it reaches exactly 0.5. Black against the palette's Text colour (luminance
        // about 0.886) gives t ≈ 0.564 and roughly (0.509, 0.500, 0.478); with that colour t stays
        // between 0 and 1.
        const float t = (0.5f - luminance) / (textLuminance - luminance);
        colour.x += (textR - colour.x) * t;
        colour.y += (textG - colour.y) * t;
        colour.z += (textB - colour.z) * t;
    }
    return colour;
}

void DrawColouredText(const Query::SColouredText& name)
{
    // The group turns all runs into one item, so GetItemRectSize and IsItemHovered in
    // DrawColouredName cover the whole name.
    ImGui::BeginGroup();
    bool first = true;
    for (const Query::STextRun& run : name.runs)
    {
        // Zero spacing joins the runs with no gap.
        if (!first)
            ImGui::SameLine(0.0f, 0.0f);
        first = false;
        ImGui::PushStyleColor(ImGuiCol_Text, RunColour(run));
        ImGui::TextUnformatted(run.text.data(), run.text.data() + run.text.size());
        ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
}

void DrawColouredName(const Query::SColouredText& name)
{
    // Read before drawing, because drawing moves the cursor and shrinks the available width.
    const float available = ImGui::GetContentRegionAvail().x;
    DrawColouredText(name);
    // Only a name wider than its space gets a tooltip; the "%s" format keeps percent signs in a
    // server's name from being read as directives.
    if (ImGui::GetItemRectSize().x > available && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", name.text.c_str());
}

void DrawWrappedColouredName(const Query::SColouredText& name)
{
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const float lineHeight = ImGui::GetTextLineHeight();
    const float wrapWidth = ImGui::GetContentRegionAvail().x;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* drawList = ImGui::GetWindowDrawList();

    const char* const text = name.text.data();
    const char* const textEnd = text + name.text.size();
    float y = origin.y;
    float widest = 0.0f;
    const char* lineStart = text;
    while (lineStart < textEnd)
    {
        // Dear ImGui cuts a word wider than the line inside it, and always takes at least one character.
        const char* lineEnd = font->CalcWordWrapPosition(size, lineStart, textEnd, wrapWidth);
        float x = origin.x;
        // Run positions come from adding run lengths from the start of name.text, so the runs'
        // texts must be name.text's bytes in order.
        const char* runStart = text;
        for (const Query::STextRun& run : name.runs)
        {
            const char* runEnd = runStart + run.text.size();
            // Each run is clipped to the line's byte range: a run crossing a wrap is drawn in two
            // pieces on two lines, and runs outside the line draw nothing.
            const char* partStart = std::max(runStart, lineStart);
            const char* partEnd = std::min(runEnd, lineEnd);
            if (partStart < partEnd)
            {
                drawList->AddText(font, size, ImVec2(x, y), ImGui::GetColorU32(RunColour(run)), partStart,
                                  partEnd);
                x += font->CalcTextSizeA(size, FLT_MAX, 0.0f, partStart, partEnd).x;
            }
            runStart = runEnd;
        }
        widest = std::max(widest, x - origin.x);
        y += lineHeight;
        lineStart = NextLineStart(lineEnd, textEnd);
    }
    // Nothing above created an item, so this dummy reserves the drawn area for layout; an empty
    // name skips the loop and still reserves one line's height at zero width.
    ImGui::Dummy(ImVec2(widest, std::max(lineHeight, y - origin.y)));
}

} // namespace Qvl::Ui
