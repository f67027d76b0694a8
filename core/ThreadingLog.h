#pragma once

#include "core/Logging.h"

namespace Prx::Threading
{

// The library's "Threading" category, shared by the event loop, the pool and the service.
extern Logging::CLogCategory LogThreading;

} // namespace Prx::Threading
