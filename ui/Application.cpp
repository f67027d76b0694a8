/*
 * Owns SDL, the window, the renderer and the Dear ImGui context, and runs the event loop that
 * draws the main window. Initialize must succeed before Run: it starts SDL, registers a wake
 * event, creates a hidden window sized from the saved settings, starts Dear ImGui and shows the
 * window. Run waits for events with a timeout chosen from the redraw, refresh and file dialog
 * state, then updates the browser model and draws a frame. Window size, maximised state and layout
 * are tracked in m_windowSettings for GetWindowSettings. Shutdown, also run by the destructor,
 * tears everything down in reverse order.
 */
#include "ui/Application.h"

#include "ui/FileDialog.h"
#include "ui/FlagAtlas.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"
#include "ui/UiLog.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>

namespace Qvl::Ui
{

namespace
{

using Prx::Logging::ELogLevel;
using namespace std::chrono_literals;

// How long the loop keeps drawing after an event, so that hover effects and animations finish.
constexpr auto RedrawWindow = 250ms;

void LogSdlWarning(std::string_view text)
{
    LogUi(ELogLevel::Warning, fmt::format("{}: {}", text, SDL_GetError()));
}

// Returns false so that callers can write return LogSdlError(...).
bool LogSdlError(std::string_view text)
{
    LogUi(ELogLevel::Error, fmt::format("{}: {}", text, SDL_GetError()));
    return false;
}

// Unlike the About window's helper, only null becomes "none" here.
std::string_view OrNone(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view("none");
}

std::optional<SPixelSize> UsableArea(SDL_DisplayID display)
{
    SDL_Rect bounds;
    if (!SDL_GetDisplayUsableBounds(display, &bounds))
    {
        LogSdlWarning("Cannot read the display's usable area, so the saved window size is not fitted to it");
        return std::nullopt;
    }
    return SPixelSize{bounds.w, bounds.h};
}

bool HasAnyFlag(SDL_Window* window, SDL_WindowFlags flags)
{
    return (SDL_GetWindowFlags(window) & flags) != 0;
}

} // namespace

// The display scale divided by the pixel density gives the scale in window coordinates. Display
// 2.0 with density 2.0 gives 1.0, and display 1.5 with density 1.0 gives 1.5. The negated
// comparisons also catch NaN.
float ReadUiScale(SDL_Window* window)
{
    const float display = SDL_GetWindowDisplayScale(window);
    const float density = SDL_GetWindowPixelDensity(window);
    if (!(display > 0.0f) || !(density > 0.0f))
    {
        LogSdlWarning("Cannot read the window's display scale, using 1.0");
        return 1.0f;
    }
    return display / density;
}

void ReadWindowSize(SDL_Window* window, Config::SWindowSettings& settings)
{
    int width = 0;
    int height = 0;
    if (!SDL_GetWindowSize(window, &width, &height))
    {
        LogSdlWarning("Cannot read the window size, keeping the last one known");
        return;
    }
    StoreWindowSize(width, height, ReadUiScale(window), settings);
}

// Shutdown runs only if something was created. After a failed SDL_Init nothing was, so SDL_Quit is
// not called.
CApplication::~CApplication()
{
    if (m_window != nullptr || m_renderer != nullptr || m_imguiReady)
        Shutdown();
}

bool CApplication::Initialize(const SAppInfo& info, const Config::SWindowSettings& settings)
{
    m_appInfo = info;
    // The std::string copy gives SDL_SetAppMetadata the terminated string that a string_view does
    // not promise.
    m_version = std::string(info.version);
    if (!SDL_SetAppMetadata("Quorvel", m_version.c_str(), "quorvel"))
        LogSdlWarning("Cannot set the application metadata");
    if (!SDL_Init(SDL_INIT_VIDEO))
        return LogSdlError("Cannot initialize SDL video");
    // SDL_RegisterEvents returns 0 when no event type is left.
    m_wakeEventType = SDL_RegisterEvents(1);
    if (m_wakeEventType == 0)
        return LogSdlError("Cannot register the event that wakes the window for query results");
    // Each step runs only if the one before it succeeded.
    return CreateWindowAndRenderer(settings) && InitImGui() && ShowWindow();
}

bool CApplication::CreateWindowAndRenderer(const Config::SWindowSettings& settings)
{
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    // The negated comparison catches both 0 and NaN.
    float scale = SDL_GetDisplayContentScale(display);
    if (!(scale > 0.0f))
    {
        LogSdlWarning("Cannot read the primary display's scale, sizing the window for 1.0");
        scale = 1.0f;
    }
    const SPixelSize size = CreationSize(settings.width, settings.height, scale, UsableArea(display));
    // The window is created hidden, so FitToUiScale can resize it before it is seen.
    SDL_WindowFlags flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (settings.maximized)
        flags |= SDL_WINDOW_MAXIMIZED;
    m_window = SDL_CreateWindow("Quorvel", size.width, size.height, flags);
    if (m_window == nullptr)
        return LogSdlError("Cannot create the window");
    // Stored before InitImGui, which reads the saved layout from it.
    m_windowSettings = settings;
    FitToUiScale(settings, scale);

    m_renderer = SDL_CreateRenderer(m_window, nullptr);
    if (m_renderer == nullptr)
        return LogSdlError("Cannot create a renderer");
    // Without vsync, the wait timeout in Run is the only frame pacing. ChooseWaitTimeout learns
    // this through m_vsync.
    m_vsync = SDL_SetRenderVSync(m_renderer, 1);
    if (!m_vsync)
        LogSdlWarning("Cannot enable vsync, frames are paced by the event timeout only");
    // The flag texture is made with this renderer and must be released before the renderer is
    // destroyed.
    FlagAtlas().Load(m_renderer);
    return true;
}

// The saved size is read back as the window's size divided by its UI scale. Where the window's pixel density
// is above 1 (Wayland with output scaling) that scale differs from the display's content scale used above,
// so the hidden window is resized once to make the saved size come back unchanged.
void CApplication::FitToUiScale(const Config::SWindowSettings& settings, float creationScale)
{
    const float display = SDL_GetWindowDisplayScale(m_window);
    const float density = SDL_GetWindowPixelDensity(m_window);
    if (settings.maximized || !(display > 0.0f) || !(density > 0.0f))
        return;
    const float uiScale = display / density;
    // Scales within 0.01 of each other count as equal, so rounding alone causes no resize.
    if (std::fabs(uiScale - creationScale) <= 0.01f)
        return;
    const SPixelSize size =
        CreationSize(settings.width, settings.height, uiScale, UsableArea(SDL_GetDisplayForWindow(m_window)));
    SDL_SetWindowSize(m_window, size.width, size.height);
}

bool CApplication::InitImGui()
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // The layout lives in the settings file, never in an ini file of Dear ImGui's own.
    io.IniFilename = nullptr;
    // Loads the layout saved by GetWindowSettings.
    ImGui::LoadIniSettingsFromMemory(m_windowSettings.layout.data(), m_windowSettings.layout.size());

