/*
 * Supplies what a vocabulary card shows, namely the selected cleanup mode, a button title and an
 * entry count, through stateless functions that answer missing or unknown input with a default.
 */
#include "talvero/pages/StyleVocabularyCard.h"

#include "talvero/ModelContext.h"
#include "talvero/StoreError.h"
#include "talvero/pages/CountText.h"

namespace talvero::pages {

CleanupMode selectedCleanupMode(std::string_view cleanupModeRaw) {
    return cleanupModeFromRawValue(cleanupModeRaw).value_or(CleanupMode::verbatim);
}

std::string vocabularyButtonTitle(std::int64_t count, const std::string& locale) {
    return countOf(count, "word", "words", locale);
}

std::int64_t vocabularyEntryCount(ModelContext* context) {
    if (!context) return 0;
    try {
        return static_cast<std::int64_t>(context->vocabularyEntries().size());
    } catch (const StoreError&) {
        // A store that cannot be read shows as zero words. Exceptions of other types pass on to
        // the caller.
        return 0;
    }
}

}  // namespace talvero::pages
