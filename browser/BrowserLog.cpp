/*
 * Sends each browser message to the "Browser" log category at all outputs, moving the text into
 * the logger.
 */
#include "browser/BrowserLog.h"

#include <utility>

namespace Qvl::Browser
{

namespace
{

Prx::Logging::CLogCategory LogCategory("Browser");

} // namespace

void LogBrowser(Prx::Logging::ELogLevel level, std::string text)
{
    Prx::Logging::Log(LogCategory, level, Prx::Logging::ELogOutput::All, std::move(text));
}

} // namespace Qvl::Browser
