/*
 * Sends launch messages, at the given level and to all outputs, under one "Launch" category, and
 * turns errno values into text.
 */
#include "launch/LaunchLog.h"

#include <system_error>

namespace Qvl::Launch
{

namespace
{

Prx::Logging::CLogCategory LogCategory("Launch");

} // namespace

void LogLaunch(Prx::Logging::ELogLevel level, std::string text)
{
    Prx::Logging::Log(LogCategory, level, Prx::Logging::ELogOutput::All, std::move(text));
}

std::string SystemErrorText(int errorNumber)
{
    // Uses the generic category's message for the error number.
    return std::generic_category().message(errorNumber);
}

} // namespace Qvl::Launch
