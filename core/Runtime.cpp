/*
 * Drives the program's one runtime object. Initialize starts logging, records modules, phase
 * schedules and no-tick declarations, reports on them, then initializes modules in the resolver's
 * order. Tick runs each phase's list in phase order, but only after a successful initialization.
 * Terminate stops ticking, takes recorded modules down from the last one initialized back, then
 * stops logging.
 */
#include "core/Runtime.h"

#include "core/CoreModule.h"
#include "core/LogCategories.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace Prx
{
namespace
{

using Logging::ELogLevel;
using Logging::ELogOutput;

// Upper bound on the step handed to Update; a 0.25 s hitch reaches modules as 0.1 s.
constexpr float MaxTickSeconds = 0.1f;

void LogInfo(std::string text)
{
    Logging::Log(Logging::LogPrx, ELogLevel::Info, ELogOutput::All, std::move(text));
}

void LogError(std::string text)
{
    Logging::Log(Logging::LogPrx, ELogLevel::Error, ELogOutput::All, std::move(text));
}

// Durations in messages: the system clock, cut to whole microseconds, shown in milliseconds.
class CStopwatch
{
public:
    CStopwatch() : m_start(std::chrono::system_clock::now()) {}

    double ElapsedMs() const
    {
        const auto elapsed = std::chrono::system_clock::now() - m_start;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
        // Truncating to whole microseconds leaves at most three decimals: 1,234,567 ns becomes
        // 1234 µs and is reported as 1.234 ms.
        return static_cast<double>(micros) / 1000.0;
    }

private:
    std::chrono::system_clock::time_point m_start;
};

// Matches by the identity's address, not its name, so two identity objects sharing a name count as
// different modules.
bool NamesModule(const IModule& module, const IModuleId& id)
{
    const auto dependencies = module.GetDependencies();
    return std::any_of(dependencies.begin(), dependencies.end(),
                       [&id](const SModuleDependency& dependency) { return dependency.id == &id; });
}

bool Contains(const std::vector<IModule*>& list, const IModule* module)
{
    return std::find(list.begin(), list.end(), module) != list.end();
}

// Being constinit, the runtime is constant-initialised, so Instance can be called from other
// static initialisers without depending on initialisation order.
constinit CRuntime g_runtime;

} // namespace

CRuntime& CRuntime::Instance()
{
    return g_runtime;
}

void CRuntime::AddUnique(std::vector<IModule*>& list, IModule* module)
{
    if (!Contains(list, module))
        list.push_back(module);
}

void CRuntime::RemoveFirst(std::vector<IModule*>& list, IModule* module)
{
    if (const auto it = std::find(list.begin(), list.end(), module); it != list.end())
        list.erase(it);
}

bool CRuntime::IsRegistered(const IModule* module) const
{
    return Contains(m_registered, module);
}

bool CRuntime::Initialize(const SRunContext& context)
{
    Logging::CLogger::Instance().Initialize("prx", context.logDirectory, Logging::ELogTimeMode::Elapsed,
                                            context.configDirectory);
    // Null entries are skipped and duplicates collapse, so m_registered holds each module once, in
    // first-seen order.
    for (IModule* module : context.modules)
        if (module != nullptr)
            AddUnique(m_registered, module);
    // Schedules are read after registration so ScheduleUpdate can turn away modules absent from
    // the module list.
    for (const SUpdateRegistration& entry : context.updates)
        ScheduleUpdate(entry);
    for (IModule* module : context.noTick)
        if (module != nullptr)
            m_noTickList.push_back(module);
    // These checks and logs run before any module initializes, so the schedule is reported even
    // when initialization later fails.
    CheckTicking();
    LogFrameSchedule();
    LogModuleVersions();
    Core::Module.SetWorkerCount(context.workerCount);

    m_initialized = InitializeModules();
    if (!m_initialized)
        LogError("Failed to initialize modules");
    return m_initialized;
}

void CRuntime::ScheduleUpdate(const SUpdateRegistration& entry)
{
    if (entry.module == nullptr)
        return;
    if (!IsRegistered(entry.module))
    {
        LogError(
            fmt::format("Module '{}' is scheduled in phase {} but was never registered - it will never tick",
                        entry.module->GetId().GetName(), PhaseName(entry.phase)));
        return;
    }
    const auto phase = static_cast<std::size_t>(entry.phase);
    // Guards against an EPhase cast from an out-of-range integer; phases 0 through 5 pass.
    if (phase >= PhaseCount)
    {
        LogError(
            fmt::format("Module '{}' is scheduled in phase {}, which does not exist - it will not tick there",
                        entry.module->GetId().GetName(), phase));
        return;
    }
    // There is no duplicate check: two registrations of one module in one phase make it update
    // twice in that phase each frame.
    m_phaseLists[phase].push_back(entry.module);
}

void CRuntime::CheckTicking() const
{
    for (const IModule* module : m_registered)
    {
        const bool scheduled = std::any_of(m_phaseLists.begin(), m_phaseLists.end(),
                                           [module](const auto& list) { return Contains(list, module); });
        // A module missing from every phase list and from the no-tick list only produces a logged
        // error; initialization still continues.
        if (!scheduled && !Contains(m_noTickList, module))
            LogError(
                fmt::format("Module '{}' is registered but never ticks - add a RegisterUpdate for it, or "
                            "DeclareNoTick if that is intended",
                            module->GetId().GetName()));
    }
}

void CRuntime::LogFrameSchedule() const
{
    std::string schedule;
    for (std::size_t phase = 0; phase < PhaseCount; ++phase)
    {
        // Each phase prints as its name with its modules in brackets, for example "Input[A B ] ".
        schedule.append(PhaseName(static_cast<EPhase>(phase))).append("[");
        for (const IModule* module : m_phaseLists[phase])
            schedule.append(module->GetId().GetName()).append(" ");
        schedule.append("] ");
    }
    LogInfo(fmt::format("Frame schedule: {}", schedule));
}

void CRuntime::LogModuleVersions() const
{
    std::string versions;
    for (const IModule* module : m_registered)
        versions +=
            fmt::format("{} {} ", module->GetId().GetName(), FormatVersion(module->GetId().GetVersion()));
    LogInfo(fmt::format("Module versions: {}", versions));
}

bool CRuntime::InitializeModules()
{
    // When Resolve fails no module has been initialized yet, so Terminate later finds
    // m_initializedModules empty.
    if (!m_resolver.Resolve(m_registered))
        return false;
    const CStopwatch total;
    // Each success is recorded before the next module starts, so m_initializedModules keeps the
    // initialization order that teardown walks in reverse.
    for (IModule* module : m_resolver.GetOrder())
    {
        const std::string_view name = module->GetId().GetName();
        LogInfo(fmt::format("Initializing {}...", name));
        const CStopwatch watch;
        if (!module->Initialize())
        {
            LogError(fmt::format("{} failed to initialize", name));
            // The failing module has Terminate called here and is never recorded, so teardown does
            // not reach it again; modules initialized before it stay recorded for Terminate.
            TerminateModule(*module);
            return false;
        }
        m_initializedModules.push_back(module);
        LogInfo(fmt::format("Initialized {} in {:.2f} ms", name, watch.ElapsedMs()));
        // Dependents are told only after the module is recorded as initialized.
        NotifyDependencyInitialized(*module);
    }
    LogInfo(fmt::format("All modules initialized in {:.2f} ms", total.ElapsedMs()));
    return true;
}

void CRuntime::NotifyDependencyInitialized(IModule& module)
{
    const IModuleId& id = module.GetId();
    // Every registered module that lists this identity is told, including modules that have not
    // initialized yet.
    for (IModule* candidate : m_registered)
        if (NamesModule(*candidate, id))
            candidate->OnDependencyInitialized(id);
}

void CRuntime::Tick(float dt)
{
    // Also false after a failed Initialize and after Terminate, so no Update reaches a module in
    // either state.
    if (!m_initialized)
        return;
    if (dt > MaxTickSeconds)
        dt = MaxTickSeconds;
    for (std::size_t phase = 0; phase < PhaseCount; ++phase)
        for (IModule* module : m_phaseLists[phase])
            module->Update(static_cast<EPhase>(phase), dt);
}

void CRuntime::RequestQuit()
{
    m_running = false;
}

bool CRuntime::IsRunning() const
{
    return m_running;
}

void CRuntime::Terminate()
{
    m_initialized = false;
    TerminateModules();
    Logging::CLogger::Instance().Terminate();
}

void CRuntime::TerminateModules()
{
    const CStopwatch total;
    // Captured before the loop empties the list, so the summary is logged only when something was
    // actually taken down.
    const bool anyInitialized = !m_initializedModules.empty();
    while (!m_initializedModules.empty())
    {
        IModule* module = m_initializedModules.back();
        const IModuleId& id = module->GetId();
        // Before the last recorded module terminates, each module recorded ahead of it that lists
        // it as a dependency is told.
        for (std::size_t i = 0; i + 1 < m_initializedModules.size(); ++i)
            if (NamesModule(*m_initializedModules[i], id))
                m_initializedModules[i]->OnDependencyTerminating(id);
        TerminateModule(*module);
        m_initializedModules.pop_back();
    }
    if (anyInitialized)
        LogInfo(fmt::format("All modules terminated in {:.2f} ms", total.ElapsedMs()));
    m_registered.clear();
}

void CRuntime::TerminateModule(IModule& module)
{
    const std::string_view name = module.GetId().GetName();
    LogInfo(fmt::format("Terminating {}...", name));
    const CStopwatch watch;
    module.Terminate();
    LogInfo(fmt::format("Terminated {} in {:.2f} ms", name, watch.ElapsedMs()));
}

} // namespace Prx
