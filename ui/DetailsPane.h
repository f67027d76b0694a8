#pragma once

#include "browser/BrowserModel.h"
#include "browser/Server.h"
#include "ui/FrameActions.h"

#include <cstdint>

namespace Qvl::Ui
{

// The selected server of the current game: its header, buttons, players and rules.
void DrawDetails(const Browser::CBrowser& browser, std::uint64_t selected, SFrameActions& actions);
void DrawDetailsHeader(const Browser::SServer& server, std::uint64_t key, SFrameActions& actions);

} // namespace Qvl::Ui
