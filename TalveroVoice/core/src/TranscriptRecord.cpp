/*
 * Builds a transcript record from separate arguments or from a Values bundle, and turns a record
 * back into such a bundle. The first constructor hands over to the second with a random id, the
 * current time and no favorite mark.
 */
#include "talvero/TranscriptRecord.h"

#include "UnicodeText.h"

#include <utility>

namespace talvero {

TranscriptRecord::TranscriptRecord(std::string newRawText, std::string newText, double newDuration,
                                   std::string newLanguage, std::string newModelID, TranscriptSource newSource,
                                   std::optional<std::string> newAppName, std::optional<std::string> newNotes)
    : TranscriptRecord(Values{Uuid::random(), std::move(newRawText), std::move(newText), Clock::now(), newDuration,
                              std::move(newLanguage), std::move(newModelID), std::string(rawValue(newSource)),
                              std::move(newAppName), false, std::move(newNotes)}) {}

TranscriptRecord::TranscriptRecord(Values values)
    : id(values.id),
      rawText(std::move(values.rawText)),
      text(std::move(values.text)),
      createdAt(values.createdAt),
      duration(values.duration),
      language(std::move(values.language)),
      modelID(std::move(values.modelID)),
      sourceRaw(std::move(values.sourceRaw)),
      appName(std::move(values.appName)),
      isFavorite(values.isFavorite),
      notes(std::move(values.notes)) {}

// An unknown raw value reads as dictation, but sourceRaw keeps the original string, so values()
// passes it on unchanged.
TranscriptSource TranscriptRecord::source() const {
    return transcriptSourceFromRawValue(sourceRaw.get()).value_or(TranscriptSource::dictation);
}

// Canonical equality ignores how accents are encoded: "é" as one code point or as "e" plus an
// accent is no edit.
bool TranscriptRecord::isEdited() const { return !detail::canonicallyEqual(text.get(), rawText.get()); }

// Filled by position: swapping rawText and text would still compile.
TranscriptRecord::Values TranscriptRecord::values() const {
    return Values{id, rawText, text, createdAt, duration, language, modelID, sourceRaw, appName, isFavorite, notes};
}

}  // namespace talvero
