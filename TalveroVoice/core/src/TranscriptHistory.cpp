#include "talvero/TranscriptHistory.h"

#include "talvero/ModelContext.h"
#include "talvero/StoreError.h"
#include "talvero/UserDefaults.h"

#include <unicode/calendar.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace talvero {

TranscriptHistory::TranscriptHistory(Dependencies dependencies) : deps_(std::move(dependencies)) {}

bool TranscriptHistory::saveTranscriptRecord(const std::string& rawText, const std::string& text,
                                             const TranscriptionOutput& output, TranscriptSource source,
                                             double duration, std::optional<Uuid> id) {
    auto record = std::make_shared<TranscriptRecord>(TranscriptRecord::Values{
        id.value_or(Uuid::random()), rawText, text, deps_.clock->now(), duration,
        deps_.settings.stringValue("languageCode").value_or("auto"), output.modelID, std::string(rawValue(source)),
        deps_.lastApplication ? deps_.lastApplication() : std::nullopt, false, std::nullopt});
    return insertRecord(record);
}

bool TranscriptHistory::insertRecord(const std::shared_ptr<TranscriptRecord>& record) {
    bool saved = false;
    try {
        try {
            deps_.context.insert(record);
        } catch (const StoreError& error) {
            if (error.code() != StoreError::Code::duplicateID) throw;
            // Its id taken: the transcript of the same recording is stored,
            // or waits in the context from a save that failed. Saved only
            // once nothing of it is left to write.
        }
        deps_.context.save();
        saved = true;
    } catch (const StoreError& error) {
        lastRefusal_ = error.code() == StoreError::Code::readOnly ? std::string(error.what()) : error.reason();
        if (error.code() == StoreError::Code::readOnly) {
            // No save will write it: not shown as if it were kept (its
            // recording waits to be transcribed again).
            deps_.context.remove(*record);
            return false;
        }
        // The record stays in the context; the next save writes it.
    }
    deps_.lastRecordID.set(record->id.get());
    pruneHistory();
    return saved;
}

void TranscriptHistory::appendLiveTranscript(const std::string& rawText, const std::string& text,
                                             const TranscriptionOutput& output, double duration) {
    ModelContext::RecordPtr record;
    if (deps_.liveSessionRecordID) {
        try {
            record = deps_.context.transcript(*deps_.liveSessionRecordID);
        } catch (const StoreError&) {
            // Unreadable: the segment starts a new record.
        }
    }
    if (record && secondsBetween(record->createdAt, deps_.clock->now()) < kLiveRecordWindowSeconds) {
        const std::string& stored = record->text.get();
        const char* separator = !stored.empty() && stored.back() == '\n' ? "" : " ";
        record->text = stored + separator + text;
        record->rawText = record->rawText.get() + "\n" + rawText;
        record->duration = record->duration.get() + duration;
        deps_.lastRecordID.set(record->id.get());
        try {
            deps_.context.save();
        } catch (const StoreError&) {
            // Kept in the context for the next save.
        }
        return;
    }
    saveTranscriptRecord(rawText, text, output, TranscriptSource::live, duration);
    deps_.liveSessionRecordID = deps_.lastRecordID.get();
}

void TranscriptHistory::pruneHistory() { talvero::pruneHistory(deps_.context, deps_.settings, *deps_.clock); }

std::optional<WallTime> retentionCutoff(WallTime now, long long retentionDays) {
    if (retentionDays <= 0 || retentionDays > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The user's calendar and time zone: a day across a daylight-saving change
    // is 23 or 25 hours long.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status)) return std::nullopt;
    const auto nowMillis = std::chrono::floor<std::chrono::milliseconds>(now);
    calendar->setTime(static_cast<UDate>(nowMillis.time_since_epoch().count()), status);
    calendar->add(UCAL_DATE, -static_cast<std::int32_t>(retentionDays), status);
    const UDate cutoffMillis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // The calendar works in whole milliseconds; the step back is exact, so the
    // cutoff keeps the sub-millisecond part of now.
    const auto step = std::chrono::milliseconds(
        nowMillis.time_since_epoch().count() - static_cast<std::int64_t>(std::llround(cutoffMillis)));
    return now - step;
}

void pruneHistory(ModelContext& context, const UserDefaultsReader& settings, const Clock& clock) {
    const double days = settings.numberValue("retentionDays").value_or(0);
    if (!(days >= 1) || days > static_cast<double>(std::numeric_limits<std::int32_t>::max())) return;
    const auto cutoff = retentionCutoff(clock.now(), static_cast<long long>(days));
    if (!cutoff) return;
    std::vector<ModelContext::RecordPtr> expired;
    try {
        expired = context.transcriptsCreatedBefore(*cutoff);
    } catch (const StoreError&) {
        return;
    }
    if (expired.empty()) return;
    for (const auto& record : expired) context.remove(*record);
    try {
        context.save();
    } catch (const StoreError& error) {
        // The deletions stay in the context for the next save, unless no
        // save will write them: then the rows are shown as they are stored.
        if (error.code() == StoreError::Code::readOnly) {
            for (const auto& record : expired) context.insert(record);
        }
    }
}

void clearHistory(ModelContext& context) {
    std::vector<ModelContext::RecordPtr> records;
    try {
        records = context.transcriptsNewestFirst();
    } catch (const StoreError&) {
        return;
    }
    for (const auto& record : records) context.remove(*record);
    try {
        context.save();
    } catch (const StoreError&) {
        // The deletions stay in the context for the next save.
    }
}

}  // namespace talvero
