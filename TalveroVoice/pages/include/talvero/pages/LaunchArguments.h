#pragma once
// What the process arguments ask of the main window. Pure functions.

#include "talvero/AppSection.h"

#include <optional>
#include <string>
#include <vector>

namespace talvero::pages {

// The section after the first "--section" (exact, case-sensitive raw value);
// home when there is none, it is the last argument or the value names no section.
AppSection initialSection(const std::vector<std::string>& arguments);
// What a start asks of a window already open: the section as
// initialSection tells it when there is a "--section", else nothing.
std::optional<AppSection> askedSection(const std::vector<std::string>& arguments);
// What a start must tell the user it did not understand: "--section" as the
// last argument (empty text), or its value when that names no section.
std::optional<std::string> unknownSection(const std::vector<std::string>& arguments);
// "no section is named …; the sections are: home, …" for unknownSection's value.
std::string unknownSectionMessage(const std::string& asked);
// Some argument is exactly "--run-sample".
bool asksForSampleRun(const std::vector<std::string>& arguments);

}  // namespace talvero::pages
