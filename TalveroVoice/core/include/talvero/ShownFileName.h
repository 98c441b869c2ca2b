#pragma once
// A file name as a message shows it. Pure and thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvero {

// Longest file name a message shows, in characters: longer ones keep their
// start and extension around an ellipsis, so a message never has to be
// wider than a page (a name has no spaces to wrap at).
inline constexpr std::size_t longestShownFileName = 48;

// `name` whole up to longestShownFileName characters (grapheme clusters),
// else its start, "…" and its end with the extension, that many in all.
std::string shownFileName(std::string_view name);

}  // namespace talvero
