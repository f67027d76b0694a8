#pragma once

#include "browser/BrowserModel.h"
#include "browser/Server.h"
#include "core/Runtime.h"
#include "query/Catalogue.h"
#include "query/ServerAddress.h"
#include "ui/AboutWindow.h"
#include "ui/AddServerDialog.h"
#include "ui/AppInfo.h"
#include "ui/FilterBar.h"
#include "ui/FrameActions.h"
#include "ui/GameSettingsPopup.h"
#include "ui/PasswordDialog.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Qvl::Ui
{

// The ServerKey slot value of a game without a selected server.
inline constexpr std::uint64_t NoSelection = ~std::uint64_t{0};

// What the window asks of the desktop: a URL opened, a native file or folder dialog. Tests give stand-ins
// that open nothing.
struct SDesktopCalls
{
    FOpenUrl openUrl = &SDL_OpenURL;
    SPathDialogStarters dialogs;
};

// Everything inside the one full-window Dear ImGui window: menu, shortcuts, filter bar, sidebar, servers
// table, details pane, status line and the dialogs. The panes only collect requests into SFrameActions;
// ApplyActions hands them to the model once every pane is drawn. Lives as long as the frame loop.
class CMainWindow
{
public:
    // Quit requests go to the runtime given, and what opens on the desktop goes through the calls given
    // (tests give their own).
    explicit CMainWindow(Prx::IRuntime& runtime = Prx::CRuntime::Instance(), SDesktopCalls desktop = {})
        : m_runtime(runtime), m_aboutWindow(std::move(desktop.openUrl))
    {
        m_gameSettings.SetDialogStarters(desktop.dialogs);
    }

    // detailsWidth in sixteenths of the font size, as the settings keep it.
    void Initialize(SDL_Window* window, std::uint32_t detailsWidth, const SAppInfo& info);
    // The details pane's width in sixteenths of the font size, to be saved.
    long GetDetailsWidth() const;
    void Draw(Browser::CBrowser& browser);

    std::uint64_t& SelectedServer(Query::EGame game)
    {
        return m_selectedServers[static_cast<std::size_t>(game)];
    }
    const std::string& StatusMessage() const { return m_statusMessage; }
    bool IsNarrowLayout() const { return m_narrowLayout; }

    void ApplyActions(Browser::CBrowser& browser, const SFrameActions& actions);
    void SetGameListed(Browser::CBrowser& browser, Query::EGame game, bool listed);

private:
    void DrawMenuBar(SFrameActions& actions);
    void DrawShortcuts(SFrameActions& actions);
    void DrawBody(Browser::CBrowser& browser, SFrameActions& actions);
    void DrawLayoutToggle();
    void ApplyServerAction(Browser::CBrowser& browser, const SServerAction& action);
    void Join(Browser::CBrowser& browser, const Browser::SServer& server, std::string_view launcherId);
    void CopyAddress(const Query::SServerAddress& address);

    Prx::IRuntime& m_runtime;
    CFilterBar m_filterBar;
    CPasswordDialog m_passwordDialog;
    CAddServerDialog m_addServerDialog;
    CAboutWindow m_aboutWindow;
    CGameSettingsPopup m_gameSettings;
    std::array<std::uint64_t, Query::GameCount> m_selectedServers = MakeNoSelections();
    std::string m_statusMessage;
    float m_detailsWidth = 18.0f; // em
    bool m_scrollToSelection = false;
    bool m_narrowLayout = false;
    bool m_showDetailsWhenNarrow = false;

    static constexpr std::array<std::uint64_t, Query::GameCount> MakeNoSelections()
    {
        std::array<std::uint64_t, Query::GameCount> none{};
        none.fill(NoSelection);
        return none;
    }
};

// The bottom row: the current game's counters, failed masters and the status message.
void DrawStatusLine(const Browser::CBrowser& browser, std::string_view message);

} // namespace Qvl::Ui
