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

// The name a run of the application's own sample recording goes by (the
// source its record shows), never its file's name.
inline constexpr std::string_view sampleRecordingName = "Sample recording";

// A file as a message names it: the user's own quoted and shortened
// (shownFileName), the sample as "the sample" ("The sample" to start a sentence).
std::string fileInMessage(std::string_view name, bool startsSentence = false);

}  // namespace talvero
