#pragma once

#include <string>
#include <string_view>

namespace Prx::IO
{

// "file://" and the path, every byte outside A-Z a-z 0-9 - . / _ ~ written as %XX. The path is expected to be
// absolute and is taken as it is.
std::string ToFileUri(std::string_view path);

} // namespace Prx::IO
