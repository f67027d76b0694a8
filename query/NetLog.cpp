/*
 * Defines the query engine's log category that LogNetLine writes through.
 */
#include "query/NetLog.h"

namespace Qvl::Net
{

Prx::Logging::CLogCategory LogNet("Net");

} // namespace Qvl::Net
