#pragma once
// The operations that write transcripts into the store: one new record per
// dictation, one growing record per live-listening session, and the pruning
// of records older than the retention setting. The application environment
// owns one and keeps the state it reads and writes (lastRecordID,
// liveSessionRecordID). A failed save is reported (false) and leaves the
// changes in the context for the next save, but on a store that cannot be
// written at all.
//
// Not thread-safe: main thread only.

#include "platform/observe/Observable.h"
#include "talvero/Clock.h"
#include "talvero/TranscriptSource.h"
#include "talvero/TranscriptionEngine.h"
#include "talvero/Uuid.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvero {

class ModelContext;
class TranscriptRecord;
class UserDefaultsReader;

class TranscriptHistory {
public:
    // A live session keeps appending to its record while the record is younger than this.
    static constexpr double kLiveRecordWindowSeconds = 300;

    struct Dependencies {
        ModelContext& context;
        const UserDefaultsReader& settings;  // "languageCode", "retentionDays"
        std::shared_ptr<const Clock> clock;
        // The application that was frontmost, read when a record is created.
        std::function<std::optional<std::string>()> lastApplication;
        // The record written or extended last; observers see each change.
        platform::Observable<std::optional<Uuid>>& lastRecordID;
        // The record the current live session appends to; the caller clears
        // it when live listening starts and stops.
        std::optional<Uuid>& liveSessionRecordID;
    };

    explicit TranscriptHistory(Dependencies dependencies);

    // Inserts a new record (language = the languageCode setting as stored,
    // appName = lastApplication; `id`, or a new one), saves, sets
    // lastRecordID, then prunes. True when the save wrote it.
    bool saveTranscriptRecord(const std::string& rawText, const std::string& text, const TranscriptionOutput& output,
                              TranscriptSource source, double duration, std::optional<Uuid> id = std::nullopt);

    // Inserts a record made by the caller, saves, sets lastRecordID, then
    // prunes. True when the save wrote it, also a record of this id kept from
    // a save that failed. A store that cannot be written (StoreError(readOnly))
    // gets nothing: the record is taken out again.
    bool insertRecord(const std::shared_ptr<TranscriptRecord>& record);

    // Extends the live session's record while it is younger than 300 s (text
    // joined with one space, or nothing after a line break; rawText with a line
    // break; durations summed; no pruning); otherwise, or when the record is
    // gone (a running "Delete everything" counts it gone), starts a new live
    // record and makes it the session's record.
    void appendLiveTranscript(const std::string& rawText, const std::string& text, const TranscriptionOutput& output,
                              double duration);

    // Deletes records created before the retention cutoff; retentionDays 0 or
    // less keeps everything.
    void pruneHistory();

    // Why the last save that did not write its record was refused, in the
    // user's words with the way out ("the transcript store ..."); empty when
    // it is not known.
    const std::string& lastRefusal() const { return lastRefusal_; }

private:
    Dependencies deps_;
    std::string lastRefusal_;
};

// The retention cutoff: `retentionDays` calendar days (local time zone, so a
// daylight-saving change keeps the wall-clock time) before `now`; nothing for
// 0 or fewer days or when the calendar cannot go back that far. A record
// created exactly at the cutoff is kept.
std::optional<WallTime> retentionCutoff(WallTime now, long long retentionDays);

// Deletes records created strictly before the cutoff of the "retentionDays"
// setting and saves once. Fetch and save failures are ignored.
void pruneHistory(ModelContext& context, const UserDefaultsReader& settings, const Clock& clock);

// Deletes every transcript record and saves once (vocabulary entries stay).
// Fetch and save failures are ignored; unsaved deletions stay in the context.
void clearHistory(ModelContext& context);

}  // namespace talvero