    if (LoadFonts())
    {
        if (!ImGui_ImplSDL3_InitForSDLRenderer(m_window, m_renderer))
            LogUi(ELogLevel::Error, "Cannot initialize ImGui's SDL platform backend");
        else if (!ImGui_ImplSDLRenderer3_Init(m_renderer))
        {
            LogUi(ELogLevel::Error, "Cannot initialize ImGui's SDL renderer backend");
            // Shuts down the platform backend that did start, so only the context is left for the
            // shared cleanup below.
            ImGui_ImplSDL3_Shutdown();
        }
        else
        {
            // m_imguiReady is set only here, so Shutdown never shuts down backends that failed to
            // start.
            m_imguiReady = true;
            return true;
        }
    }
    // Every failure path ends by destroying the context.
    ImGui::DestroyContext();
    return false;
}

bool CApplication::ShowWindow()
{
    // The scale is read from the created window, whose display and density may differ from the
    // primary display used at creation.
    m_uiScale = ReadUiScale(m_window);
    ApplyStyle(m_uiScale);
    UpdateMinimumSize();
    if (!SDL_ShowWindow(m_window))
        return LogSdlError("Cannot show the window");
    LogUi(ELogLevel::Info,
          fmt::format(
              "Display: SDL {}.{}.{}, video driver '{}', renderer '{}', display scale {:.2f}, pixel density "
              "{:.2f}, UI scale {:.2f}",
              SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_MICRO_VERSION, OrNone(SDL_GetCurrentVideoDriver()),
              OrNone(SDL_GetRendererName(m_renderer)), SDL_GetWindowDisplayScale(m_window),
              SDL_GetWindowPixelDensity(m_window), m_uiScale));
    return true;
}

