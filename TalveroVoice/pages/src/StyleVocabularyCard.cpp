#include "talvero/pages/StyleVocabularyCard.h"

#include "talvero/ModelContext.h"
#include "talvero/StoreError.h"

namespace talvero::pages {

CleanupMode selectedCleanupMode(std::string_view cleanupModeRaw) {
    return cleanupModeFromRawValue(cleanupModeRaw).value_or(CleanupMode::verbatim);
}

std::string vocabularyButtonTitle(std::int64_t count) { return std::to_string(count) + " words"; }

std::int64_t vocabularyEntryCount(ModelContext* context) {
    if (!context) return 0;
    try {
        return static_cast<std::int64_t>(context->vocabularyEntries().size());
    } catch (const StoreError&) {
        return 0;
    }
}

}  // namespace talvero::pages
