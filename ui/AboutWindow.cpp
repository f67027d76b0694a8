/*
 * Draws the modal About window with its About, System and Licences tabs. Initialize stores the SDL
 * window and the app info. BuildSystemText captures version and display details as text and
 * requests the popup, which Draw, called each frame, opens on its next call. The System tab copies
 * that text or opens the logs folder through the injected opener and shows the outcome as a label.
 * The Licences tab keeps a selected component and reflows its text only when the selection
 * changes.
 */
#include "ui/AboutWindow.h"

#include "core/FileUri.h"
#include "query/Catalogue.h"
#include "ui/Licences.h"
#include "ui/Modal.h"
#include "ui/TextBuffer.h"
#include "ui/UiLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace Qvl::Ui
{

namespace
{

using Prx::Logging::ELogLevel;

// The part after "###" is the popup's ID, so OpenPopup and BeginPopupModal name the same popup
// whatever the visible title is.
constexpr const char* PopupName = "About Quorvel###about";
// Page sizes are in font units, so the window grows with the UI scale.
constexpr float PageWidthEm = 35.0f;
constexpr float PageLines = 11.0f;
constexpr float ComponentListEm = 11.0f;
constexpr float TitleScale = 1.5f;

// Both null and empty strings show as "none".
std::string_view OrNone(const char* text)
{
    return text != nullptr && *text != '\0' ? std::string_view(text) : std::string_view("none");
}

std::string_view OrNone(std::string_view text)
{
    return text.empty() ? std::string_view("none") : text;
}

// What the program does, with the games named as the catalogue names them.
std::string MakeDescription()
{
    std::string games;
    const auto definitions = Query::GetGames();
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        // Names are joined with ", ", and with " and " before the last. Three games give "A, B and
        // C", one gives just its name, and none gives an empty list.
        if (i > 0)
            games += i + 1 == definitions.size() ? " and " : ", ";
        games += definitions[i].displayName;
    }
    return fmt::format("Finds the public servers of {}, shows who plays where, and starts the game on the "
                       "server you choose.",
                       games);
}

// EndChild is called whether or not BeginChild returned true, as Dear ImGui requires.
template <typename Draw>
void DrawPage(ImVec2 size, ImGuiWindowFlags flags, const Draw& draw)
{
    if (ImGui::BeginChild("##page", size, ImGuiChildFlags_None, flags))
        draw();
    ImGui::EndChild();
}

} // namespace

void CAboutWindow::Initialize(SDL_Window* window, const SAppInfo& info)
{
    m_window = window;
    m_info = info;
}

// SDL_GetVersion packs the version as major * 1000000 + minor * 1000 + micro, so 3002010 splits
// into 3.2.10. A missing window or renderer shows as "none".
void CAboutWindow::BuildSystemText()
{
    const int version = SDL_GetVersion();
    SDL_Renderer* renderer = m_window != nullptr ? SDL_GetRenderer(m_window) : nullptr;
    m_systemText = fmt::format(
        "Quorvel {}\nSDL {}.{}.{} · video {} · renderer {} · UI scale {:.2f}\nDear ImGui {}\n"
        "Config {}\nLogs {}",
        m_info.version, version / 1000000, version / 1000 % 1000, version % 1000,
        OrNone(SDL_GetCurrentVideoDriver()),
        OrNone(renderer != nullptr ? SDL_GetRendererName(renderer) : nullptr), ImGui::GetStyle().FontScaleDpi,
        ImGui::GetVersion(), OrNone(m_info.configDirectory), OrNone(m_info.logDirectory));
    // Clearing the label drops a "Copied" or error message left from an earlier opening.
    m_label.clear();
    m_openRequest = true;
}

