#pragma once

#include <string_view>

namespace Qvl::Ui
{

// What the application tells the window about itself; the views point into the application object, which
// outlives the window.
struct SAppInfo
{
    std::string_view version;
    std::string_view configDirectory; // empty when there is none
    std::string_view logDirectory;    // empty when there is none
};

} // namespace Qvl::Ui
