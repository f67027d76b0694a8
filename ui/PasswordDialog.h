#pragma once

#include "browser/BrowserModel.h"

#include <imgui.h>

#include <cstdint>
#include <string>

namespace Qvl::Ui
{

// The server password prompt, opened by a join on a server that needs a password; the dialog joins. The
// typed password is a secret: it is wiped as soon as the join was handed on or the dialog was cancelled.
class CPasswordDialog
{
public:
    CPasswordDialog() = default;
    // A window closed with the prompt open still leaves no copy of a typed password behind; Dear ImGui's
    // copies are wiped too, so the dialog must go before Dear ImGui's context does.
    ~CPasswordDialog();
    CPasswordDialog(const CPasswordDialog&) = delete;
    CPasswordDialog& operator=(const CPasswordDialog&) = delete;

    void Open(std::uint64_t key, std::string prompt, std::string launcherId);
    void Draw(Browser::CBrowser& browser, std::string& statusMessage);

    // For tests: the typed text and the error line.
    const std::string& Password() const { return m_password; }
    const std::string& Error() const { return m_error; }

private:
    // Wipes the password and Dear ImGui's copies of the field that held it.
    void ForgetPassword(ImGuiID fieldId);

    std::string m_prompt; // the server's name, or its address when it has none
    std::string m_launcherId;
    std::string m_password;
    std::string m_error;
    std::uint64_t m_key = 0;
    ImGuiID m_fieldId = 0; // the password field, once drawn
    bool m_openRequest = false;
    bool m_focusRequest = false;
};

} // namespace Qvl::Ui