void CApplication::UpdateMinimumSize()
{
    // The 640 by 400 minimum is scaled, so at UI scale 1.5 it becomes 960 by 600.
    if (!SDL_SetWindowMinimumSize(m_window, RoundToInt(640.0 * static_cast<double>(m_uiScale)),
                                  RoundToInt(400.0 * static_cast<double>(m_uiScale))))
        LogSdlWarning("Cannot set the window's minimum size");
}

void CApplication::UpdateDisplayScale()
{
    const float scale = ReadUiScale(m_window);
    // Changes of 0.01 or less are ignored, so the style is not rebuilt for rounding.
    if (std::fabs(scale - m_uiScale) <= 0.01f)
        return;
    m_uiScale = scale;
    ApplyStyle(scale);
    UpdateMinimumSize();
    LogUi(ELogLevel::Info, fmt::format("UI scale changed to {:.2f}", m_uiScale));
}

void CApplication::OnWindowResized()
{
    // Only a normal window's size is kept, so that a maximised or full-screen one comes back at its old size.
    if (!HasAnyFlag(m_window, SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
        ReadWindowSize(m_window, m_windowSettings);
}

Config::SWindowSettings CApplication::GetWindowSettings() const
{
    Config::SWindowSettings settings = m_windowSettings;
    std::size_t length = 0;
    const char* layout = ImGui::SaveIniSettingsToMemory(&length);
    settings.layout.assign(layout, length);
    // The maximised state comes from m_windowSettings, which the events keep current, so a
    // maximised window keeps its saved normal size. The size is read into the local copy, leaving
    // the member unchanged.
    if (!settings.maximized && !HasAnyFlag(m_window, SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED))
        ReadWindowSize(m_window, settings);
    return settings;
}

// The callback captures only the event type, not the application.
std::function<void()> CApplication::MakeWakeCallback() const
{
    return [type = m_wakeEventType]
    {
        SDL_Event event{};
        event.type = type;
        if (!SDL_PushEvent(&event))
            LogSdlWarning("Cannot wake the window for query results");
    };
}

void CApplication::HandleEvent(const SDL_Event& event)
{
    ImGui_ImplSDL3_ProcessEvent(&event);
    // Every event, handled or not, keeps frames drawing for RedrawWindow.
    m_redrawUntil = std::chrono::steady_clock::now() + RedrawWindow;
    switch (event.type)
    {
    case SDL_EVENT_QUIT:
        m_runtime.RequestQuit();
        break;
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        // Only a close request for this window quits.
        if (event.window.windowID == SDL_GetWindowID(m_window))
            m_runtime.RequestQuit();
        break;
    case SDL_EVENT_WINDOW_RESIZED:
        OnWindowResized();
        break;
    case SDL_EVENT_WINDOW_MAXIMIZED:
        m_windowSettings.maximized = true;
        break;
    case SDL_EVENT_WINDOW_RESTORED:
        m_windowSettings.maximized = false;
        break;
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
        UpdateDisplayScale();
        break;
    default:
        break;
    }
}

bool CApplication::IsMinimised() const
{
    return HasAnyFlag(m_window, SDL_WINDOW_MINIMIZED);
}

void CApplication::Run(Browser::CBrowser& browser)
{
    auto lastTick = std::chrono::steady_clock::now();
    CMainWindow views(m_runtime);
    views.Initialize(m_window, m_windowSettings.detailsWidth, m_appInfo);
    m_redrawUntil = lastTick + RedrawWindow;

    while (m_runtime.IsRunning())
    {
        const SWaitInputs inputs{
            std::chrono::steady_clock::now(), m_redrawUntil,        m_vsync, !IsMinimised(),
            browser.NextAutoRefresh(),        IsFileDialogPending()};
        // Each pass waits at most this long, then updates and draws even without an event.
        const std::int32_t timeout = ChooseWaitTimeout(inputs);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout))
        {
            HandleEvent(event);
            while (SDL_PollEvent(&event))
                HandleEvent(event);
        }
        else if (timeout == NoTimeout)
        {
            // With no timeout, returning without an event counts as a failure. With a timeout, it
            // only means the time ran out.
            LogUi(ELogLevel::Error, fmt::format("Waiting for events failed, quitting: {}", SDL_GetError()));
            m_runtime.RequestQuit();
        }

        // The browser model is told whether the window can be seen before it updates.
        browser.SetWindowHidden(
            HasAnyFlag(m_window, SDL_WINDOW_OCCLUDED | SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
        browser.Update();
        const auto now = std::chrono::steady_clock::now();
        // Tick receives the seconds since the previous pass.
        m_runtime.Tick(std::chrono::duration<float>(now - lastTick).count());
        // A quit requested by the events or by Tick skips the final frame.
        if (m_runtime.IsRunning())
        {
            const bool wasPending = IsFileDialogPending();
            DrawFrame(browser, views);
            // The views took a dialog's answer: draw on for a while, as after an event. So too while Dear
            // ImGui still holds input: it hands quick keys and clicks to the frames one at a time, and what
            // it holds when the loop goes to sleep would wait there for the next event.
            if ((wasPending && !IsFileDialogPending()) ||
                !ImGui::GetCurrentContext()->InputEventsQueue.empty())
                m_redrawUntil = std::chrono::steady_clock::now() + RedrawWindow;
        }
        // now was taken before drawing, so the next tick's interval includes this frame's drawing
        // time.
        lastTick = now;
    }
    // The details pane width is clamped before it is stored in the settings.
    m_windowSettings.detailsWidth = ClampDetailsWidth(views.GetDetailsWidth());
}

void CApplication::DrawFrame(Browser::CBrowser& browser, CMainWindow& views)
{
    // Nothing is drawn while minimised, though Run still ticks the runtime.
    if (IsMinimised())
        return;
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    DrawMainWindow(browser, views);
    ImGui::Render();

    const ImGuiIO& io = ImGui::GetIO();
    const ImVec4 clear = ClearColour();
    // Scaling the renderer by the framebuffer scale maps Dear ImGui's window coordinates to the
    // window's pixels.
    bool ok = SDL_SetRenderScale(m_renderer, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    // Each call comes before && ok, so an earlier failure does not skip the later steps; ok only
    // collects the results.
    ok = SDL_SetRenderDrawColorFloat(m_renderer, clear.x, clear.y, clear.z, clear.w) && ok;
    ok = SDL_RenderClear(m_renderer) && ok;
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), m_renderer);
    const bool presented = SDL_RenderPresent(m_renderer);
    // A failure is logged once for the application's life, not every frame.
    if ((!presented || !ok) && !m_drawFailureReported)
    {
        LogUi(ELogLevel::Error, fmt::format("Drawing a frame failed: {}", SDL_GetError()));
        m_drawFailureReported = true;
    }
}

void CApplication::DrawMainWindow(Browser::CBrowser& browser, CMainWindow& views)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The window fills the viewport's work area and cannot be moved or resized, so it serves as
    // the application's background.
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const bool open =
        ImGui::Begin("Quorvel", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoBringToFrontOnFocus);
    // The zero rounding is popped right after Begin, so it applies to this window only.
    ImGui::PopStyleVar(1);
    if (open)
        views.Draw(browser);
    // End is called whether or not Begin returned true.
    ImGui::End();
}

void CApplication::Shutdown()
{
    if (m_imguiReady)
    {
        // The order reverses Initialize: first Dear ImGui's backends and context, then the flag
        // texture and the renderer, then the window, and finally SDL.
        ImGui_ImplSDLRenderer3_Shutdown();
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
        m_imguiReady = false;
    }
    if (m_renderer != nullptr)
    {
        // The flag texture belongs to the renderer.
        FlagAtlas().Release();
        SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
    }
    if (m_window != nullptr)
    {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    SDL_Quit();
}

} // namespace Qvl::Ui
