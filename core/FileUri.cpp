/*
 * Builds a file URI: each path byte in the unreserved set is copied, and every other byte becomes
 * '%' plus two uppercase hex digits.
 */
#include "core/FileUri.h"

namespace Prx::IO
{
namespace
{

bool IsKeptAsIs(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '/' || byte == '_' || byte == '~';
}

} // namespace

std::string ToFileUri(std::string_view path)
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // No byte takes more than three characters.
    uri.reserve(uri.size() + path.size() * 3);
    for (const char character : path)
    {
        const auto byte = static_cast<unsigned char>(character);
        if (IsKeptAsIs(byte))
        {
            uri.push_back(character);
            continue;
        }
        uri.push_back('%');
        // High nibble first, then low: a space (0x20) becomes %20.
        uri.push_back(hexDigits[byte >> 4]);
        uri.push_back(hexDigits[byte & 0x0F]);
    }
    return uri;
}

} // namespace Prx::IO
