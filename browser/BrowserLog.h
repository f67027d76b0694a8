#pragma once

#include "core/Logging.h"

#include <string>

namespace Qvl::Browser
{

// The browser area's log category, "Browser"; every message goes to all outputs.
void LogBrowser(Prx::Logging::ELogLevel level, std::string text);

} // namespace Qvl::Browser
