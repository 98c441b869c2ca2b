/*
 * Supplies the fixed voice command hints, each pairing spoken phrases with what they yield. The
 * list is built on the first call and shared by reference; its views point to string literals.
 */
#include "talvero/pages/VoiceCommandsCard.h"

namespace talvero::pages {

const std::vector<std::pair<std::string_view, std::string_view>>& voiceCommandHints() {
    static const std::vector<std::pair<std::string_view, std::string_view>> hints{
        {"comma \u00B7 period \u00B7 question mark", ", . ?"},
        {"new line \u00B7 new paragraph", "line break"},
        {"press enter \u00B7 copy that \u00B7 paste", "keyboard commands"},
        {"at sign \u00B7 hashtag \u00B7 percent sign", "@ # %"},
        {"stop listening", "ends live listening"},
    };
    return hints;
}

}  // namespace talvero::pages
