/*
 * Connects the core module to the core services. Start-up brings up memory and then threading, and
 * tear-down stops them in reverse order after disposing of leftover command groups. Each update
 * flushes the log and resets the frame allocator.
 */
#include "core/CoreModule.h"

#include "core/Command.h"
#include "core/Logging.h"
#include "core/Memory.h"
#include "core/MemoryAllocators.h"
#include "core/Threading.h"

namespace Prx::Core
{
namespace
{

constinit const CModuleId CoreId{"Core", SModuleVersion{1, 0, 0}, ModuleContract};

} // namespace

constinit CModule Module;

const IModuleId& CModule::GetId() const
{
    return CoreId;
}

bool CModule::Initialize()
{
    return InitializeCore(m_workerCount);
}

void CModule::Terminate()
{
    TerminateCore();
}

void CModule::Update(EPhase /*phase*/, float /*dt*/)
{
    UpdateCore();
}

bool InitializeCore(std::int64_t workerCount)
{
    // Threading starts only once memory is up; if either fails, the full tear-down runs.
    if (Memory::Initialize() && Threading::Initialize(workerCount))
        return true;
    // Each undo step does nothing for a service that never started.
    TerminateCore();
    return false;
}

void TerminateCore()
{
    // Leftover groups go first, while Memory still runs to record their frees.
    Command::CRegistry::Instance().CheckOutlived();
    Threading::Terminate();
    Memory::Terminate();
}

void UpdateCore()
{
    Logging::CLogger::Instance().FlushAll();
    Memory::FrameAllocator.Reset();
}

} // namespace Prx::Core
