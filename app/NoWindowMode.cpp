#include "app/AppLog.h"
#include "app/Quorvel.h"

namespace Qvl
{

// A build without SDL3 and Dear ImGui (QUORVEL_BUILD_UI=OFF) still has --list.
bool CQuorvel::RunGui()
{
    Prx::Logging::Log(LogQuorvel, Prx::Logging::ELogLevel::Error, Prx::Logging::ELogOutput::All,
                      "This build of Quorvel has no window; use --list <game> to print a game's servers");
    return false;
}

} // namespace Qvl
