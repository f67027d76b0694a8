#pragma once

#include "core/Logging.h"

#include <string>

// The launch area's one log category, "Launch", shared by its units.
namespace Qvl::Launch
{

void LogLaunch(Prx::Logging::ELogLevel level, std::string text);

// The system's text for an error number.
std::string SystemErrorText(int errorNumber);

} // namespace Qvl::Launch
