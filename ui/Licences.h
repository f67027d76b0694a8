#pragma once

#include <span>
#include <string>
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

// The text with the line breaks inside its paragraphs made spaces, so that it wraps at any width: licence
// texts come filled to 70 to 80 columns, which a narrower pane would break into ragged halves. Blank lines,
// list items, indented blocks, copyright lines and short lines keep their breaks.
std::string ReflowForDisplay(std::string_view text);

} // namespace Qvl::Ui
