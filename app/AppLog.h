#pragma once

#include "core/Logging.h"

namespace Qvl
{

// The category of main and CQuorvel.
extern Prx::Logging::CLogCategory LogQuorvel;

} // namespace Qvl
