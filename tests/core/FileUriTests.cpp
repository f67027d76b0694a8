#include "core/FileUri.h"

#include <gtest/gtest.h>

namespace
{

TEST(FileUri, EscapesEveryByteOutsideTheKeptSet)
{
    const struct
    {
        std::string_view path;
        const char* uri;
    } cases[] = {
        {"/home/user/My Games/\xc3\xbc", "file:///home/user/My%20Games/%C3%BC"},
        {"/AZaz09-._~/x", "file:///AZaz09-._~/x"},
        {"/a%b#c?d&e+f:g@h", "file:///a%25b%23c%3Fd%26e%2Bf%3Ag%40h"},
        {std::string_view("/nul\0tab\t\xff", 10), "file:///nul%00tab%09%FF"},
        {"", "file://"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prx::IO::ToFileUri(c.path), c.uri) << c.path;
}

} // namespace
