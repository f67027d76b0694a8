#pragma once

#include "browser/BrowserModel.h"
#include "query/Catalogue.h"
#include "settings/SettingsRecord.h"
#include "ui/FileDialog.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Ui
{

// What a native dialog's chosen path is for.
enum class EPathDialogMode : std::uint8_t
{
    NewFolder = 0,    // add a folder install
    ChangeFolder = 1, // replace an install's folder
    Program = 2,      // pick the program of a command install
};

// The edit texts of one install's row.
struct SInstallRow
{
    std::uint32_t id = 0;
    std::string name;
    std::string command; // empty for a folder install
};

// How the popup starts the native dialogs; tests put stand-ins here that only mark the slot pending.
struct SPathDialogStarters
{
    void (*file)(SDL_Window* parent) = &StartFileDialog;
    void (*folder)(SDL_Window* parent, const char* defaultLocation) = &StartFolderDialog;
};

// One game's launch settings: the launchers found on the machine and the game's own installs. A native
// dialog's answer goes to the game and install that asked for it, also once the popup shows another game
// or is closed.
class CGameSettingsPopup
{
public:
    void SetWindow(SDL_Window* window) { m_window = window; }
    void SetDialogStarters(const SPathDialogStarters& starters) { m_starters = starters; }
    void Open(Query::EGame game);
    void Draw(Browser::CBrowser& browser, std::string& statusMessage);

    std::span<const SInstallRow> Rows() const { return m_rows; }

private:
    void PollDialog(Browser::CBrowser& browser, std::string& statusMessage);
    void SyncInstallRows(const Browser::CBrowser& browser);
    void DrawFound(const Browser::CBrowser& browser);
    void DrawInstalls(Browser::CBrowser& browser);
    std::optional<std::uint32_t> DrawInstallRow(Browser::CBrowser& browser, std::size_t index);
    void ApplyChosenPath(Browser::CBrowser& browser, std::string_view path, std::string& statusMessage);
    void StartDialog(EPathDialogMode mode, std::uint32_t installId, const std::string& defaultFolder);

    SDL_Window* m_window = nullptr;
    SPathDialogStarters m_starters;
    std::vector<SInstallRow> m_rows;
    Query::EGame m_game = Query::EGame::Kingpin;
    Query::EGame m_dialogGame = Query::EGame::Kingpin;
    std::uint32_t m_dialogInstallId = 0;
    EPathDialogMode m_dialogMode = EPathDialogMode::NewFolder;
    bool m_openRequest = false;
};

} // namespace Qvl::Ui
