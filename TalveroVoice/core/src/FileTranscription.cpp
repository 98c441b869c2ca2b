// Audio files the user imports, notes from the note taker, and clearing the
// history.
#include "talvero/AppEnvironment.h"

namespace talvero {

MainTask AppEnvironment::transcribeFile(std::filesystem::path url) {
    (void)url;
    co_return;
}

void AppEnvironment::saveNote(const std::string& text, const std::string& title, std::optional<std::string> notes) {
    (void)text;
    (void)title;
    (void)notes;
}

void AppEnvironment::clearHistory() {}

}  // namespace talvero
