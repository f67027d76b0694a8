#pragma once

#include "browser/BrowserModel.h"
#include "core/NoCopy.h"
#include "core/Runtime.h"
#include "query/Query.h"
#include "query/QueryClient.h"
#if QUORVEL_HAS_WINDOW
#include "ui/Application.h"
#endif

#include <string>
#include <string_view>
#include <vector>

namespace Qvl
{

// The program's version text.
inline constexpr std::string_view AppVersion = "1.1.0";

// The application object on main's stack: finds its directories, starts and stops the runtime and runs one
// of the two modes.
class CQuorvel : private Prx::SNoCopyNoMove
{
public:
    CQuorvel() = default;
    ~CQuorvel() = default;

    // Null runs the window mode; a catalogue record runs --list mode for that game. True when the run
    // succeeded.
    bool Run(const Query::SGameDefinition* game);

private:
    bool RunGui();
    bool RunList(const Query::SGameDefinition& game);
    void StartListLogging();
    void StopListLogging();
    void SetUpDirectories();
    void FlushStartupWarnings() const;
    void RemoveOldLogs() const;

    std::string m_logDirectory;
    std::string m_configDirectory;
    std::vector<std::string> m_startupWarnings;
    Net::CQueryClient m_listClient; // --list mode's own engine; never started in window mode
    Browser::CBrowser m_browser;    // the window mode's model
#if QUORVEL_HAS_WINDOW
    Ui::CApplication m_application;
#endif
};

Prx::SRunContext MakeRunContext(std::string_view logDirectory, std::string_view configDirectory);

// What --list writes, for the message when it cannot be written: "the {display name} server list".
std::string ListWhat(const Query::SGameDefinition& game);

// The catalogue's game ids in catalogue order, joined with ", ".
std::string JoinGameIds();

} // namespace Qvl
