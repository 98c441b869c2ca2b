// Writing transcripts: a record per dictation, one growing record per live
// session (the 300 s window), and retention pruning to the exact cutoff.

#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/UserDefaults.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using talvero::TranscriptHistory;
using talvero::TranscriptSource;

// Throws if no record has been saved yet, since value needs a set id; the result is null when the
// id is set but the context has no such record.
talvero::ModelContext::RecordPtr lastRecord(talvero::ModelContext& context,
                                           const platform::Observable<std::optional<talvero::Uuid>>& id) {
    return context.transcript(id.get().value());
}

// Gives each test a fresh in-memory store, settings, a clock that moves only when told, and one
// history over them. The tests steer the history through these members: the settings and
// frontmost_ feed new records, lastRecordID_ tells of the last one, and liveSessionRecordID_ names
// the record that live segments go to.
class TranscriptHistoryTest : public ::testing::Test {
protected:
    TranscriptHistoryTest() {
        settings_.set("languageCode", std::string("auto"));
    }

    // The text here should turn up in no record: the raw and cleaned texts are passed beside it,
    // and only the model is compared.
    talvero::TranscriptionOutput output(const std::string& model = "parakeet-v3") const {
        return {"ignored", 0.9F, 3, 0.2, model};
    }

    talvero::ModelContext& context() { return container_->mainContext(); }
    // The leading :: is needed because this member hides the free function of the same name.
    talvero::ModelContext::RecordPtr lastRecord() { return ::lastRecord(context(), lastRecordID_); }

