#pragma once

#include "settings/SettingsRecord.h"

#include <string>

namespace Qvl::Config
{

// The complete text of the settings file: tab-indented JSON in a fixed member order, ending with a line feed.
std::string SerializeSettings(const SSettings& settings);

} // namespace Qvl::Config
