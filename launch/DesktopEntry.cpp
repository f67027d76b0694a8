/*
 * Reads the key-value lines of a desktop entry's [Desktop Entry] group into an SDesktopEntry. The
 * five text keys are unescaped and Hidden is read as a boolean. Group headers switch whether the
 * following keys count; comments and other groups are skipped, and unknown keys are ignored. The
 * first malformed line within the group ends parsing with its error.
 */
#include "launch/DesktopEntry.h"

#include <optional>

namespace Qvl::Launch
{

namespace
{

constexpr std::string_view UnknownErrorText = "unknown error";
constexpr std::string_view GroupHeader = "[Desktop Entry]";

std::string_view TrimLeadingBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// An unknown escape or a trailing backslash returns nothing, which the caller reports as
// BadEscape; the output is never longer than the input.
std::optional<std::string> Unescape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '\\')
        {
            out.push_back(value[i]);
            continue;
        }
        if (i + 1 >= value.size())
            return std::nullopt;
        switch (value[++i])
        {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Matching is exact, so a localised key such as Name[de] returns null and is ignored.
std::string* TextField(SDesktopEntry& entry, std::string_view key)
{
    if (key == "Type")
        return &entry.type;
    if (key == "Name")
        return &entry.name;
    if (key == "Exec")
        return &entry.exec;
    if (key == "TryExec")
        return &entry.tryExec;
    if (key == "Path")
        return &entry.path;
    return nullptr;
}

} // namespace

std::string_view DesktopEntryErrorText(EDesktopEntryError error)
{
    const auto index = static_cast<std::size_t>(error);
    return index < DesktopEntryErrorTexts.size() ? DesktopEntryErrorTexts[index] : UnknownErrorText;
}

// Applied to keys, headers and the Hidden flag; text values keep their trailing blanks.
std::string_view TrimTrailingBlanks(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

Prx::CResult<SDesktopEntry, EDesktopEntryError> ParseDesktopEntry(std::string_view text)
{
    SDesktopEntry entry;
    bool inGroup = false;
    bool groupSeen = false;
    std::size_t start = 0;
    // The <= reads a last line that has no line feed; a text ending in a line feed gives one extra
    // empty line, which is skipped.
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Lets files with CRLF line ends parse like LF ones.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = TrimLeadingBlanks(line);
        if (line.empty())
            continue;
        if (line.front() == '[')
        {
            // Any header switches the group, so a later group such as [Desktop Action x] turns
            // keys off again.
            inGroup = TrimTrailingBlanks(line) == GroupHeader;
            groupSeen = groupSeen || inGroup;
            continue;
        }
        // Checked before the equals sign, so comments and lines of other groups never cause
        // BadLine.
        if (!inGroup || line.front() == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return Prx::MakeError(EDesktopEntryError::BadLine);
        const std::string_view key = TrimTrailingBlanks(line.substr(0, equals));
        if (key.empty())
            return Prx::MakeError(EDesktopEntryError::BadLine);
        const std::string_view value = TrimLeadingBlanks(line.substr(equals + 1));
        // When a key repeats, the last value wins.
        if (std::string* field = TextField(entry, key))
        {
            std::optional<std::string> unescaped = Unescape(value);
            if (!unescaped)
                return Prx::MakeError(EDesktopEntryError::BadEscape);
            *field = std::move(*unescaped);
        }
        else if (key == "Hidden")
        {
            const std::string_view flag = TrimTrailingBlanks(value);
            // Only true, false, 1 and 0 are accepted; Hidden=yes fails with BadBoolean.
            if (flag == "true" || flag == "1")
                entry.hidden = true;
            else if (flag == "false" || flag == "0")
                entry.hidden = false;
            else
                return Prx::MakeError(EDesktopEntryError::BadBoolean);
        }
    }
    // Without that group, even an empty text fails.
    if (!groupSeen)
        return Prx::MakeError(EDesktopEntryError::NoDesktopEntryGroup);
    return entry;
}

} // namespace Qvl::Launch