void CAboutWindow::Draw()
{
    const ImVec2 pageSize(PageWidthEm * ImGui::GetFontSize(),
                          PageLines * ImGui::GetTextLineHeightWithSpacing());
    // The request is consumed on the first Draw after BuildSystemText, so the popup opens once per
    // request.
    if (m_openRequest)
    {
        ImGui::OpenPopup(PopupName);
        m_openRequest = false;
    }
    // The window is centred every frame, and with NoMove it stays in the middle when the main
    // window is resized.
    CentreNextWindow(ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(PopupName, nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
        return;

    // A transparent child background lets the pages blend into the popup.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    if (ImGui::BeginTabBar("##tabs"))
    {
        if (ImGui::BeginTabItem("About"))
        {
            DrawPage(pageSize, ImGuiWindowFlags_NoScrollbar, [this] { DrawAbout(); });
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("System"))
        {
            DrawPage(pageSize, ImGuiWindowFlags_None, [this] { DrawSystem(); });
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Licences"))
        {
            DrawLicences(pageSize);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::PopStyleColor();

    // Escape closes the popup just as the Close button does.
    if (ImGui::Button("Close") || EscapePressed())
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void CAboutWindow::DrawAbout()
{
    // Built once, on the first draw of the About tab, and shared by every instance, so the
    // catalogue's games must be known by then.
    static const std::string Description = MakeDescription();
    char title[64];
    // A null font keeps the current font, drawn at TitleScale times the base size.
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * TitleScale);
    ImGui::TextUnformatted(FormatInto(title, "Quorvel {}", m_info.version).data());
    ImGui::PopFont();
    ImGui::Spacing();
    WrappedTextColoured(PaletteColour(EPaletteColour::Text), Description);
    ImGui::Spacing();
    TextColoured(PaletteColour(EPaletteColour::Muted), "Server countries:");
    ImGui::SameLine();
    ImGui::TextLinkOpenURL("IP Geolocation by DB-IP", "https://db-ip.com");
    TextColoured(
        PaletteColour(EPaletteColour::Muted),
        "Quorvel is free software under the MIT License; the Licences tab names what it is built with.");
}

void CAboutWindow::DrawSystem()
{
    WrappedTextColoured(PaletteColour(EPaletteColour::Text), m_systemText);
    ImGui::Spacing();

    if (ImGui::Button("Copy"))
    {
        // SDL_SetClipboardText returns false on failure and leaves the reason in SDL_GetError for
        // the log line.
        m_labelIsError = !SDL_SetClipboardText(m_systemText.c_str());
        if (m_labelIsError)
        {
            m_label = "Cannot copy to the clipboard";
            LogUi(ELogLevel::Warning,
                  fmt::format("Cannot copy the system info to the clipboard: {}", SDL_GetError()));
        }
        else
        {
            m_label = "Copied";
        }
    }
    ImGui::SameLine();
    // Without a log directory the button is disabled, so it cannot be pressed.
    ImGui::BeginDisabled(m_info.logDirectory.empty());
    if (ImGui::Button("Open logs folder"))
    {
        const std::string uri = Prx::IO::ToFileUri(m_info.logDirectory);
        // Success clears the label, since the opened folder is feedback in itself.
        m_labelIsError = !m_openUrl(uri.c_str());
        if (m_labelIsError)
        {
            m_label = "Cannot open the logs folder";
            LogUi(ELogLevel::Warning,
                  fmt::format("Cannot open the logs folder '{}': {}", m_info.logDirectory, SDL_GetError()));
        }
        else
        {
            m_label.clear();
        }
    }
    ImGui::EndDisabled();
    if (!m_label.empty())
    {
        ImGui::SameLine();
        TextColoured(PaletteColour(m_labelIsError ? EPaletteColour::Error : EPaletteColour::Muted), m_label);
    }
}

void CAboutWindow::DrawLicences(ImVec2 pageSize)
{
    const float listWidth = ComponentListEm * ImGui::GetFontSize();
    const auto licences = ComponentLicences();
    if (ImGui::BeginChild("##components", ImVec2(listWidth, pageSize.y),
                          ImGuiChildFlags_AlwaysUseWindowPadding))
    {
        for (std::size_t row = 0; row < licences.size(); ++row)
        {
            ImGui::PushID(static_cast<int>(row));
            if (SelectableText(licences[row].name, row == m_selectedComponent))
                m_selectedComponent = row;
            ImGui::PopID();
        }
    }
    ImGui::EndChild();

    ImGui::SameLine();
    // Clamping keeps the index in range when the list is shorter than the stored selection.
    const std::size_t selected = std::min(m_selectedComponent, licences.size() - 1);
    // m_shownComponent starts at the largest size_t, so the first draw always reflows.
    if (selected != m_shownComponent)
    {
        // Another component's text, reflowed once, starts at its top.
        m_shownLicence = ReflowForDisplay(licences[selected].text);
        m_shownComponent = selected;
        ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
    }
    // The list's width and the SameLine item spacing are taken off the page width, so both panes
    // fit within it.
    const float width = pageSize.x - listWidth - ImGui::GetStyle().ItemSpacing.x;
    if (ImGui::BeginChild("##licence", ImVec2(width, pageSize.y), ImGuiChildFlags_Borders))
    {
        TextColoured(PaletteColour(EPaletteColour::Muted), licences[selected].licence);
        ImGui::Spacing();
        WrappedTextColoured(PaletteColour(EPaletteColour::Text), m_shownLicence);
    }
    ImGui::EndChild();
}

} // namespace Qvl::Ui
