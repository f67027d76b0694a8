#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <string_view>

namespace Qvl::Ui
{

// The longest start of text, at most `limit` bytes, that does not end inside a UTF-8 character.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

// The text without a UTF-8 character that was cut off at its end.
std::string_view DropIncompleteTail(std::string_view text);

// Formats into a fixed buffer of the caller's (no allocation per frame) and returns the text, cut at a
// character boundary when it does not fit; the text is followed by a terminating zero. A server's texts go
// in as arguments, never as the format.
template <std::size_t Size, typename... Args>
std::string_view FormatInto(char (&buffer)[Size], fmt::format_string<Args...> format, Args&&... args)
{
    static_assert(Size > 1);
    const auto written = fmt::format_to_n(buffer, Size - 1, format, std::forward<Args>(args)...);
    std::string_view text(buffer, written.size < Size - 1 ? written.size : Size - 1);
    if (written.size > Size - 1)
        text = DropIncompleteTail(text);
    buffer[text.size()] = '\0';
    return text;
}

} // namespace Qvl::Ui
