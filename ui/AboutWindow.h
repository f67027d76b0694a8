#pragma once

#include "ui/AppInfo.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstddef>
#include <string>

namespace Qvl::Ui
{

// The About window with its About, System and Licences tabs.
class CAboutWindow
{
public:
    void Initialize(SDL_Window* window, const SAppInfo& info);
    // Builds the system text and asks the window to open.
    void BuildSystemText();
    void Draw();

    const std::string& SystemText() const { return m_systemText; }

private:
    void DrawAbout();
    void DrawSystem();
    void DrawLicences(ImVec2 pageSize);

    SDL_Window* m_window = nullptr;
    SAppInfo m_info;
    std::string m_systemText;
    std::string m_label; // the result of the last System action
    std::size_t m_selectedComponent = 0;
    std::string m_shownLicence; // the selected component's text, reflowed for the pane
    std::size_t m_shownComponent = static_cast<std::size_t>(-1);
    bool m_labelIsError = false;
    bool m_openRequest = false;
};

} // namespace Qvl::Ui
