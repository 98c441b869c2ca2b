// The cleanup every transcript that is not a dictation gets: the setting's
// mode and rules, the user's vocabulary and the digits choice.
#include "talvero/AppEnvironment.h"

#include "talvero/SettingsStore.h"
#include "talvero/TextCleanup.h"

#include "UnicodeText.h"

namespace talvero {

std::string AppEnvironment::cleanWithSettings(const std::string& text) const {
    const std::string trimmed = detail::trimmedUtf8(text);
    if (trimmed.empty()) return {};
    const std::vector<VocabularyRule> vocabulary =
        services_.vocabulary ? services_.vocabulary() : std::vector<VocabularyRule>{};
    return cleanTranscript(trimmed, settings().cleanupMode(), settings().customRules.get(), vocabulary,
                           settings().writeNumbersAsDigits.get());
}

}  // namespace talvero
