#include "core/LogCategories.h"

namespace Prx::Logging
{

// One unit, so that their construction order is fixed.
CLogCategory LogPrx("Prx");
CLogCategory LogMemory("Memory");
CLogCategory LogThreading("Threading");
CLogCategory LogIO("IO");
CLogCategory LogCommand("Command");

} // namespace Prx::Logging
