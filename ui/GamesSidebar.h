#pragma once

#include "browser/BrowserModel.h"
#include "query/Catalogue.h"
#include "ui/FrameActions.h"

namespace Qvl::Ui
{

// One card per listed game, then the tree of hidden games.
void DrawGamesSidebar(const Browser::CBrowser& browser, SFrameActions& actions);
// The button that opens a game's launch settings.
void DrawGameSettingsButton(const Query::SGameDefinition& game, SFrameActions& actions);

} // namespace Qvl::Ui
