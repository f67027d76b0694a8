#pragma once

#include "ui/AppInfo.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace Qvl::Ui
{

// Opens a URL with the desktop's handler (a folder in the file manager); false, with SDL's error set, when it
// cannot.
using FOpenUrl = std::function<bool(const char* url)>;

// The About window with its About, System and Licences tabs.
class CAboutWindow
{
public:
    // The logs folder is opened through openUrl; tests give a stand-in that opens nothing.
    explicit CAboutWindow(FOpenUrl openUrl = &SDL_OpenURL) : m_openUrl(std::move(openUrl)) {}

    void Initialize(SDL_Window* window, const SAppInfo& info);
    // Builds the system text and asks the window to open.
    void BuildSystemText();
    void Draw();

    const std::string& SystemText() const { return m_systemText; }

private:
    void DrawAbout();
    void DrawSystem();
    void DrawLicences(ImVec2 pageSize);

    FOpenUrl m_openUrl;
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
