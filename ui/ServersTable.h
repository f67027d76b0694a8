#pragma once

#include "browser/BrowserModel.h"
#include "ui/FrameActions.h"
#include "ui/Theme.h"

#include <cstdint>

namespace Qvl::Ui
{

// The current game's servers. `selected` is the game's selected ServerKey (all bits set: none) and
// `scrollRequest` asks the table to bring the selected row into view; both belong to the main window.
void DrawServerTable(const Browser::CBrowser& browser, std::uint64_t& selected, bool& scrollRequest,
                     SFrameActions& actions);

// The colour of a ping in the table: good below 80 ms, medium below 150 ms, else bad.
EPaletteColour PingColour(std::uint32_t ping);

} // namespace Qvl::Ui
