// The cleanup shortcut over the selected text, and learning word fixes from
// the user's edits of a transcript.
#include "talvero/AppEnvironment.h"

namespace talvero {

void AppEnvironment::cleanupSelection() {}

void AppEnvironment::learnCorrections(const std::string& recognized, const std::string& edited) {
    (void)recognized;
    (void)edited;
}

void AppEnvironment::learnFromEdit(const std::string& editedText) {
    (void)editedText;
}

void AppEnvironment::postWordLearnedNotification(LearnedCorrection correction) {
    (void)correction;
}

}  // namespace talvero
