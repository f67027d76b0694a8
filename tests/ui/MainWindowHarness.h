#pragma once

// The main window headless: a real CBrowser over the browser tests' fakes (engine, clock, process table) in
// a temporary configuration directory, drawn every frame by a CMainWindow exactly as the application draws
// it, with a stand-in runtime that records quit requests and a stand-in desktop.
#include "ImGuiHarness.h"
#include "browser/BrowserTestSupport.h"
#include "core/Runtime.h"
#include "query/QueryResult.h"
#include "ui/MainWindow.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QvlTest
{

class CFakeRuntime final : public Prx::IRuntime
{
public:
    bool Initialize(const Prx::SRunContext&) override { return true; }
    void Terminate() override {}
    void Tick(float) override {}
    void RequestQuit() override
    {
        ++quitRequests;
        if (onQuit)
            onQuit();
    }
    bool IsRunning() const override { return quitRequests == 0; }

    int quitRequests = 0;
    std::function<void()> onQuit; // sees the model as it is when the quit is requested
};

// The desktop for the window: the URLs it asks to open are kept and answered as openSucceeds says (a refusal
// with SDL's error "no file manager"); a native file dialog is closed unanswered at once. Nothing opens on
// the real desktop.
class CFakeDesktop
{
public:
    Qvl::Ui::SDesktopCalls Calls();

    std::vector<std::string> openedUrls;
    bool openSucceeds = true;
};

// What a fake server answers; the game's own info keys are filled in from the catalogue.
struct SFakeAnswer
{
    SFakeAnswer(Qvl::Query::SServerAddress at, std::string serverName = "Server")
        : address(at), name(std::move(serverName))
    {
    }

    Qvl::Query::SServerAddress address;
    std::string name = "Server";
    std::string map = "q3dm17";
    std::uint32_t players = 0;
    std::uint32_t maxPlayers = 16;
    std::uint32_t ping = 40;
    bool password = false;
    std::vector<std::pair<std::string, std::string>> extraRules;
};

class CMainWindowHarness
{
public:
    explicit CMainWindowHarness(ImVec2 displaySize = ImVec2(1280.0f, 800.0f));

    // A frame of the whole window, as CApplication::DrawMainWindow draws it.
    void Frame();
    // The drawing of one frame alone, for CImGuiHarness's input helpers.
    void DrawWindow();
    void Frames(int count);
    void Click(ImVec2 position, ImGuiMouseButton button = ImGuiMouseButton_Left);
    void PressKey(ImGuiKeyChord chord);

    // Refreshes the current game and feeds the answers through the fake engine and Update.
    void Answer(const std::vector<SFakeAnswer>& answers, bool refreshDone = true);

    Qvl::Browser::CBrowser& Browser() { return *browser.browser; }

    CBrowserHarness browser;
    CImGuiHarness imgui;
    CFakeRuntime runtime;
    CFakeDesktop desktop;
    Qvl::Ui::CMainWindow window{runtime, desktop.Calls()};
};

} // namespace QvlTest
