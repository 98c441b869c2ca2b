/*
 * Reduces a transcript record to word counts of its current and its raw text plus its descriptive
 * fields, leaving the text itself behind.
 */
#include "talvero/TranscriptTally.h"

#include "talvero/TranscriptRecord.h"
#include "talvero/WordCount.h"

namespace talvero {

TranscriptTally TranscriptTally::of(const TranscriptRecord& record) {
    return TranscriptTally{record.createdAt,          countWords(record.text.get()), countWords(record.rawText.get()),
                           record.duration,           record.language,               record.sourceRaw,
                           record.appName};
}

}  // namespace talvero
