#include "ui/TextBuffer.h"

namespace Qvl::Ui
{

namespace
{

bool IsContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// The length of the sequence a lead byte starts; 1 for ASCII and for bytes that start no sequence.
std::size_t SequenceLength(char lead)
{
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0u && byte <= 0xF7u)
        return 4;
    if (byte >= 0xE0u)
        return byte <= 0xEFu ? 3 : 1;
    if (byte >= 0xC0u)
        return 2;
    return 1;
}

} // namespace

std::string_view CutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[limit] is the first byte left out; while it continues a character, that character goes too.
    std::size_t end = limit;
    while (end > 0 && IsContinuation(text[end]))
        --end;
    return text.substr(0, end);
}

std::string_view DropIncompleteTail(std::string_view text)
{
    // A character is at most four bytes: only the last three can belong to a cut one.
    std::size_t lead = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back)
    {
        if (!IsContinuation(text[text.size() - back]))
        {
            lead = text.size() - back;
            break;
        }
    }
    if (lead == text.size())
        return text;
    return text.size() - lead < SequenceLength(text[lead]) ? text.substr(0, lead) : text;
}

} // namespace Qvl::Ui
