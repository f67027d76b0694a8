#include "fuzz/FuzzSupport.h"
#include "query/GameText.h"

#include <string>

namespace
{

using Qvl::Query::EColourStyle;

bool HasControlByte(std::string_view text)
{
    for (const char c : text)
    {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// Every style yields well-formed UTF-8 without control bytes, split into non-empty runs that join to the
// whole text, and at most three bytes out for each byte in (the widest Windows-1252 character).
void CheckDecoded(EColourStyle style, std::string_view raw)
{
    const Qvl::Query::SColouredText decoded = Qvl::Query::DecodeGameText(style, raw);
    QVL_FUZZ_CHECK(Qvl::Query::IsValidUtf8(decoded.text));
    QVL_FUZZ_CHECK(!HasControlByte(decoded.text));
    QVL_FUZZ_CHECK(decoded.text.size() <= 3 * raw.size());

    std::string joined;
    for (const Qvl::Query::STextRun& run : decoded.runs)
    {
        QVL_FUZZ_CHECK(!run.text.empty());
        QVL_FUZZ_CHECK(run.hasColour || run.colour == Qvl::Query::NoColour);
        joined += run.text;
    }
    QVL_FUZZ_CHECK(joined == decoded.text);

    if (style == EColourStyle::Plain)
    {
        QVL_FUZZ_CHECK(decoded.runs.size() <= 1);
        for (const char c : decoded.text)
            QVL_FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view raw = Qvl::Fuzz::Text(data, size);
    for (const EColourStyle style : {EColourStyle::Plain, EColourStyle::Quake3, EColourStyle::Extended})
        CheckDecoded(style, raw);
    return 0;
}
