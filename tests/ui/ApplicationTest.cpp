// The window's event handling on a real SDL window: SDL's offscreen video driver and its software renderer
// need no display.
#include "ui/Application.h"

#include "MainWindowHarness.h"
#include "core/LogTestSupport.h"
#include "support/TestSupport.h"

#include <SDL3/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// SDL's own calls, made by its video drivers when the desktop maximises, minimises or restores a window or
// changes a display's scale. The offscreen driver does none of these and SDL has no public call for them.
extern "C"
{
    struct SDL_VideoDisplay;
    SDL_VideoDisplay* SDL_GetVideoDisplay(SDL_DisplayID display);
    void SDL_SetDisplayContentScale(SDL_VideoDisplay* display, float scale);
    bool SDL_SendWindowEvent(SDL_Window* window, SDL_EventType type, int data1, int data2);
}

namespace
{

using testing::ElementsAre;
using testing::IsEmpty;

// What the window side logs, read back from the log file (the logger writes nothing else).
class CUiMessages
{
public:
    // "LEVEL text" per message since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory.Path()))
        {
            std::ifstream file(entry.path());
            file.seekg(m_readUpTo);
            for (std::string line; std::getline(file, line);)
            {
                // "[time] [LEVEL] [Ui] text"
                const std::size_t level = line.find("] [");
                const std::size_t category = line.find("] [Ui] ", level + 3);
                if (level != std::string::npos && category != std::string::npos)
                    lines.push_back(line.substr(level + 3, category - level - 3) + " " +
                                    line.substr(category + 7));
                m_readUpTo += static_cast<std::streamoff>(line.size() + 1);
            }
        }
        return lines;
    }

private:
    QvlTest::CTempDirectory m_directory;
    QvlTest::CLoggerSession m_session{m_directory.Path().string(), {}, Prx::Logging::ELogOutput::File};
    std::streamoff m_readUpTo = 0;
};

struct SSize
{
    int width = 0;
    int height = 0;
    bool operator==(const SSize&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SSize& size)
{
    return out << size.width << "x" << size.height;
}

// SDL's offscreen driver loads Mesa's EGL and unloads it again at SDL_Quit: what Mesa still held would then
// point into unloaded code and read as leaks of no known origin. Kept loaded, Mesa's state stays reachable,
// so the leak check needs no exception and sees every allocation of the window's own code.
void KeepEglLoaded()
{
    for (const char* library : {"libEGL.so.1", "libEGL_mesa.so.0"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
}

class ApplicationEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
        KeepEglLoaded();
        Qvl::Config::SWindowSettings settings;
        settings.width = 800;
        settings.height = 600;
        ASSERT_TRUE(m_application.Initialize(Qvl::Ui::SAppInfo{"1.0.0", {}, {}}, settings));
        m_window = m_application.Window();
        // The window's creation and showing queue events of their own.
        HandleQueued();
        m_messages.Take();
    }

    void TearDown() override
    {
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        m_application.Shutdown();
    }

    // As the frame loop does after a wait: every queued event in turn.
    void HandleQueued()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            m_application.HandleEvent(event);
    }

    // As the desktop would: the window's state changes, then its size.
    void DesktopSends(SDL_EventType type, SSize size = {})
    {
        SDL_SendWindowEvent(m_window, type, 0, 0);
        if (size.width > 0)
            SDL_SendWindowEvent(m_window, SDL_EVENT_WINDOW_RESIZED, size.width, size.height);
        HandleQueued();
    }

    void ResizeTo(SSize size)
    {
        ASSERT_TRUE(SDL_SetWindowSize(m_window, size.width, size.height)) << SDL_GetError();
        HandleQueued();
        ASSERT_EQ(WindowSize(), size);
    }

    SSize WindowSize() const
    {
        SSize size;
        SDL_GetWindowSize(m_window, &size.width, &size.height);
        return size;
    }

    SSize SavedSize() const
    {
        const Qvl::Config::SWindowSettings saved = m_application.GetWindowSettings();
        return {static_cast<int>(saved.width), static_cast<int>(saved.height)};
    }

    bool SavedMaximised() const { return m_application.GetWindowSettings().maximized; }

    SSize MinimumSize() const
    {
        SSize size;
        SDL_GetWindowMinimumSize(m_window, &size.width, &size.height);
        return size;
    }

    void PushCloseRequest(SDL_WindowID window)
    {
        SDL_Event event{};
        event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
        event.window.windowID = window;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
        HandleQueued();
    }

    CUiMessages m_messages;
    QvlTest::CFakeRuntime m_runtime;
    Qvl::Ui::CApplication m_application{m_runtime};
    SDL_Window* m_window = nullptr;
};

