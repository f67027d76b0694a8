/*
 * Checks the loaded modules and puts them into an order of start-up. Each module is checked for
 * contract version, null dependencies, versions of loaded dependencies and missing required ones,
 * and every problem is logged. Kahn's algorithm then orders the modules so that each comes after
 * those it depends on. m_order holds the result and is left empty after any failure.
 */
#include "core/DependencyResolver.h"

#include "core/LogCategories.h"

#include <fmt/format.h>

#include <algorithm>

namespace Prx
{
namespace
{

using Logging::ELogLevel;
using Logging::ELogOutput;

void LogError(std::string text)
{
    Logging::Log(Logging::LogPrx, ELogLevel::Error, ELogOutput::All, std::move(text));
}

// Modules are matched by the address of their id object, not by name.
const IModule* FindById(std::span<IModule* const> modules, const IModuleId* id)
{
    const auto it = std::find_if(modules.begin(), modules.end(),
                                 [id](const IModule* module) { return &module->GetId() == id; });
    return it == modules.end() ? nullptr : *it;
}

// Only these two kinds impose an order; a dependency of any other kind never delays a module.
bool OrdersAfter(const SModuleDependency& dependency)
{
    return dependency.kind == EDependencyKind::Required || dependency.kind == EDependencyKind::Optional;
}

// Whether the module must wait for the other one (an ordering entry names it).
bool Waits(const IModule& module, const IModule& other)
{
    const auto dependencies = module.GetDependencies();
    return std::any_of(dependencies.begin(), dependencies.end(),
                       [&other](const SModuleDependency& dependency)
                       { return OrdersAfter(dependency) && dependency.id == &other.GetId(); });
}

bool CheckModule(const IModule& module, std::span<IModule* const> modules)
{
    bool ok = true;
    const IModuleId& id = module.GetId();
    if (id.GetContract() != ModuleContract)
    {
        LogError(fmt::format("Module '{}' was built against module contract {}, but this runtime provides {}",
                             id.GetName(), id.GetContract(), ModuleContract));
        ok = false;
    }
    for (const SModuleDependency& dependency : module.GetDependencies())
    {
        if (dependency.id == nullptr)
        {
            LogError(fmt::format("Module '{}' declares a null dependency", id.GetName()));
            ok = false;
            continue;
        }
        // A dependency that is loaded is checked only for version; a missing optional one is
        // accepted.
        if (FindById(modules, dependency.id) != nullptr)
        {
            const SModuleVersion loaded = dependency.id->GetVersion();
            if (!IsCompatibleVersion(loaded, dependency.requiredVersion))
            {
                LogError(
                    fmt::format("Module '{}' needs '{}' {} or a compatible later version, but {} is loaded",
                                id.GetName(), dependency.id->GetName(),
                                FormatVersion(dependency.requiredVersion), FormatVersion(loaded)));
                ok = false;
            }
        }
        else if (dependency.kind == EDependencyKind::Required)
        {
            LogError(fmt::format("Module '{}' requires '{}', which this run context does not load",
                                 id.GetName(), dependency.id->GetName()));
            ok = false;
        }
    }
    return ok;
}

} // namespace

bool CDependencyResolver::Resolve(std::span<IModule* const> modules)
{
    m_order.clear();
    bool ok = true;
    for (const IModule* module : modules)
        ok = CheckModule(*module, modules) && ok;
    if (!ok)
        return false;

    // Kahn's algorithm, always taking the first ready module in list order.
    const std::size_t count = modules.size();
    // waitingFor[i] counts the listed modules that module i must follow. Waits is true at most
    // once per pair, so repeated entries do not count twice. A module that names itself never
    // becomes ready and is reported as a cycle.
    std::vector<std::size_t> waitingFor(count, 0);
    std::vector<bool> placed(count, false);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < count; ++j)
            if (Waits(*modules[i], *modules[j]))
                ++waitingFor[i];

    m_order.reserve(count);
    while (m_order.size() < count)
    {
        std::size_t next = count;
        // The lowest ready index wins, so independent modules keep their list order. For [A, B]
        // where A requires B, B has count 0 and is placed first, which brings A to 0, so the order
        // is B then A.
        for (std::size_t i = 0; i < count && next == count; ++i)
            if (!placed[i] && waitingFor[i] == 0)
                next = i;
        // Modules remain but none is ready, so each of them waits on another one that is not
        // placed.
        if (next == count)
        {
            std::string names;
            for (std::size_t i = 0; i < count; ++i)
                if (!placed[i])
                    names.append(modules[i]->GetId().GetName()).append(" ");
            LogError(
                fmt::format("Module dependency cycle among: {}- none of them can initialize first", names));
            // Clearing ensures that a partial order is never left for use.
            m_order.clear();
            return false;
        }
        placed[next] = true;
        m_order.push_back(modules[next]);
        // Only unplaced modules are updated, once per pair, mirroring how the counts were built.
        for (std::size_t i = 0; i < count; ++i)
            if (!placed[i] && Waits(*modules[i], *modules[next]))
                --waitingFor[i];
    }
    return true;
}

} // namespace Prx
