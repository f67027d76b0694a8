#pragma once

#include "core/Result.h"
#include "settings/SettingsRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Qvl::Config
{

struct SParsedSettings
{
    SSettings settings; // every invalid or absent entry at its default
    std::uint32_t version = SettingsVersion;
    std::uint32_t invalidCount = 0; // repairs included
    std::string firstInvalid;       // key path of the first invalid entry
};

enum class ESettingsParseError : std::uint8_t
{
    NotJson = 0,
    NotObject = 1,
};

std::string_view SettingsParseErrorText(ESettingsParseError error);

// Reads the text of the settings file entry by entry; only text that is not a JSON object yields no record.
Prx::CResult<SParsedSettings, ESettingsParseError> ParseSettings(std::string_view text);

} // namespace Qvl::Config
