/*
 * Turns raw server text into display text plus coloured runs in one of three ways, chosen by the
 * game's colour style. Plain text is masked to 7 bits, and only printable characters are kept, in
 * one uncoloured run. The coloured styles drop control bytes and turn a caret followed by an
 * accepted code byte into a colour change from that style's palette. Other bytes pass through
 * unchanged when the whole input is valid UTF-8; otherwise bytes from 0x80 up are read as
 * Windows-1252 and re-encoded as UTF-8. Each kept byte goes both into the full text and into the
 * current run, so the runs joined equal the text.
 */
#include "query/GameText.h"

#include <array>

namespace Qvl::Query
{
namespace
{

// Red sits in the lowest byte and alpha in the highest: Rgba(0xFF, 0x80, 0x00) is 0xFF0080FF.
constexpr std::uint32_t Rgba(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                             std::uint32_t alpha = 0xFF)
{
    return red | (green << 8) | (blue << 16) | (alpha << 24);
}

// The palette sizes must stay powers of two, since DecodeColouredText picks the entry by masking
// with size minus one.
constexpr std::array<std::uint32_t, 8> Quake3Palette{
    Rgba(0x00, 0x00, 0x00), Rgba(0xFF, 0x00, 0x00), Rgba(0x00, 0xFF, 0x00), Rgba(0xFF, 0xFF, 0x00),
    Rgba(0x00, 0x00, 0xFF), Rgba(0x00, 0xFF, 0xFF), Rgba(0xFF, 0x00, 0xFF), Rgba(0xFF, 0xFF, 0xFF),
};

constexpr std::array<std::uint32_t, 32> ExtendedPalette{
    Rgba(0x00, 0x00, 0x00), Rgba(0xFF, 0x00, 0x00), Rgba(0x00, 0xFF, 0x00), Rgba(0xFF, 0xFF, 0x00),
    Rgba(0x00, 0x00, 0xFF), Rgba(0x00, 0xFF, 0xFF), Rgba(0xFF, 0x00, 0xFF), Rgba(0xFF, 0xFF, 0xFF),
    Rgba(0xFF, 0x80, 0x00), Rgba(0x80, 0x80, 0x80), Rgba(0xBF, 0xBF, 0xBF), Rgba(0xBF, 0xBF, 0xBF),
    Rgba(0x00, 0x80, 0x00), Rgba(0x80, 0x80, 0x00), Rgba(0x00, 0x00, 0x80), Rgba(0x80, 0x00, 0x00),
    Rgba(0x80, 0x40, 0x00), Rgba(0xFF, 0x99, 0x1A), Rgba(0x00, 0x80, 0x80), Rgba(0x80, 0x00, 0x80),
    Rgba(0x00, 0x80, 0xFF), Rgba(0x80, 0x00, 0xFF), Rgba(0x33, 0x99, 0xCC), Rgba(0xCC, 0xFF, 0xCC),
    Rgba(0x00, 0x66, 0x33), Rgba(0xFF, 0x00, 0x33), Rgba(0xB3, 0x1A, 0x1A), Rgba(0x99, 0x33, 0x00),
    Rgba(0xCC, 0x99, 0x33), Rgba(0x99, 0x99, 0x33), Rgba(0xFF, 0xFF, 0xBF), Rgba(0xFF, 0xFF, 0x80),
};

// Windows-1252 for 0x80-0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> Windows1252High{
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

// The '^' that opens a colour code.
constexpr std::uint8_t Caret = 0x5E;

// Bytes from 0x80 up are not controls here; they are handled as UTF-8 or Windows-1252.
bool IsControl(std::uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

bool IsContinuation(std::uint8_t byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

SColouredText DecodePlain(std::string_view raw)
{
    SColouredText out;
    out.text.reserve(raw.size());
    for (const char c : raw)
    {
        // Clearing the top bit folds high bytes onto ASCII: 0xC1 becomes 0x41 and is kept as 'A',
        // while 0x8A becomes 0x0A and is dropped.
        const auto value = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) & 0x7F);
        if (value >= 32 && value <= 126)
        {
            out.text.push_back(static_cast<char>(value));
        }
    }
    if (!out.text.empty())
    {
        // Plain text never carries colour, so the run is the whole text with hasColour false;
        // empty text gives no run.
        out.runs.push_back(STextRun{out.text, NoColour, false});
    }
    return out;
}

} // namespace

bool IsQuake3ColourCode(std::uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// Any printable but the caret, so "^^" never counts as a code and the first caret stays in the
// text.
bool IsExtendedColourCode(std::uint8_t byte)
{
    return byte >= 33 && byte <= 126 && byte != Caret;
}

// Rejects overlong forms, surrogates and code points past U+10FFFF through the lead ranges and
// second-byte limits below. Lead bytes C0, C1 and F5 to FF fail outright, and empty text is valid.
bool IsValidUtf8(std::string_view text)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::size_t i = 0;
    while (i < text.size())
    {
        const std::uint8_t lead = byteAt(i);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The allowed range of the second byte narrows for E0, ED, F0 and F4; all others are 80-BF.
        std::size_t length = 0;
        std::uint8_t secondLow = 0x80;
        std::uint8_t secondHigh = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            secondLow = lead == 0xE0 ? std::uint8_t{0xA0} : std::uint8_t{0x80};
            secondHigh = lead == 0xED ? std::uint8_t{0x9F} : std::uint8_t{0xBF};
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            secondLow = lead == 0xF0 ? std::uint8_t{0x90} : std::uint8_t{0x80};
            secondHigh = lead == 0xF4 ? std::uint8_t{0x8F} : std::uint8_t{0xBF};
        }
        else
        {
            return false;
        }
        // A sequence cut off by the end of the text fails, as with a lone E2 as the last byte.
        if (text.size() - i < length)
        {
            return false;
        }
        const std::uint8_t second = byteAt(i + 1);
        if (second < secondLow || second > secondHigh)
        {
            return false;
        }
        // Only the second byte has narrowed limits; the third and fourth need just to be
        // continuations.
        for (std::size_t k = 2; k < length; ++k)
        {
            if (!IsContinuation(byteAt(i + k)))
            {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Empty runs are dropped, so "^1^2x" yields one run, "x" in the colour of code 2. The reset also
// clears the colour until the next code sets it.
void FlushRun(SColouredText& out, STextRun& current)
{
    if (!current.text.empty())
    {
        out.runs.push_back(std::move(current));
    }
    current = STextRun{};
}

// Standard UTF-8 encoding, written to the run and the full text alike; 0xE9 becomes C3 A9. Callers
// here pass only code points below 0x10000.
void AppendCodePoint(SColouredText& out, STextRun& current, char32_t codePoint)
{
    char encoded[4];
    std::size_t length = 0;
    if (codePoint < 0x80)
    {
        encoded[length++] = static_cast<char>(codePoint);
    }
    else if (codePoint < 0x800)
    {
        encoded[length++] = static_cast<char>(0xC0 | (codePoint >> 6));
        encoded[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        encoded[length++] = static_cast<char>(0xE0 | (codePoint >> 12));
        encoded[length++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        encoded[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        encoded[length++] = static_cast<char>(0xF0 | (codePoint >> 18));
        encoded[length++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        encoded[length++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        encoded[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    current.text.append(encoded, length);
    out.text.append(encoded, length);
}

SColouredText DecodeColouredText(std::string_view raw, std::span<const std::uint32_t> palette,
                                 ColourCodeTest isColourCode)
{
    // Checked once over the whole input: a single invalid byte switches every high byte in the
    // string to the Windows-1252 reading.
    const bool valid = IsValidUtf8(raw);
    const int mask = static_cast<int>(palette.size()) - 1;

    SColouredText out;
    out.text.reserve(raw.size());
    STextRun current;
    for (std::size_t i = 0; i < raw.size(); ++i)
    {
        const auto byte = static_cast<std::uint8_t>(raw[i]);
        if (IsControl(byte))
        {
            continue;
        }
        // A caret as the last byte, or before a byte that is not a code, stays in the text.
        if (byte == Caret && i + 1 < raw.size() && isColourCode(static_cast<std::uint8_t>(raw[i + 1])))
        {
            FlushRun(out, current);
            // Codes below '0' wrap around to the top of the palette.
            const int index = (static_cast<int>(static_cast<std::uint8_t>(raw[i + 1])) - '0') & mask;
            // With 8 colours, '1' gives (49 - 48) & 7 = 1 and 'A' gives 17 & 7 = 1; with 32
            // colours, '!' gives -15 & 31 = 17.
            current.colour = palette[static_cast<std::size_t>(index)];
            current.hasColour = true;
            ++i;
            continue;
        }
        // ASCII, or any byte of valid UTF-8 input, is copied as is, so multibyte sequences pass
        // through byte by byte.
        if (byte < 0x80 || valid)
        {
            current.text.push_back(static_cast<char>(byte));
            out.text.push_back(static_cast<char>(byte));
            continue;
        }
        // Bytes 0x80 to 0x9F go through the table; bytes 0xA0 to 0xFF map to the code point of the
        // same number, as Windows-1252 does.
        const char32_t codePoint = byte <= 0x9F ? char32_t{Windows1252High[byte - 0x80u]} : char32_t{byte};
        // Bytes the code page leaves undefined are dropped.
        if (codePoint != 0)
        {
            AppendCodePoint(out, current, codePoint);
        }
    }
    // Emits the last run, which no later colour code closes.
    FlushRun(out, current);
    return out;
}

SColouredText DecodeGameText(EColourStyle style, std::string_view raw)
{
    switch (style)
    {
    case EColourStyle::Plain:
        return DecodePlain(raw);
    case EColourStyle::Quake3:
        return DecodeColouredText(raw, Quake3Palette, IsQuake3ColourCode);
    case EColourStyle::Extended:
        return DecodeColouredText(raw, ExtendedPalette, IsExtendedColourCode);
    }
    // A value outside the three styles gives empty text and no runs.
    return {};
}

} // namespace Qvl::Query
