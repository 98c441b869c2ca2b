#pragma once
// A real SQLite transcript store in a scratch folder, filled with records at
// chosen times, for the pages' tests and benchmarks. Times are given as
// seconds since 1970; the Berlin helpers below pick instants around the
// 2026 spring daylight-saving change (29 March, 02:00 -> 03:00).
// Links talvero_core.

#include "TestSupport.h"

#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/TranscriptRecord.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvtest {

using FixtureTime = std::chrono::system_clock::time_point;

inline FixtureTime unixTime(long long seconds) { return FixtureTime(std::chrono::seconds(seconds)); }

// Berlin wall-clock instants: 2026-03-28 00:00 +01:00 and hours from there.
inline constexpr long long kBerlinMarch28 = 1774652400;
// `day` days after 28 March 2026 (negative: before), at `hour`:`minute`
// Berlin time (+01:00 up to 28 March, +02:00 from 30 March; 29 March switches at 02:00).
inline FixtureTime berlinTime(int day, int hour, int minute = 0) {
    const bool summer = day > 1 || (day == 1 && hour >= 3);
    const long long midnightUtc = kBerlinMarch28 + day * 86400LL;
    return unixTime(midnightUtc + hour * 3600LL + minute * 60LL - (summer ? 3600 : 0));
}

// One record to store; an empty rawText stores the text as the raw text too.
struct FixtureRecord {
    FixtureRecord(std::string text_, std::string rawText_, FixtureTime createdAt_, double duration_ = 0,
                  std::string language_ = "en", std::string sourceRaw_ = "dictation",
                  std::optional<std::string> appName_ = std::nullopt, bool isFavorite_ = false,
                  std::optional<std::string> notes_ = std::nullopt)
        : text(std::move(text_)), rawText(std::move(rawText_)), createdAt(createdAt_), duration(duration_),
          language(std::move(language_)), sourceRaw(std::move(sourceRaw_)), appName(std::move(appName_)),
          isFavorite(isFavorite_), notes(std::move(notes_)) {}

    std::string text;
    std::string rawText;
    FixtureTime createdAt;
    double duration;
    std::string language;
    std::string sourceRaw;
    std::optional<std::string> appName;
    bool isFavorite;
    std::optional<std::string> notes;
};

// A store at `file` holding `count` dictations, "said 0" (raw "um said 0")
// at `latest` and each next one a minute before; saved and closed again.
inline void writeSaidDictations(const std::filesystem::path& file, int count, FixtureTime latest) {
    auto container = talvero::ModelContainer::open(file);
    for (int i = 0; i < count; ++i) {
        talvero::TranscriptRecord::Values values;
        values.id = talvero::Uuid::random();
        values.rawText = "um said " + std::to_string(i);
        values.text = "said " + std::to_string(i);
        values.createdAt = latest - std::chrono::minutes(i);
        values.duration = 1;
        values.language = "en";
        values.modelID = "parakeet-ultra";
        values.sourceRaw = "dictation";
        container->mainContext().insert(std::make_shared<talvero::TranscriptRecord>(std::move(values)));
    }
    container->mainContext().save();
}

class TranscriptFixtureStore {
public:
    TranscriptFixtureStore() : container_(talvero::ModelContainer::open(dir_ / "Vurer.store")) {}

    talvero::ModelContext& context() { return container_->mainContext(); }
    talvero::ModelContainer& container() { return *container_; }

    // Inserts without saving (callers save once).
    std::shared_ptr<talvero::TranscriptRecord> add(const FixtureRecord& fixture) {
        talvero::TranscriptRecord::Values values;
        values.id = talvero::Uuid::random();
        values.rawText = fixture.rawText.empty() ? fixture.text : fixture.rawText;
        values.text = fixture.text;
        values.createdAt = fixture.createdAt;
        values.duration = fixture.duration;
        values.language = fixture.language;
        values.modelID = "parakeet-ultra";
        values.sourceRaw = fixture.sourceRaw;
        values.appName = fixture.appName;
        values.isFavorite = fixture.isFavorite;
        values.notes = fixture.notes;
        auto record = std::make_shared<talvero::TranscriptRecord>(std::move(values));
        context().insert(record);
        return record;
    }

    void addAll(const std::vector<FixtureRecord>& fixtures) {
        for (const auto& fixture : fixtures) add(fixture);
        context().save();
    }

    std::vector<std::shared_ptr<talvero::TranscriptRecord>> newestFirst() {
        return context().transcriptsNewestFirst();
    }

    // Several weeks of records around the spring change: every source, an
    // unknown source, application names (iPhone variants, audio files, case
    // variants, none, empty), languages ("auto", "de", "", "EN"), notes and
    // favourites. "Now" for it is berlinTime(3, 10) (31 March 2026, 10:00).
    void addStandardSet() {
        addAll({
            {"Ship the build today", "um ship the the build today", berlinTime(3, 9, 30), 4.5, "auto", "dictation", "Slack"},
            {"Call Maren about the café", "", berlinTime(3, 8, 0), 3.0, "de", "live", "Mail"},
            {"Note to self", "", berlinTime(2, 22, 0), 2.0, "", "note", std::nullopt, false, "buy milk"},
            {"Ten words in this one sentence for the busy day", "", berlinTime(1, 4, 59), 30.0, "EN", "file",
             "Meeting.M4A"},
            {"Evening recap", "", berlinTime(0, 21, 59), 10.0, "auto", "whisper", "iPhone companion"},
            {"", "raw only words", berlinTime(0, 12, 0), 1.0, "auto", "dictation", ""},
            {"slack again", "", berlinTime(-1, 16, 59), 5.0, "en", "dictation", "slack", true},
            {"phone dictation", "", berlinTime(-10, 5, 0), 6.0, "en", "dictation", "IPHONE"},
            {"old memo", "", berlinTime(-30, 10, 0), 60.0, "de", "dictation", "Notes"},
        });
    }

private:
    ScratchDir dir_;
    std::unique_ptr<talvero::ModelContainer> container_;
};

}  // namespace tvtest
