/*
 * Builds vocabulary entries and copies them back out as plain Values. The two-argument constructor
 * fills in a random id, the enabled flag and the current time, then delegates.
 */
#include "talvero/VocabularyEntry.h"

#include "UnicodeText.h"

#include <utility>

namespace talvero {

VocabularyEntry::VocabularyEntry(std::string newTerm, std::string newReplacement)
    : VocabularyEntry(Values{Uuid::random(), std::move(newTerm), std::move(newReplacement), true, Clock::now()}) {}

VocabularyEntry::VocabularyEntry(Values values)
    : id(values.id),
      term(std::move(values.term)),
      replacement(std::move(values.replacement)),
      isEnabled(values.isEnabled),
      createdAt(values.createdAt) {}

// Trimmed first, so a replacement made of blanks counts as none.
bool VocabularyEntry::hasReplacement() const { return !detail::trimmedUtf8(replacement.get()).empty(); }

VocabularyEntry::Values VocabularyEntry::values() const { return Values{id, term, replacement, isEnabled, createdAt}; }

}  // namespace talvero
