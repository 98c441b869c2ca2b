#pragma once
// One saved transcript (a dictation, a live-listening session, a note or a
// transcribed file) with its text before and after cleanup.
//
// A record is an object, not a value: two records are equal, and hash alike,
// exactly when they are the same object; the store keeps one live object per
// row. Each property is an Observable that tells its observers when it
// changes, so views showing a record refresh. Not thread-safe: main thread only.

#include "platform/observe/Observable.h"
#include "talvero/TranscriptSource.h"
#include "talvero/Uuid.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace talvero {

class TranscriptRecord {
public:
    using Clock = std::chrono::system_clock;

    // Every stored column, in declaration order: what the store reads back into a record.
    struct Values {
        Uuid id;
        std::string rawText;
        std::string text;
        Clock::time_point createdAt;
        double duration = 0;  // seconds of audio
        std::string language;
        std::string modelID;
        std::string sourceRaw;
        std::optional<std::string> appName;
        bool isFavorite = false;
        std::optional<std::string> notes;
    };

    // A new record: a fresh random id, createdAt now, not a favourite.
    TranscriptRecord(std::string newRawText, std::string newText, double newDuration, std::string newLanguage,
                     std::string newModelID, TranscriptSource newSource,
                     std::optional<std::string> newAppName = std::nullopt,
                     std::optional<std::string> newNotes = std::nullopt);
    // A record with the given stored values (as read from the store).
    explicit TranscriptRecord(Values values);

    TranscriptRecord(const TranscriptRecord&) = delete;
    TranscriptRecord& operator=(const TranscriptRecord&) = delete;

    platform::Observable<Uuid> id;
    platform::Observable<std::string> rawText;  // as recognised, before cleanup (UTF-8)
    platform::Observable<std::string> text;     // the final text; user edits change it
    platform::Observable<Clock::time_point> createdAt;
    platform::Observable<double> duration;       // seconds of audio
    platform::Observable<std::string> language;  // recognition language code; "auto" = detected
    platform::Observable<std::string> modelID;
    platform::Observable<std::string> sourceRaw;               // raw value of the TranscriptSource
    platform::Observable<std::optional<std::string>> appName;  // the target application, when known
    platform::Observable<bool> isFavorite;
    platform::Observable<std::optional<std::string>> notes;

    // The source whose raw value is sourceRaw; any other text (empty, unknown) gives dictation.
    TranscriptSource source() const;
    // text differs from rawText; canonically equivalent texts (same NFC form) are equal.
    bool isEdited() const;
    // A copy of every stored column.
    Values values() const;

    friend bool operator==(const TranscriptRecord& a, const TranscriptRecord& b) { return &a == &b; }
};

}  // namespace talvero

template <>
struct std::hash<talvero::TranscriptRecord> {
    std::size_t operator()(const talvero::TranscriptRecord& record) const noexcept {
        return std::hash<const void*>{}(&record);
    }
};
