/*
 * Parses the body of a status reply: a first line of backslash-separated keys and values, then one
 * player per line-feed-separated line. ParseStatusBody splits the body into lines and fills an
 * SStatusReply. Each player line goes through ReadPlayerLine, which runs SkipBlanks and
 * ReadUnsigned over the bytes before the name's first quote. A malformed info line fails the whole
 * body, while a bad player line is only counted in unreadablePlayerLines.
 */
#include "query/StatusReply.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Qvl::Query
{
namespace
{

constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t Backslash = 0x5C;
constexpr std::uint8_t Quote = 0x22;
constexpr std::uint8_t Blank = 0x20;

std::string ToText(ByteSpan bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

bool IsDigit(std::uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

// Only the space byte counts as a blank; a tab stops the skip.
std::size_t SkipBlanks(ByteSpan text, std::size_t position)
{
    while (position < text.size() && text[position] == Blank)
    {
        ++position;
    }
    return position;
}

// One or more digits at `position` as an unsigned 32-bit value; nullopt on no digit or overflow.
std::optional<std::uint32_t> ReadUnsigned(ByteSpan text, std::size_t& position)
{
    if (position >= text.size() || !IsDigit(text[position]))
    {
        return std::nullopt;
    }
    // Accumulating in 64 bits lets the check below see overflow: any value up to 4294967295, times
    // ten plus nine, still fits, so nothing wraps before the test. Leading zeros are accepted, so
    // "007" reads as 7.
    std::uint64_t value = 0;
    for (; position < text.size() && IsDigit(text[position]); ++position)
    {
        value = value * 10 + (text[position] - '0');
        if (value > std::numeric_limits<std::uint32_t>::max())
        {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// A player line: score, blanks, ping, then the name between the first and the last double quote.
std::optional<SStatusPlayer> ReadPlayerLine(ByteSpan line)
{
    const auto firstQuote = std::find(line.begin(), line.end(), Quote);
    // A quote in the first byte leaves no room for score and ping, so the line is rejected.
    if (firstQuote == line.end() || firstQuote == line.begin())
    {
        return std::nullopt;
    }
    // The backward search finds the last quote, and base() minus one turns the reverse iterator
    // back into one at that quote. With a single quote, both searches land on the same byte. For
    // 12 50 "a "b" c" the name is a "b" c.
    const auto lastQuote = std::find(line.rbegin(), line.rend(), Quote).base() - 1;
    if (lastQuote == firstQuote)
    {
        return std::nullopt;
    }
    const ByteSpan numbers(line.begin(), firstQuote);

    std::size_t position = SkipBlanks(numbers, 0);
    if (position == numbers.size())
    {
        return std::nullopt;
    }
    const bool negative = numbers[position] == '-';
    if (negative)
    {
        ++position;
    }
    const std::optional<std::uint32_t> magnitude = ReadUnsigned(numbers, position);
    if (!magnitude)
    {
        return std::nullopt;
    }
    // Negating in 64 bits keeps -2147483648 readable, since its magnitude does not fit int32 but
    // the result does. 2147483648 and -2147483649 fail the range check.
    const std::int64_t score = negative ? -std::int64_t{*magnitude} : std::int64_t{*magnitude};
    if (score < std::numeric_limits<std::int32_t>::min() || score > std::numeric_limits<std::int32_t>::max())
    {
        return std::nullopt;
    }
    // The score must be followed by a blank, then the ping.
    if (position == numbers.size() || numbers[position] != Blank)
    {
        return std::nullopt;
    }
    position = SkipBlanks(numbers, position);
    // Bytes between the ping digits and the first quote are not examined.
    const std::optional<std::uint32_t> ping = ReadUnsigned(numbers, position);
    if (!ping)
    {
        return std::nullopt;
    }
    return SStatusPlayer{ToText(ByteSpan(firstQuote + 1, lastQuote)), static_cast<std::int32_t>(score),
                         *ping};
}

} // namespace

std::string_view SStatusReply::FindInfo(std::string_view key) const
{
    for (const SInfoPair& pair : info)
    {
        if (pair.key == key)
        {
            return pair.value;
        }
    }
    return {};
}

Prx::CResult<SStatusReply, EParseError> ParseStatusBody(ByteSpan body)
{
    const auto malformed = Prx::MakeError(EParseError::Malformed);

    const std::size_t lineEnd =
        static_cast<std::size_t>(std::find(body.begin(), body.end(), LineFeed) - body.begin());
    // An empty body also gives lineEnd 0, so the check stops before body[0] is read.
    if (lineEnd == 0 || body[0] != Backslash)
    {
        return malformed;
    }

    SStatusReply reply;
    const ByteSpan infoLine = body.first(lineEnd);
    // Position 1 skips the leading backslash. Each turn reads a key up to the next backslash, then
    // a value up to the following one or the line end. "\map\dm1\fraglimit\20" yields (map, dm1)
    // and (fraglimit, 20), a lone "\" yields no pairs, and "\a" is malformed.
    std::size_t position = 1;
    while (position < infoLine.size())
    {
        const auto keyEnd =
            std::find(infoLine.begin() + static_cast<std::ptrdiff_t>(position), infoLine.end(), Backslash);
        if (keyEnd == infoLine.end())
        {
            return malformed; // a key without its value
        }
        const auto valueEnd = std::find(keyEnd + 1, infoLine.end(), Backslash);
        reply.info.push_back(
            SInfoPair{ToText(ByteSpan(infoLine.begin() + static_cast<std::ptrdiff_t>(position), keyEnd)),
                      ToText(ByteSpan(keyEnd + 1, valueEnd))});
        if (valueEnd == infoLine.end())
        {
            break;
        }
        // A trailing backslash sets position to the line's size, which ends the loop without
        // adding an empty pair.
        position = static_cast<std::size_t>(valueEnd - infoLine.begin()) + 1;
    }

    // Without a line feed the body is only the info line, so the reply has no players.
    if (lineEnd == body.size())
    {
        return reply;
    }
    ByteSpan rest = body.subspan(lineEnd + 1);
    while (!rest.empty())
    {
        const auto end = std::find(rest.begin(), rest.end(), LineFeed);
        const ByteSpan line(rest.begin(), end);
        // Empty lines, including the one left by a trailing line feed, are neither players nor
        // unreadable.
        if (!line.empty())
        {
            if (std::optional<SStatusPlayer> player = ReadPlayerLine(line))
            {
                reply.players.push_back(std::move(*player));
            }
            else
            {
                ++reply.unreadablePlayerLines;
            }
        }
        // An empty span ends the loop once the last line had no line feed after it.
        rest = end == rest.end() ? ByteSpan() : ByteSpan(end + 1, rest.end());
    }
    return reply;
}

} // namespace Qvl::Query
