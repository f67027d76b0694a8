#pragma once

#include "browser/BrowserModel.h"
#include "launch/Plans.h"
#include "query/ServerAddress.h"
#include "ui/FrameActions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Qvl::Ui
{

// The join flow shared by the servers table and the details pane.

// The current game's detected launchers plus its installs whose plan is usable.
std::size_t CountWaysToStart(const Browser::CBrowser& browser);
void OpenJoinWith();
void DrawJoinWithPopup(const Browser::CBrowser& browser, std::uint64_t key, SFrameActions& actions);
void DrawJoinWithEntries(const Browser::CBrowser& browser, std::uint64_t key, SFrameActions& actions);
void DrawLauncherEntry(std::string_view id, std::string_view name, std::string_view location,
                       std::optional<Launch::ELaunchError> error, std::uint64_t key, SFrameActions& actions);
// The tooltip of the last drawn Join button or menu item (also when it is disabled).
void DrawJoinTooltip(const Browser::CBrowser& browser);
// The status line's text after a join.
std::string JoinStatusText(std::string_view gameName, const Query::SServerAddress& address,
                           const Launch::SLaunchPlan& plan, const Launch::CLaunchResult& result);

} // namespace Qvl::Ui
