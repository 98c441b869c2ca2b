#pragma once
// The cleanup of text that did not come from a dictation (a selection, a
// note): always the cleanup setting's own mode, never the format shortcut's
// advanced style, with the store's vocabulary, the custom rules and the
// numbers setting.

#include "talvero/TextCleanup.h"

#include <string>
#include <string_view>
#include <vector>

namespace talvero {
class AppEnvironment;
}

namespace talvero::detail {

// The settings and vocabulary the cleanup reads, taken on the main thread so
// the cleaning itself can run on a worker.
struct SettingCleanup {
    CleanupMode mode = CleanupMode::verbatim;
    CustomCleanupRules rules;
    std::vector<VocabularyRule> vocabulary;
    bool numbersAsDigits = false;

    static SettingCleanup of(const AppEnvironment& environment);
    // Pure; safe on any thread.
    std::string clean(std::string_view text) const;
};

std::string cleanInSettingMode(const AppEnvironment& environment, std::string_view text);

}  // namespace talvero::detail
