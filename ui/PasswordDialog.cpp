#include "ui/PasswordDialog.h"

namespace Qvl::Ui
{

void CPasswordDialog::Open(std::uint64_t key, std::string prompt, std::string launcherId)
{
    m_key = key;
    m_prompt = std::move(prompt);
    m_launcherId = std::move(launcherId);
    m_openRequest = true;
}

void CPasswordDialog::Draw(Browser::CBrowser&, std::string&)
{
}

} // namespace Qvl::Ui
