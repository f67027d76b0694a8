#include "ui/PasswordDialog.h"

#include "core/Wipe.h"
#include "launch/Plans.h"
#include "query/Catalogue.h"
#include "query/ServerAddress.h"
#include "ui/JoinFlow.h"
#include "ui/Modal.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

// The edit state's full type, so that its undo record (which keeps deleted characters) can be wiped too.
namespace ImStb
{
#include <imstb_textedit.h>
}

namespace Qvl::Ui
{

namespace
{

constexpr const char* PopupName = "Server password###password";
constexpr float WidthEm = 20.0f;
// The games take at most 63 characters; with room for many more, typing never moves the password to a new
// buffer, which would leave a copy behind in the old one.
constexpr std::size_t PasswordRoom = 255;

using Prx::Memory::WipeBytes;
using Prx::Memory::WipeText;

void WipeText(ImVector<char>& text)
{
    WipeBytes(text.Data, static_cast<std::size_t>(text.Capacity));
    text.resize(0);
}

// Grows the string for Dear ImGui like imgui_stdlib does, but wipes the buffer it leaves.
int GrowWithoutCopies(ImGuiInputTextCallbackData* data)
{
    if (data->EventFlag != ImGuiInputTextFlags_CallbackResize)
        return 0;
    std::string& text = *static_cast<std::string*>(data->UserData);
    const auto length = static_cast<std::size_t>(data->BufTextLen);
    if (length > text.capacity())
    {
        std::string grown;
        grown.reserve(std::max(2 * text.capacity(), length));
        WipeText(text);
        text.swap(grown);
    }
    text.resize(length);
    data->Buf = text.data();
    return 0;
}

// Dear ImGui keeps its own copies of a field's text: the edit buffer, the text to go back to on Escape, the
// undo record and the text of the field deactivated last.
void WipeFieldCopies(ImGuiID fieldId)
{
    if (fieldId == 0 || GImGui == nullptr)
        return;
    ImGuiContext& context = *GImGui;
    if (context.ActiveId == fieldId)
        ImGui::ClearActiveID();
    ImGuiInputTextState& state = context.InputTextState;
    if (state.ID == fieldId)
    {
        WipeText(state.TextA);
        WipeText(state.TextToRevertTo);
        WipeText(state.CallbackTextBackup);
        state.TextLen = 0;
        // Zero, as Dear ImGui makes a new state; the id no longer matches, so the next edit starts afresh.
        std::memset(static_cast<void*>(state.Stb), 0, sizeof(*state.Stb));
        state.ID = 0;
    }
    ImGuiInputTextDeactivatedState& deactivated = context.InputTextDeactivatedState;
    if (deactivated.ID == fieldId)
    {
        WipeText(deactivated.TextA);
        deactivated.ID = 0;
    }
}

} // namespace

CPasswordDialog::~CPasswordDialog()
{
    ForgetPassword(m_fieldId);
}

void CPasswordDialog::Open(std::uint64_t key, std::string prompt, std::string launcherId)
{
    m_key = key;
    m_prompt = std::move(prompt);
    m_launcherId = std::move(launcherId);
    WipeText(m_password);
    m_password.reserve(PasswordRoom);
    m_error.clear();
    m_openRequest = true;
}

void CPasswordDialog::ForgetPassword(ImGuiID fieldId)
{
    WipeText(m_password);
    WipeFieldCopies(fieldId);
}

void CPasswordDialog::Draw(Browser::CBrowser& browser, std::string& statusMessage)
{
    if (m_openRequest)
    {
        ImGui::OpenPopup(PopupName);
        m_openRequest = false;
    }
    CentreNextWindow(ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(PopupName, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;

    const float width = WidthEm * ImGui::GetFontSize();
    WrappedTextColoured(PaletteColour(EPaletteColour::Text), m_prompt, width);
    if (ImGui::IsWindowAppearing() || m_focusRequest)
    {
        ImGui::SetKeyboardFocusHere();
        m_focusRequest = false;
    }
    ImGui::SetNextItemWidth(width);
    const bool entered =
        ImGui::InputText("##password", m_password.data(), m_password.capacity() + 1,
                         ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue |
                             ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackResize,
                         &GrowWithoutCopies, &m_password);
    m_fieldId = ImGui::GetItemID();
    if (!m_error.empty())
        WrappedTextColoured(PaletteColour(EPaletteColour::Error), m_error, width);

    ImGui::BeginDisabled(m_password.empty());
    const bool joinPressed = ImGui::Button("Join");
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool cancelPressed = ImGui::Button("Cancel");
    const bool submit = entered || joinPressed;
    bool close = cancelPressed || EscapePressed();

    if (submit && !m_password.empty())
    {
        const Query::SServerAddress address = Query::AddressOfKey(m_key);
        const Launch::CLaunchResult result = browser.Join(address, m_password, m_launcherId);
        if (!result && result.Error() == Launch::ELaunchError::PasswordRejected)
        {
            m_error = std::string(Launch::LaunchErrorText(result.Error()));
            m_focusRequest = true;
        }
        else
        {
            const Query::EGame game = browser.CurrentGame();
            statusMessage = JoinStatusText(Query::GetGame(game).displayName, address,
                                           browser.PlanFor(game, m_launcherId), result);
            close = true;
        }
    }
    if (close)
    {
        ForgetPassword(m_fieldId);
        m_error.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

} // namespace Qvl::Ui
