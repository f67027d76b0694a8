#pragma once

#include "browser/BrowserModel.h"
#include "core/Runtime.h"
#include "settings/SettingsRecord.h"
#include "ui/AppInfo.h"
#include "ui/WindowMath.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Qvl::Ui
{

class CMainWindow;

// The display scale divided by the pixel density: the factor between window coordinates and logical
// pixels. 1.0 (with a warning) when SDL cannot tell.
float ReadUiScale(SDL_Window* window);
// The window's size as the settings keep it; unchanged (with a warning) when SDL cannot tell.
void ReadWindowSize(SDL_Window* window, Config::SWindowSettings& settings);

// The window side of the user interface: SDL video, the window and its renderer, Dear ImGui with the
// program's fonts and style, and the frame loop, which sleeps until an event, query results or the next
// automatic refresh. Main thread only, but for the wake function.
class CApplication
{
public:
    // Quit requests and the loop's ticks go to the runtime given (tests give their own).
    explicit CApplication(Prx::IRuntime& runtime = Prx::CRuntime::Instance()) : m_runtime(runtime) {}
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;
    ~CApplication();

    // Everything up to the shown window; false when something essential failed (already logged).
    // Shutdown must follow either way.
    bool Initialize(const SAppInfo& info, const Config::SWindowSettings& settings);
    // For the query engine's thread: wakes the frame loop when results wait.
    std::function<void()> MakeWakeCallback() const;
    // Until the runtime is asked to quit.
    void Run(Browser::CBrowser& browser);
    // The window block to save: the last normal size, the state, the details width and the layout.
    Config::SWindowSettings GetWindowSettings() const;
    // Tears down what exists, in reverse order; safe after a partial Initialize.
    void Shutdown();

    bool CreateWindowAndRenderer(const Config::SWindowSettings& settings);
    bool InitImGui();
    bool ShowWindow();
    void HandleEvent(const SDL_Event& event);
    void OnWindowResized();
    void DrawFrame(Browser::CBrowser& browser, CMainWindow& views);
    // The one full-window Dear ImGui window that holds the views.
    static void DrawMainWindow(Browser::CBrowser& browser, CMainWindow& views);
    void UpdateDisplayScale();
    void UpdateMinimumSize();

    SDL_Window* Window() const { return m_window; }
    float UiScale() const { return m_uiScale; }

private:
    void FitToUiScale(const Config::SWindowSettings& settings, float creationScale);
    bool IsMinimised() const;

    Prx::IRuntime& m_runtime;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    Config::SWindowSettings m_windowSettings;
    SAppInfo m_appInfo;
    std::string m_version; // null-terminated for SDL
    float m_uiScale = 1.0f;
    std::uint32_t m_wakeEventType = 0;
    bool m_vsync = false;
    bool m_imguiReady = false;
    bool m_drawFailureReported = false;
    SteadyTime m_redrawUntil{};
};

} // namespace Qvl::Ui
