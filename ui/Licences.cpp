#include "ui/Licences.h"

namespace Qvl::Ui
{

std::span<const SComponentLicence> ComponentLicences()
{
    return {};
}

} // namespace Qvl::Ui
