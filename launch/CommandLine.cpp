/*
 * Splits command text into argument words without a shell, expands desktop-entry field codes in
 * such words, and quotes a text so that the splitter reads it back unchanged. The splitter and
 * QuoteArgument share one escaping rule, IsQuotedEscapable, and that shared rule is what makes
 * quoting round-trip. ExpandFieldCodes works on words that are already split, so substituted text
 * is never split again.
 */
#include "launch/CommandLine.h"

namespace Qvl::Launch
{

namespace
{

constexpr std::string_view UnknownErrorText = "unknown error";

// Only space, tab and line feed end a word; other control bytes stay inside it.
bool IsSeparator(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n';
}

// Bytes that keep a special meaning inside a shell's double quotes and are written with a backslash there.
bool IsQuotedEscapable(char byte)
{
    return byte == '"' || byte == '`' || byte == '$' || byte == '\\';
}

// Refused outside quotes in Command mode only; the single quote is listed too, but the splitter
// refuses it in both modes.
bool IsShellCharacter(char byte)
{
    constexpr std::string_view shellCharacters = "'~$`;|&<>()*?#";
    return shellCharacters.find(byte) != std::string_view::npos;
}

// A word that is exactly one of these codes is removed; inside a longer word the code is erased.
bool IsDroppedFieldCode(char letter)
{
    constexpr std::string_view dropped = "fFuUidDnNvm";
    return dropped.find(letter) != std::string_view::npos;
}

} // namespace

std::string_view CommandErrorText(ECommandError error)
{
    const auto index = static_cast<std::size_t>(error);
    return index < CommandErrorTexts.size() ? CommandErrorTexts[index] : UnknownErrorText;
}

Prx::CResult<CWords, ECommandError> SplitCommandLine(std::string_view text, ESplitMode mode)
{
    CWords words;
    std::string word;
    // Tracks whether a word has started, so a pair of empty quotes still yields an empty word.
    bool wordOpen = false;
    std::size_t i = 0;
    while (i < text.size())
    {
        const char byte = text[i];
        if (IsSeparator(byte))
        {
            if (wordOpen)
            {
                words.push_back(std::move(word));
                word.clear();
                wordOpen = false;
            }
            ++i;
            continue;
        }
        if (byte == '"')
        {
            wordOpen = true;
            ++i;
            bool closed = false;
            while (i < text.size())
            {
                const char quoted = text[i];
                if (quoted == '"')
                {
                    closed = true;
                    ++i;
                    break;
                }
                if (quoted == '\\')
                {
                    // Inside quotes, \$ gives $, but \n or a trailing backslash fails with
                    // BadBackslash.
                    if (i + 1 >= text.size() || !IsQuotedEscapable(text[i + 1]))
                        return Prx::MakeError(ECommandError::BadBackslash);
                    word.push_back(text[i + 1]);
                    i += 2;
                    continue;
                }
                word.push_back(quoted);
                ++i;
            }
            if (!closed)
                return Prx::MakeError(ECommandError::UnclosedQuote);
            // Text next to the quotes joins the same word: a"b c"d yields the single word ab cd.
            continue;
        }
        if (byte == '\\')
            return Prx::MakeError(ECommandError::BadBackslash);
        // A single quote fails even in DesktopExec mode.
        if ((mode == ESplitMode::Command && IsShellCharacter(byte)) || byte == '\'')
            return Prx::MakeError(ECommandError::UnquotedShellCharacter);
        word.push_back(byte);
        wordOpen = true;
        ++i;
    }
    // Keeps a word that the end of the text closed rather than a separator.
    if (wordOpen)
        words.push_back(std::move(word));
    return words;
}

Prx::CResult<CWords, ECommandError> ExpandFieldCodes(const CWords& words, std::string_view name,
                                                     std::string_view desktopFile)
{
    CWords expanded;
    expanded.reserve(words.size());
    for (const std::string& word : words)
    {
        // For example, a word that is just %f disappears instead of leaving an empty argument.
        if (word.size() == 2 && word[0] == '%' && IsDroppedFieldCode(word[1]))
            continue;
        std::string out;
        out.reserve(word.size());
        for (std::size_t i = 0; i < word.size(); ++i)
        {
            if (word[i] != '%')
            {
                out.push_back(word[i]);
                continue;
            }
            // A lone trailing percent sign has no code letter, so the word fails.
            if (i + 1 >= word.size())
                return Prx::MakeError(ECommandError::UnknownFieldCode);
            const char code = word[++i];
            // %c and %k insert their text as it is, and the index only walks the original word;
            // with the name 50%k, the word --name=%c becomes --name=50%k.
            if (code == '%')
                out.push_back('%');
            else if (code == 'c')
                out.append(name);
            else if (code == 'k')
                out.append(desktopFile);
            else if (!IsDroppedFieldCode(code))
                return Prx::MakeError(ECommandError::UnknownFieldCode);
        }
        expanded.push_back(std::move(out));
    }
    return expanded;
}

// Wraps the text in double quotes and backslashes exactly the bytes that the splitter unescapes
// inside them; separators and shell characters need no escape there.
std::string QuoteArgument(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (const char byte : text)
    {
        if (IsQuotedEscapable(byte))
            quoted.push_back('\\');
        quoted.push_back(byte);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace Qvl::Launch
