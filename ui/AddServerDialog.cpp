/*
 * A modal prompt for a server address. Open clears the field and the error and requests the popup.
 * Draw, called each frame, opens the popup, reads the address and hands it to the browser model on
 * Enter or Add. A rejected address keeps the dialog open, shows an error and returns focus to the
 * field. An accepted address closes the dialog and is returned only in that frame.
 */
#include "ui/AddServerDialog.h"

#include "ui/Modal.h"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace Qvl::Ui
{

namespace
{

constexpr const char* PopupName = "Add server###add-server";
constexpr float FieldEm = 18.0f;

} // namespace

void CAddServerDialog::Open()
{
    m_address.clear();
    m_error.clear();
    m_openRequest = true;
}

std::optional<Query::SServerAddress> CAddServerDialog::Draw(Browser::CBrowser& browser)
{
    if (m_openRequest)
    {
        ImGui::OpenPopup(PopupName);
        m_openRequest = false;
    }
    // The dialog is centred only when it appears, so it can be moved afterwards.
    CentreNextWindow(ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(PopupName, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return std::nullopt;

    ImGui::TextUnformatted("Kept as a favourite of the selected game.");
    // Focus goes to the field when the dialog opens, and again after a rejected address.
    if (ImGui::IsWindowAppearing() || m_focusRequest)
    {
        ImGui::SetKeyboardFocusHere();
        m_focusRequest = false;
    }
    ImGui::SetNextItemWidth(FieldEm * ImGui::GetFontSize());
    const bool entered =
        ImGui::InputTextWithHint("##address", "a.b.c.d:port", &m_address,
                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    if (!m_error.empty())
        TextColoured(PaletteColour(EPaletteColour::Error), m_error);

    ImGui::BeginDisabled(m_address.empty());
    const bool addPressed = ImGui::Button("Add");
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool cancelPressed = ImGui::Button("Cancel");
    bool close = cancelPressed || EscapePressed();

    std::optional<Query::SServerAddress> added;
    // Enter on an empty field is ignored, just as the disabled Add button is.
    if ((entered || addPressed) && !m_address.empty())
    {
        // The model trims the blanks around the text and makes the address a favourite.
        added = browser.AddServer(m_address);
        if (added)
        {
            close = true;
        }
        else
        {
            m_error = "Not an address: use a.b.c.d:port";
            m_focusRequest = true;
        }
    }
    if (close)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return added;
}

} // namespace Qvl::Ui
