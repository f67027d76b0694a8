#include "ui/GameSettingsPopup.h"

namespace Qvl::Ui
{

void CGameSettingsPopup::Open(Query::EGame game)
{
    m_game = game;
    m_openRequest = true;
}

void CGameSettingsPopup::Draw(Browser::CBrowser&, std::string&)
{
}

} // namespace Qvl::Ui
