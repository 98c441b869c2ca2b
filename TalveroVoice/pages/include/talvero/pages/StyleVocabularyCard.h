#pragma once
// The "Style & vocabulary" card's logic: the cleanup menu's face, the
// vocabulary button's title and the entry count it shows. Main thread only.

#include "talvero/CleanupMode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace talvero {
class ModelContext;
}

namespace talvero::pages {

// The mode `cleanupModeRaw` names; verbatim for any other text.
CleanupMode selectedCleanupMode(std::string_view cleanupModeRaw);

// "1 word", "12 words", "1,234 words": the count as `locale` writes it.
std::string vocabularyButtonTitle(std::int64_t count, const std::string& locale = {});

// Every vocabulary entry of the store, enabled or not; 0 when there is no
// context or the fetch fails. Asked at each redraw, not a live query.
std::int64_t vocabularyEntryCount(ModelContext* context);

}  // namespace talvero::pages