    std::unique_ptr<talvero::ModelContainer> container_ = talvero::ModelContainer::inMemory();
    talvero::MemoryUserDefaults settings_;
    std::shared_ptr<talvero::ManualClock> clock_ = std::make_shared<talvero::ManualClock>(storetest::at(1'780'000'000));
    std::optional<std::string> frontmost_ = "Text Editor";
    platform::Observable<std::optional<talvero::Uuid>> lastRecordID_;
    std::optional<talvero::Uuid> liveSessionRecordID_;
    // Stands last because members are built in the order they are declared, and it takes the ones
    // above. The app name is asked for through a callback, so a test can change frontmost_ between
    // saves.
    TranscriptHistory history_{{context(), settings_, clock_, [this] { return frontmost_; }, lastRecordID_,
                                liveSessionRecordID_}};
};

TEST_F(TranscriptHistoryTest, SavedRecordTakesEveryValueFromItsInputs) {
    struct Row {
        const char* language;
        TranscriptSource source;
        std::optional<std::string> app;
        const char* sourceRaw;
    };
    // A language code is stored as it is set, even an unknown one, and a missing app stays
    // missing.
    const std::vector<Row> rows{{"auto", TranscriptSource::dictation, "Text Editor", "dictation"},
                                {"de", TranscriptSource::file, std::nullopt, "file"},
                                {"xx-unknown", TranscriptSource::note, "Mail", "note"}};
    for (const auto& row : rows) {
        settings_.set("languageCode", std::string(row.language));
        frontmost_ = row.app;
        // Counted afresh for each row: one save must announce the new id exactly once.
        int changes = 0;
        auto watch = lastRecordID_.observe([&changes](const auto&) { ++changes; });
        history_.saveTranscriptRecord("um hello there", "Hello there.", output("whisper-small"), row.source, 4.5);
        EXPECT_EQ(changes, 1);
        const auto record = lastRecord();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->rawText.get(), "um hello there");
        EXPECT_EQ(record->text.get(), "Hello there.");
        EXPECT_EQ(record->createdAt.get(), clock_->now());
        EXPECT_EQ(record->duration.get(), 4.5);
        EXPECT_EQ(record->language.get(), row.language);
        EXPECT_EQ(record->modelID.get(), "whisper-small");
        EXPECT_EQ(record->sourceRaw.get(), row.sourceRaw);
        EXPECT_EQ(record->appName.get(), row.app);
        EXPECT_FALSE(record->isFavorite.get());
        EXPECT_FALSE(record->notes.get());
        EXPECT_FALSE(context().hasChanges()) << "saved at once";
    }
    // With no language set, the record falls back to auto.
    settings_.remove("languageCode");
    history_.saveTranscriptRecord("a", "a", output(), TranscriptSource::dictation, 1);
    EXPECT_EQ(lastRecord()->language.get(), "auto");
    EXPECT_EQ(context().transcriptsNewestFirst().size(), rows.size() + 1);
}

TEST_F(TranscriptHistoryTest, LiveSegmentsGrowOneRecordWhileItIsYoungerThan300Seconds) {
    // (seconds after the session record's creation, new record expected)
    struct Step {
        std::chrono::milliseconds at;
        bool newRecord;
    };
    // A session record takes segments while its age, counted from its creation and not from the
    // last segment, is under 300 s. The second record starts at 300 s, so at 599.999 s it is
    // 299.999 s old and still grows; at 600 s a third begins, though the last segment came only 1
    // ms before.
    const std::vector<Step> steps{{0ms, true},       {10'000ms, false},  {299'000ms, false},
                                  {300'000ms, true}, {310'000ms, false}, {599'999ms, false},
                                  {600'000ms, true}};
    const auto start = clock_->now();
    std::optional<talvero::Uuid> current;
    std::size_t records = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        clock_->set(start + steps[i].at);
        // The app changes at each step, so the check for App 3 below shows that a record keeps the
        // app it was created in.
        frontmost_ = "App " + std::to_string(i);
        history_.appendLiveTranscript("raw " + std::to_string(i), "text " + std::to_string(i), output(), 2.0);
        if (steps[i].newRecord) {
            ++records;
            EXPECT_NE(lastRecordID_.get(), current);
            current = lastRecordID_.get();
        }
        EXPECT_EQ(lastRecordID_.get(), current);
        EXPECT_EQ(liveSessionRecordID_, current);
        EXPECT_EQ(context().transcriptsNewestFirst().size(), records);
    }
    const auto all = context().transcriptsNewestFirst();
    ASSERT_EQ(all.size(), 3U);
    const auto& second = *all[1];  // created at 300 s, extended at 310 s and 599.999 s
    // Cleaned text is joined with a space and raw text with a line break, and the three segments
    // of 2 s add up to 6.
    EXPECT_EQ(second.text.get(), "text 3 text 4 text 5");
    EXPECT_EQ(second.rawText.get(), "raw 3\nraw 4\nraw 5");
    EXPECT_EQ(second.duration.get(), 6.0);
    EXPECT_EQ(second.createdAt.get(), start + 300s);
    EXPECT_EQ(second.appName.get(), "App 3");
    EXPECT_EQ(second.sourceRaw.get(), "live");
    EXPECT_EQ(all[2]->text.get(), "text 0 text 1 text 2");
    EXPECT_EQ(all[0]->text.get(), "text 6");
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(TranscriptHistoryTest, SeparatorIsNothingAfterALineBreakAndOneSpaceOtherwise) {
    struct Case {
        const char* stored;
        const char* added;
        const char* expected;
    };
    // Only the end of the stored text counts. A trailing line break gets nothing after it;
    // otherwise one space is added, even to empty text, which gives a leading space, or after a
    // space, which gives two.
    const std::vector<Case> cases{{"First.", "Second.", "First. Second."},
                                  {"First.\n", "Second.", "First.\nSecond."},
                                  {"First.\n\n", "Second.", "First.\n\nSecond."},
                                  {"", "Second.", " Second."},
                                  {"First. ", "Second.", "First.  Second."}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        // Without this the next case would grow the record of the one before, as the clock stands
        // still.
        liveSessionRecordID_.reset();
        history_.appendLiveTranscript("r1", testCase.stored, output(), 1);
        history_.appendLiveTranscript("r2", testCase.added, output(), 1);
        EXPECT_EQ(lastRecord()->text.get(), testCase.expected);
        EXPECT_EQ(lastRecord()->rawText.get(), "r1\nr2");
    }
}

TEST_F(TranscriptHistoryTest, DeletedOrClearedSessionRecordStartsANewOne) {
    history_.appendLiveTranscript("a", "a", output(), 1);
    const auto first = lastRecordID_.get();
    context().remove(*context().transcript(first.value()));
    context().save();
    // Five seconds is well inside the window, so the missing record, not its age, is what starts a
    // new one.
    clock_->advance(5s);
    history_.appendLiveTranscript("b", "b", output(), 1);
    const auto second = lastRecordID_.get();
    EXPECT_NE(second, first);
    EXPECT_EQ(lastRecord()->text.get(), "b");

    // Listening stopped and started again within the window.
    liveSessionRecordID_.reset();
    clock_->advance(5s);
    history_.appendLiveTranscript("c", "c", output(), 1);
    EXPECT_NE(lastRecordID_.get(), second);
    EXPECT_EQ(liveSessionRecordID_, lastRecordID_.get());
    EXPECT_EQ(context().transcriptsNewestFirst().size(), 2U);
}

TEST_F(TranscriptHistoryTest, NewRecordPrunesAndAnAppendDoesNot) {
    settings_.set("retentionDays", 30.0);
    history_.appendLiveTranscript("live", "live", output(), 1);
    // One day older than the 30 kept, and put in after the live record, whose creation would
    // otherwise have pruned it.
    auto old = storetest::record("old", clock_->now() - std::chrono::hours(24 * 31));
    context().insert(old);
    context().save();

    clock_->advance(10s);
    // This goes into the live record from above, now 10 s old, so no record is created and nothing
    // is pruned.
    history_.appendLiveTranscript("more", "more", output(), 1);
    EXPECT_TRUE(context().transcript(old->id.get())) << "an append does not prune";

    clock_->advance(10s);
    history_.saveTranscriptRecord("dictated", "dictated", output(), TranscriptSource::dictation, 1);
    EXPECT_FALSE(context().transcript(old->id.get()));
    EXPECT_EQ(context().transcriptsNewestFirst().size(), 2U);
}

TEST_F(TranscriptHistoryTest, RetentionKeepsTheRecordExactlyAtTheCutoff) {
    const auto now = clock_->now() + 123456789ns;  // sub-millisecond part kept
    clock_->set(now);
    // The clock stands still from here, so pruneHistory works from the same moment and its cutoff
    // can be met to the nanosecond.
    const auto cutoff = talvero::retentionCutoff(now, 30);
    ASSERT_TRUE(cutoff);
    auto atCutoff = storetest::record("at cutoff", *cutoff);
    auto justBefore = storetest::record("just before", *cutoff - 1ns);
    auto recent = storetest::record("recent", now - 1h);
    for (const auto& record : {atCutoff, justBefore, recent}) context().insert(record);
    context().save();

    // (retentionDays setting, records left)
    struct Case {
        std::optional<double> days;
        std::size_t left;
    };
    // The order matters, because a pruned record does not come back. No setting, zero and a
    // negative number keep all three records; 30, which comes last, takes away only the one a
    // nanosecond before the cutoff.
    for (const Case& testCase : {Case{std::nullopt, 3}, Case{0.0, 3}, Case{-5.0, 3}, Case{30.0, 2}}) {
        if (testCase.days) settings_.set("retentionDays", *testCase.days);
        talvero::pruneHistory(context(), settings_, *clock_);
        EXPECT_EQ(context().transcriptsNewestFirst().size(), testCase.left);
    }
    EXPECT_TRUE(context().transcript(atCutoff->id.get()));
    EXPECT_FALSE(context().transcript(justBefore->id.get()));
    EXPECT_FALSE(context().hasChanges());
}

TEST(TranscriptHistoryFileTest, RecordOfAFailedSaveIsKeptAndWrittenByTheNextSave) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "Vurer.store";
    auto container = talvero::ModelContainer::open(file);
    storetest::WritingHistory writing(container->mainContext(), std::make_shared<talvero::ManualClock>());
    TranscriptHistory& history = writing.history;
    auto& lastRecordID = writing.lastRecordID;
    const talvero::TranscriptionOutput output{"x", 1, 1, 1, "m"};

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock for this second connection, so the container
    // cannot write until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    history.saveTranscriptRecord("first", "First.", output, TranscriptSource::dictation, 1);
    // The new id is announced even though the write failed, and the record waits in the context as
    // an unsaved change.
    const auto first = lastRecordID.get();
    ASSERT_TRUE(first);
    EXPECT_TRUE(container->mainContext().transcript(*first));
    EXPECT_TRUE(container->mainContext().hasChanges());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 0);

    // This save also writes what is still pending, so both records reach the file.
    history.saveTranscriptRecord("second", "Second.", output, TranscriptSource::dictation, 1);
    EXPECT_FALSE(container->mainContext().hasChanges());
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 2);
    EXPECT_FALSE(lastRecord(container->mainContext(), lastRecordID)->appName.get());
}

// A note saved again after "Not saved" (its record kept in the context from
// the failed save) is told saved only once the store holds it: before, its id
// being taken counted as stored, its recording went and the note was lost.
TEST(TranscriptHistoryFileTest, ARecordSavedAgainAfterAFailedSaveIsSavedOnlyOnceWritten) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "Vurer.store";
    auto container = talvero::ModelContainer::open(file);
    storetest::WritingHistory writing(container->mainContext(), std::make_shared<talvero::ManualClock>());
    TranscriptHistory& history = writing.history;
    const talvero::Uuid id = talvero::Uuid::random();
    // Builds a new record object with the same id at each call, as a second attempt to save would.
    const auto note = [&] { return storetest::record("note", storetest::at(1'776'247'200), id); };

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(history.insertRecord(note()));
    EXPECT_FALSE(history.insertRecord(note())) << "the store still takes nothing";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 0);

    // Two failed attempts came before under this id; the count of 1 shows that the note is not
    // written once for each attempt.
    EXPECT_TRUE(history.insertRecord(note()));
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 1);
    EXPECT_FALSE(container->mainContext().hasChanges());
}

TEST(RetentionCutoffTest, CountsCalendarDaysAcrossADaylightSavingChange) {
    // The default time zone belongs to the whole process, so it is kept here and put back after
    // the call.
    std::unique_ptr<icu::TimeZone> previous(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    // 2026-04-15 12:00 in Berlin (summer time, UTC+2); 30 days earlier is
    // 2026-03-16 12:00 (winter time, UTC+1): one hour short of 30 x 24 hours.
    const talvero::WallTime now = storetest::at(1'776'247'200);
    const auto cutoff = talvero::retentionCutoff(now, 30);
    // Put back before the checks, since a failing ASSERT leaves the test at once. adoptDefault
    // takes ownership, hence the release.
    icu::TimeZone::adoptDefault(previous.release());
    ASSERT_TRUE(cutoff);
    EXPECT_EQ(now - *cutoff, std::chrono::hours(24 * 30 - 1));
    // Zero or fewer days give no cutoff at all, in line with the prune test, where such settings
    // keep every record.
    EXPECT_FALSE(talvero::retentionCutoff(now, 0));
    EXPECT_FALSE(talvero::retentionCutoff(now, -1));
}

}  // namespace
