#pragma once

// Dear ImGui without a window or a renderer, for testing the views: a context with a display size, the
// program's fonts and style, and a stand-in renderer that accepts every texture. Input goes in through Dear
// ImGui's own input events, as the platform back-end would send them.
#include <imgui.h>

#include <functional>

namespace QvlTest
{

class CImGuiHarness
{
public:
    explicit CImGuiHarness(ImVec2 displaySize = ImVec2(1280.0f, 800.0f));
    ~CImGuiHarness();
    CImGuiHarness(const CImGuiHarness&) = delete;
    CImGuiHarness& operator=(const CImGuiHarness&) = delete;

    // One whole frame: new frame, the drawing, render, and the textures Dear ImGui asked for.
    void Frame(const std::function<void()>& draw);
    // Frames with nothing new, so that queued input and delayed state settle.
    void Frames(int count, const std::function<void()>& draw);

    // Each of these queues events that the next frame takes.
    void MoveMouse(ImVec2 position);
    void MouseButton(ImGuiMouseButton button, bool down);
    void Key(ImGuiKeyChord chord, bool down);
    void Type(const char* text);

    // A press and release over two frames (Dear ImGui takes one transition per frame).
    void Click(ImVec2 position, const std::function<void()>& draw,
               ImGuiMouseButton button = ImGuiMouseButton_Left);
    void DoubleClick(ImVec2 position, const std::function<void()>& draw);
    void PressKey(ImGuiKeyChord chord, const std::function<void()>& draw);

private:
    ImGuiContext* m_context = nullptr;
};

} // namespace QvlTest
