#pragma once

#include <cstdint>
#include <string_view>

namespace Qvl::Query
{

// The error of every wire parser and of SServerAddress::Parse.
enum class EParseError : std::uint8_t
{
    WrongHeader = 0, // too short for, or not starting with, the family's header
    Truncated = 1,   // a master reply ends inside an address record
    Malformed = 2,   // a master record starts wrongly, or the status body is broken
};

// "unknown error" for a value outside the enumeration.
std::string_view ParseErrorText(EParseError error);

} // namespace Qvl::Query
