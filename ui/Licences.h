#pragma once

#include <span>
#include <string_view>

namespace Qvl::Ui
{

// A component the program carries, with its licence's name and full text.
struct SComponentLicence
{
    std::string_view name;
    std::string_view licence;
    std::string_view text;
};

// Quorvel's own licence first, then every component compiled into the program.
std::span<const SComponentLicence> ComponentLicences();

} // namespace Qvl::Ui
