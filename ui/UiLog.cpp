/*
 * Forwards the window's messages to the core log under one category object made once for the whole
 * program.
 */
#include "ui/UiLog.h"

#include <utility>

namespace Qvl::Ui
{

namespace
{

Prx::Logging::CLogCategory LogCategory("Ui");

} // namespace

void LogUi(Prx::Logging::ELogLevel level, std::string text)
{
    Prx::Logging::Log(LogCategory, level, Prx::Logging::ELogOutput::All, std::move(text));
}

} // namespace Qvl::Ui
