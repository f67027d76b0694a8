#pragma once

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Qvl::Config
{

enum class EXdgError : std::uint8_t
{
    NoHome = 0,
};

std::string_view XdgErrorText(EXdgError error);

// The directory in the environment variable when it is absolute, else HOME joined with the fallback.
Prx::CResult<std::filesystem::path, EXdgError> XdgBaseDirectory(std::string_view variable,
                                                                std::string_view homeFallback);

Prx::CResult<std::filesystem::path, EXdgError> XdgConfigHome();
Prx::CResult<std::filesystem::path, EXdgError> XdgStateHome();

} // namespace Qvl::Config
