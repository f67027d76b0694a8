#include "ui/AddServerDialog.h"

namespace Qvl::Ui
{

void CAddServerDialog::Open()
{
    m_openRequest = true;
}

std::optional<Query::SServerAddress> CAddServerDialog::Draw(Browser::CBrowser&)
{
    return std::nullopt;
}

} // namespace Qvl::Ui
