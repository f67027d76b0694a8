/*
 * Window mode initializes the browser model first, because the window is set up from its saved
 * window settings. The browser starts only once the window exists, using the window's wake
 * callback, and Stop and Shutdown run on every path.
 */
#include "app/Quorvel.h"
#include "launch/Lookup.h"
#include "ui/MainWindow.h"

namespace Qvl
{

bool CQuorvel::RunGui()
{
    m_browser.Initialize(m_configDirectory, m_logDirectory, Launch::MakeLaunchEnvironment());
    const Ui::SAppInfo info{AppVersion, m_configDirectory, m_logDirectory};
    bool ok = m_application.Initialize(info, m_browser.Settings().window);
    if (ok)
        ok = m_browser.Start(m_application.MakeWakeCallback());
    if (ok)
    {
        m_browser.RefreshGame();
        m_application.Run(m_browser);
        m_browser.SetWindowSettings(m_application.GetWindowSettings());
    }
    // The settings are saved even when the window never came up.
    m_browser.Stop();
    m_application.Shutdown();
    return ok;
}

} // namespace Qvl
