#pragma once

#include "core/Logging.h"

namespace Prx::Logging
{

// The library's own categories, constructed in this order before main.
extern CLogCategory LogPrx;
extern CLogCategory LogMemory;
extern CLogCategory LogThreading;
extern CLogCategory LogIO;
extern CLogCategory LogCommand;

} // namespace Prx::Logging
