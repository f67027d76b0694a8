#pragma once

#include <chrono>
#include <memory>

namespace Qvl::Browser
{

using SteadyTime = std::chrono::steady_clock::time_point;

// The steady clock as the browser model reads it; tests put a controllable one in its place.
class ISteadyClock
{
public:
    virtual ~ISteadyClock() = default;
    virtual SteadyTime Now() const = 0;
};

std::unique_ptr<ISteadyClock> MakeSteadyClock();

} // namespace Qvl::Browser
