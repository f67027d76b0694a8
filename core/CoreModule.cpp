#include "core/CoreModule.h"

#include "core/Command.h"
#include "core/Logging.h"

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

bool InitializeCore(std::int64_t /*workerCount*/)
{
    // TODO(lead): bring up Prx::Memory::Initialize, then Prx::Threading::Initialize(workerCount); on failure
    // undo with CRegistry::CheckOutlived, Threading::Terminate and Memory::Terminate and return false.
    return true;
}

void TerminateCore()
{
    Command::CRegistry::Instance().CheckOutlived();
    // TODO(lead): then Prx::Threading::Terminate and Prx::Memory::Terminate, in this order.
}

void UpdateCore()
{
    Logging::CLogger::Instance().FlushAll();
    // TODO(lead): then reset Prx::Memory::FrameAllocator.
}

} // namespace Prx::Core
