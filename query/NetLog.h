#pragma once

#include "core/Logging.h"

#include <string>
#include <system_error>

namespace Qvl::Net
{

// The query engine's log category, "Net".
extern Prx::Logging::CLogCategory LogNet;

// The system's text for an errno value (strerror's words, without its shared buffer).
inline std::string ErrnoText(int error)
{
    return std::system_category().message(error);
}

inline void LogNetLine(Prx::Logging::ELogLevel level, std::string text)
{
    Prx::Logging::Log(LogNet, level, Prx::Logging::ELogOutput::All, std::move(text));
}

} // namespace Qvl::Net
