/*
 * Supplies the real clock: an ISteadyClock that reads std::chrono::steady_clock, handed out as an
 * owning pointer.
 */
#include "browser/SteadyClock.h"

namespace Qvl::Browser
{

namespace
{

class CSystemSteadyClock final : public ISteadyClock
{
public:
    SteadyTime Now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace

std::unique_ptr<ISteadyClock> MakeSteadyClock()
{
    return std::make_unique<CSystemSteadyClock>();
}

} // namespace Qvl::Browser
