/*
 * Runs Dear ImGui with no window or renderer so that views can be tested. The constructor makes a
 * context with no ini or log file, keyboard navigation, a fixed 1/60 s frame step and the
 * program's fonts and style, and the destructor destroys that context. Frame brackets one drawing
 * between NewFrame and Render, then answers the texture requests that frame made. The input
 * methods only queue IO events. Click, DoubleClick and PressKey interleave those events with
 * frames so that each press and each release is taken in a frame of its own.
 */
#include "ImGuiHarness.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace QvlTest
{

namespace
{

// What a renderer back-end does with Dear ImGui's textures, minus the pixels.
void ServeTextures()
{
    // Every texture on the platform list is moved to the state its status asks for, as a back-end
    // would after uploading. A create gets an id derived from its UniqueID, updates are simply
    // marked done, and a destroy clears the id.
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures)
    {
        switch (texture->Status)
        {
        case ImTextureStatus_WantCreate:
            texture->SetTexID(static_cast<ImTextureID>(texture->UniqueID + 1));
            texture->SetStatus(ImTextureStatus_OK);
            break;
        case ImTextureStatus_WantUpdates:
            texture->SetStatus(ImTextureStatus_OK);
            break;
        case ImTextureStatus_WantDestroy:
            texture->SetTexID(ImTextureID_Invalid);
            texture->SetStatus(ImTextureStatus_Destroyed);
            break;
        default:
            break;
        }
    }
}

void ForEachKey(ImGuiKeyChord chord, bool down)
{
    ImGuiIO& io = ImGui::GetIO();
    // The modifier bits are masked off. A chord made only of modifiers leaves ImGuiKey_None, so
    // only the modifier events are sent.
    const auto key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
    // Modifiers go down before the key and come up after it, as on a keyboard.
    if (down && (chord & ImGuiMod_Ctrl))
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
    if (down && (chord & ImGuiMod_Shift))
        io.AddKeyEvent(ImGuiMod_Shift, true);
    if (key != ImGuiKey_None)
        io.AddKeyEvent(key, down);
    if (!down && (chord & ImGuiMod_Shift))
        io.AddKeyEvent(ImGuiMod_Shift, false);
    if (!down && (chord & ImGuiMod_Ctrl))
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
}

} // namespace

CImGuiHarness::CImGuiHarness(ImVec2 displaySize)
{
    m_context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file, no window positions or sizes are read from disk or written back, so each
    // harness starts from the same layout.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = displaySize;
    io.DeltaTime = 1.0f / 60.0f;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // This declares that the renderer handles textures itself, which Frame answers through
    // ServeTextures.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    // A clicked link must not start a browser from a test.
    ImGui::GetPlatformIO().Platform_OpenInShellFn = nullptr;
    // A font load failure is recorded as a test failure, but the harness is still built.
    EXPECT_TRUE(Qvl::Ui::LoadFonts());
    Qvl::Ui::ApplyStyle(1.0f);
}

CImGuiHarness::~CImGuiHarness()
{
    ImGui::DestroyContext(m_context);
}

void CImGuiHarness::Frame(const std::function<void()>& draw)
{
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    ServeTextures();
}

void CImGuiHarness::Frames(int count, const std::function<void()>& draw)
{
    for (int frame = 0; frame < count; ++frame)
        Frame(draw);
}

void CImGuiHarness::MoveMouse(ImVec2 position)
{
    ImGui::GetIO().AddMousePosEvent(position.x, position.y);
}

void CImGuiHarness::MouseButton(ImGuiMouseButton button, bool down)
{
    ImGui::GetIO().AddMouseButtonEvent(button, down);
}

void CImGuiHarness::Key(ImGuiKeyChord chord, bool down)
{
    ForEachKey(chord, down);
}

void CImGuiHarness::Type(const char* text)
{
    ImGui::GetIO().AddInputCharactersUTF8(text);
}

// The mouse moves in a frame of its own first, so the item is hovered before the press reaches it.
void CImGuiHarness::Click(ImVec2 position, const std::function<void()>& draw, ImGuiMouseButton button)
{
    MoveMouse(position);
    Frame(draw);
    MouseButton(button, true);
    Frame(draw);
    MouseButton(button, false);
    Frame(draw);
}

// Both presses fall two frames apart, which is about 33 ms at the fixed step, so Dear ImGui takes
// them as one double click.
void CImGuiHarness::DoubleClick(ImVec2 position, const std::function<void()>& draw)
{
    MoveMouse(position);
    Frame(draw);
    for (int click = 0; click < 2; ++click)
    {
        MouseButton(ImGuiMouseButton_Left, true);
        Frame(draw);
        MouseButton(ImGuiMouseButton_Left, false);
        Frame(draw);
    }
}

// The release waits for a frame after the press, so the key is seen down in exactly one frame
// before it goes up.
void CImGuiHarness::PressKey(ImGuiKeyChord chord, const std::function<void()>& draw)
{
    Key(chord, true);
    Frame(draw);
    Key(chord, false);
    Frame(draw);
}

} // namespace QvlTest
