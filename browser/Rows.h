#pragma once

#include "browser/Server.h"
#include "settings/SettingsRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Qvl::Browser
{

// The builders clear their output first and allocate only in it.

// Positions of the records that pass the filter (a favourite always does), in the given order.
void BuildRows(std::span<const SServer> servers, const Config::SServerFilter& filter,
               const Config::SSortOrder& order, std::vector<std::uint32_t>& rows);

// The distinct mods of the answered servers, ASCII case-insensitively sorted; of mods that differ only in
// case, the bytewise smallest stays.
void BuildModList(std::span<const SServer> servers, std::vector<std::string>& mods);

// The distinct countries of the answered servers, ordered by their names.
void BuildCountryList(std::span<const SServer> servers, std::vector<std::uint8_t>& countries);

// Whether a comes before b in the rows. Total: the ServerKey decides last, so every sort gives the same rows.
bool CompareRows(const SServer& a, const SServer& b, const Config::SSortOrder& order);

} // namespace Qvl::Browser