TEST_F(ApplicationEvents, OnlyTheWindowsOwnCloseRequestQuits)
{
    SDL_Window* other = SDL_CreateWindow("Other", 200, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    ASSERT_NE(SDL_GetWindowID(other), SDL_GetWindowID(m_window));
    PushCloseRequest(SDL_GetWindowID(other));
    EXPECT_EQ(m_runtime.quitRequests, 0) << "another window's close request quit";
    SDL_DestroyWindow(other);

    PushCloseRequest(SDL_GetWindowID(m_window));
    EXPECT_EQ(m_runtime.quitRequests, 1);

    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&quit));
    HandleQueued();
    EXPECT_EQ(m_runtime.quitRequests, 2);
}

TEST_F(ApplicationEvents, ANormalWindowSavesItsCurrentSize)
{
    ResizeTo({900, 650});
    EXPECT_EQ(SavedSize(), (SSize{900, 650}));
    EXPECT_FALSE(SavedMaximised());
    // Also when the loop ended before it took the resize event.
    ASSERT_TRUE(SDL_SetWindowSize(m_window, 1000, 700));
    EXPECT_EQ(SavedSize(), (SSize{1000, 700}));
}

TEST_F(ApplicationEvents, AMaximisedWindowSavesItsLastNormalSizeUntilRestored)
{
    ResizeTo({900, 650});
    DesktopSends(SDL_EVENT_WINDOW_MAXIMIZED, {1024, 768});
    ASSERT_EQ(WindowSize(), (SSize{1024, 768}));
    EXPECT_TRUE(SavedMaximised());
    EXPECT_EQ(SavedSize(), (SSize{900, 650}));

    // Minimised from maximised, it still comes back maximised.
    DesktopSends(SDL_EVENT_WINDOW_MINIMIZED);
    EXPECT_TRUE(SavedMaximised());
    EXPECT_EQ(SavedSize(), (SSize{900, 650}));

    DesktopSends(SDL_EVENT_WINDOW_RESTORED, {950, 700});
    EXPECT_FALSE(SavedMaximised());
    EXPECT_EQ(SavedSize(), (SSize{950, 700}));
}

TEST_F(ApplicationEvents, AMinimisedWindowSavesItsLastNormalSize)
{
    ResizeTo({900, 650});
    // Some desktops shrink a minimised window; its size is then no use for the next start.
    DesktopSends(SDL_EVENT_WINDOW_MINIMIZED, {160, 30});
    ASSERT_EQ(WindowSize(), (SSize{160, 30}));
    EXPECT_FALSE(SavedMaximised());
    EXPECT_EQ(SavedSize(), (SSize{900, 650}));

    DesktopSends(SDL_EVENT_WINDOW_RESTORED, {900, 650});
    ResizeTo({1000, 700});
    EXPECT_EQ(SavedSize(), (SSize{1000, 700}));
}

TEST_F(ApplicationEvents, AFullScreenWindowSavesItsLastNormalSize)
{
    ResizeTo({900, 650});
    ASSERT_TRUE(SDL_SetWindowFullscreen(m_window, true)) << SDL_GetError();
    ASSERT_TRUE(SDL_SyncWindow(m_window));
    HandleQueued();
    ASSERT_NE(WindowSize(), (SSize{900, 650}));
    EXPECT_FALSE(SavedMaximised());
    EXPECT_EQ(SavedSize(), (SSize{900, 650}));
}

TEST_F(ApplicationEvents, OnlyADisplayScaleChangeAboveAHundredthRebuildsTheStyle)
{
    ASSERT_FLOAT_EQ(m_application.UiScale(), 1.0f);
    SDL_VideoDisplay* display = SDL_GetVideoDisplay(SDL_GetDisplayForWindow(m_window));
    ASSERT_NE(display, nullptr);
    const auto scaleTo = [&](float scale)
    {
        SDL_SetDisplayContentScale(display, scale);
        ASSERT_FLOAT_EQ(SDL_GetWindowDisplayScale(m_window), scale);
        HandleQueued();
    };
    // Anything the style rebuild would undo.
    ImGui::GetStyle().WindowPadding.x = 99.0f;

    scaleTo(1.01f);
    EXPECT_FLOAT_EQ(m_application.UiScale(), 1.0f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 99.0f);
    EXPECT_EQ(MinimumSize(), (SSize{640, 400}));
    EXPECT_THAT(m_messages.Take(), IsEmpty());

    scaleTo(1.02f);
    EXPECT_FLOAT_EQ(m_application.UiScale(), 1.02f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 12.0f); // 12.24, truncated
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FontScaleDpi, 1.02f);
    EXPECT_EQ(MinimumSize(), (SSize{653, 408}));
    EXPECT_THAT(m_messages.Take(), ElementsAre("INFO UI scale changed to 1.02"));

    // Measured from the current scale, not from the first.
    scaleTo(1.5f);
    EXPECT_FLOAT_EQ(m_application.UiScale(), 1.5f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, 18.0f);
    EXPECT_EQ(MinimumSize(), (SSize{960, 600}));
    EXPECT_THAT(m_messages.Take(), ElementsAre("INFO UI scale changed to 1.50"));
    scaleTo(1.495f);
    EXPECT_FLOAT_EQ(m_application.UiScale(), 1.5f);
    EXPECT_THAT(m_messages.Take(), IsEmpty());
}

} // namespace
