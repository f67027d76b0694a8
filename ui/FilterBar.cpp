#include "ui/FilterBar.h"

namespace Qvl::Ui
{

void CFilterBar::Draw(const Browser::CBrowser&, SFrameActions&)
{
}

void CFilterBar::DrawClearButton(const Config::SServerFilter&, SFrameActions&)
{
}

std::string_view PingLabel(std::uint32_t, char (&)[32])
{
    return {};
}

std::string_view AutoRefreshLabel(std::uint32_t, char (&)[32])
{
    return {};
}

} // namespace Qvl::Ui
