#include "ui/ServersTable.h"

namespace Qvl::Ui
{

void DrawServerTable(const Browser::CBrowser&, std::uint64_t&, bool&, SFrameActions&)
{
}

} // namespace Qvl::Ui
