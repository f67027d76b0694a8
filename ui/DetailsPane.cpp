#include "ui/DetailsPane.h"

namespace Qvl::Ui
{

void DrawDetails(const Browser::CBrowser&, std::uint64_t, SFrameActions&)
{
}

void DrawDetailsHeader(const Browser::SServer&, std::uint64_t, SFrameActions&)
{
}

} // namespace Qvl::Ui
