#pragma once

#include "query/Catalogue.h"
#include "settings/SettingsRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Qvl::Ui
{

enum class EServerAction : std::uint8_t
{
    None = 0,
    Join = 1,
    Refresh = 2,
    ToggleFavourite = 3,
    CopyAddress = 4,
};

// One action on one server of the current game's list.
struct SServerAction
{
    EServerAction kind = EServerAction::None;
    std::uint64_t key = 0;  // ServerKey
    std::string launcherId; // empty: the game's default way to start
};

// The user's requests of one frame. The panes only set fields (a later request replaces an earlier one);
// CMainWindow::ApplyActions hands them to the model in one fixed order after every pane is drawn, so no
// pane ever sees the model change under it.
struct SFrameActions
{
    std::optional<Query::EGame> selectGame;
    std::optional<Query::EGame> hideGame;
    std::optional<Query::EGame> showGame;
    std::optional<Query::EGame> openGameSettings;
    std::optional<Config::SServerFilter> filter;
    std::optional<Config::SSortOrder> sort;
    std::optional<std::uint32_t> autoRefreshSeconds;
    SServerAction serverAction;
    bool refresh = false;
    bool addServer = false;
    bool about = false;
    bool quit = false;
};

} // namespace Qvl::Ui
