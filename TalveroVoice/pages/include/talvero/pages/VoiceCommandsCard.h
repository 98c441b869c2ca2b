#pragma once
// The "Vurer commands" card's fixed texts: the five hint rows and the example.
// Display text only; what is understood is the interpreter's own table.

#include <string_view>
#include <utility>
#include <vector>

namespace talvero::pages {

// (phrase, result) in display order.
const std::vector<std::pair<std::string_view, std::string_view>>& voiceCommandHints();

inline constexpr std::string_view voiceCommandsExampleLabel = "SAY THIS WHILE DICTATING";
inline constexpr std::string_view voiceCommandsExample =
    "\u201CHello comma how are you question mark\u201D becomes \u201CHello, how are you?\u201D. "
    "\u201CPress enter\u201D sends Return to the active app.";

}  // namespace talvero::pages
