#include "ui/GamesSidebar.h"

namespace Qvl::Ui
{

void DrawGamesSidebar(const Browser::CBrowser&, SFrameActions&)
{
}

void DrawGameSettingsButton(const Query::SGameDefinition&, SFrameActions&)
{
}

} // namespace Qvl::Ui
