#pragma once

#include "core/Module.h"

#include <span>
#include <vector>

namespace Prx
{

// Checks the modules' contracts and dependencies and puts them in an initialisation order.
class CDependencyResolver
{
public:
    constexpr CDependencyResolver() = default;

    // Reports every finding on "Prx" before giving up; on failure the order is empty.
    bool Resolve(std::span<IModule* const> modules);
    std::span<IModule* const> GetOrder() const { return m_order; }

private:
    std::vector<IModule*> m_order;
};

} // namespace Prx
