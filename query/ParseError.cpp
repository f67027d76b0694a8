/*
 * Turns a parse error into a short text for messages.
 */
#include "query/ParseError.h"

#include <array>

namespace Qvl::Query
{

std::string_view ParseErrorText(EParseError error)
{
    static constexpr std::array<std::string_view, 3> Texts{"wrong header", "truncated", "malformed"};
    const auto index = static_cast<std::size_t>(error);
    // The texts follow the enumeration's values 0 to 2.
    return index < Texts.size() ? Texts[index] : std::string_view("unknown error");
}

} // namespace Qvl::Query
