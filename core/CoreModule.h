#pragma once

#include "core/Module.h"

#include <cstdint>

namespace Prx::Core
{

// The core library's own module "Core": brings the library's services up and down and does their per-frame
// work in FrameStart.
class CModule final : public IModule
{
public:
    constexpr CModule() = default;

    // Set by the runtime before start-up; -1 means one worker per processor.
    void SetWorkerCount(std::int64_t workerCount) { m_workerCount = workerCount; }
    std::int64_t GetWorkerCount() const { return m_workerCount; }

    const IModuleId& GetId() const override;
    bool Initialize() override;
    void Terminate() override;
    void Update(EPhase phase, float dt) override;

private:
    std::int64_t m_workerCount = -1;
};

// The one core module; it exists before any static initialiser runs and is never destroyed.
extern constinit CModule Module;

bool InitializeCore(std::int64_t workerCount);
void TerminateCore();
void UpdateCore();

} // namespace Prx::Core
