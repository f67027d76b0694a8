#pragma once

#include "core/DependencyResolver.h"
#include "core/Module.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Prx
{

// What the runtime starts with; read only during CRuntime::Initialize.
struct SRunContext
{
    std::span<IModule* const> modules;
    std::span<const SUpdateRegistration> updates;
    std::span<IModule* const> noTick; // modules declared never to be updated
    std::string_view logDirectory;    // empty: no log file
    std::string_view configDirectory; // empty: no "logging.cfg"
    std::int64_t workerCount = 0;
};

class IRuntime : public SNoCopyNoMove
{
public:
    virtual bool Initialize(const SRunContext& context) = 0;
    virtual void Terminate() = 0;
    virtual void Tick(float dt) = 0;
    virtual void RequestQuit() = 0;
    virtual bool IsRunning() const = 0;

protected:
    constexpr IRuntime() = default;
    ~IRuntime() = default;
};

// Starts logging and the modules, updates them phase by phase each frame and takes them down in reverse.
// Used from the main thread only.
class CRuntime final : public IRuntime
{
public:
    // The program's one runtime.
    static CRuntime& Instance();

    constexpr CRuntime() = default;
    ~CRuntime() = default;

    bool Initialize(const SRunContext& context) override;
    void Terminate() override;
    void Tick(float dt) override;
    void RequestQuit() override;
    bool IsRunning() const override;

    static void AddUnique(std::vector<IModule*>& list, IModule* module);
    static void RemoveFirst(std::vector<IModule*>& list, IModule* module);

private:
    void ScheduleUpdate(const SUpdateRegistration& entry);
    void CheckTicking() const;
    void LogFrameSchedule() const;
    void LogModuleVersions() const;
    bool InitializeModules();
    void NotifyDependencyInitialized(IModule& module);
    void TerminateModules();
    static void TerminateModule(IModule& module);
    bool IsRegistered(const IModule* module) const;

    std::vector<IModule*> m_registered;
    std::vector<IModule*> m_initializedModules;
    CDependencyResolver m_resolver;
    std::array<std::vector<IModule*>, PhaseCount> m_phaseLists{};
    std::vector<IModule*> m_noTickList;
    bool m_running = true;
    bool m_initialized = false;
};

} // namespace Prx
