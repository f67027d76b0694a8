#include "ui/AboutWindow.h"

#include <fmt/format.h>

#include <string_view>

namespace Qvl::Ui
{

namespace
{

std::string_view OrNone(const char* text)
{
    return text != nullptr && *text != '\0' ? std::string_view(text) : std::string_view("none");
}

std::string_view OrNone(std::string_view text)
{
    return text.empty() ? std::string_view("none") : text;
}

} // namespace

void CAboutWindow::Initialize(SDL_Window* window, const SAppInfo& info)
{
    m_window = window;
    m_info = info;
}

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
    m_label.clear();
    m_openRequest = true;
}

void CAboutWindow::Draw()
{
}

void CAboutWindow::DrawAbout()
{
}

void CAboutWindow::DrawSystem()
{
}

void CAboutWindow::DrawLicences(ImVec2)
{
}

} // namespace Qvl::Ui
