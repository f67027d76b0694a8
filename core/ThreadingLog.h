#pragma once

#include "core/LogCategories.h"

namespace Prx::Threading
{

// The library's "Threading" category, shared by the event loop, the pool and the service.
using Logging::LogThreading;

} // namespace Prx::Threading
