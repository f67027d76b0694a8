#pragma once

#include "browser/BrowserModel.h"
#include "ui/FrameActions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Qvl::Ui
{

// The top row of the main window: refresh and its automatic period, add server, the filters and the search.
// The search box's edit text lives here; the model only ever receives whole filters.
class CFilterBar
{
public:
    void Draw(const Browser::CBrowser& browser, SFrameActions& actions);

private:
    void DrawClearButton(const Config::SServerFilter& stored, SFrameActions& actions);

    std::string m_search;
    Query::EGame m_loadedGame = Query::EGame::Kingpin; // the game whose search text m_search was loaded from
    bool m_loaded = false;
    bool m_focusSearch = false;
};

// "Any ping", or "Ping ≤ {} ms", written into the caller's buffer.
std::string_view PingLabel(std::uint32_t maxPing, char (&buffer)[32]);
// "Off", "Every {} min" for whole minutes, else "Every {} s", written into the caller's buffer.
std::string_view AutoRefreshLabel(std::uint32_t seconds, char (&buffer)[32]);

} // namespace Qvl::Ui
