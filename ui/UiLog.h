#pragma once

#include "core/Logging.h"

#include <string>

namespace Qvl::Ui
{

// The window's log category, "Ui"; every message goes to all outputs.
void LogUi(Prx::Logging::ELogLevel level, std::string text);

} // namespace Qvl::Ui
