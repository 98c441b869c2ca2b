// "Delete everything" on the store: short transactions on a thread of the
// context's own, the context and the save observers told on the main thread
// once the rows are gone, and a failure that keeps what was not deleted yet.
// Saves made while it runs go between its transactions and are on disk as
// they are made; a live segment for a record it deletes starts a kept one;
// a second one while it runs joins it, or runs again after a save.

#include "PostedToMain.h"
#include "SqliteModelContext.h"
#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/StoreError.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/TranscriptTally.h"
#include "talvero/UserDefaults.h"
#include "talvero/VocabularyEntry.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace {

using talvero::ModelContainer;
using talvero::ModelContext;
using talvero::StoreError;

struct Outcome {
    bool done = false;
    std::optional<StoreError> failure;
};

// Holds the deletion on its thread once it has deleted some rows, until released.
class DeletionPause {
public:
    std::function<void(std::int64_t)> after(std::int64_t rows) {
        return [this, rows](std::int64_t deleted) {
            std::unique_lock lock(mutex_);
            if (deleted < rows || paused_) return;
            paused_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        };
    }
    bool waitUntilPaused() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return paused_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    ~DeletionPause() { release(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool released_ = false;
};

talvero::detail::SqliteModelContext& sqliteContext(ModelContainer& container) {
    return dynamic_cast<talvero::detail::SqliteModelContext&>(container.mainContext());
}

class StoreBulkDeleteTest : public ::testing::Test {
protected:
    std::filesystem::path storeFile() const { return scratch_ / "Vurer.store"; }

    void addSaved(ModelContext& context, int count) {
        for (int i = 0; i < count; ++i) context.insert(storetest::record("saved " + std::to_string(i), storetest::at(i + 1)));
        context.save();
    }

    std::function<void(std::optional<StoreError>)> recordInto(Outcome& outcome) {
        return [&outcome](std::optional<StoreError> failure) {
            outcome.done = true;
            outcome.failure = std::move(failure);
        };
    }

    // Another connection takes the file's write lock, as a deletion of a
    // large store holds it for seconds.
    void holdWriteLock() {
        ASSERT_EQ(sqlite3_open(storeFile().c_str(), &other_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void releaseWriteLock() {
        ASSERT_EQ(sqlite3_exec(other_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other_);
        other_ = nullptr;
    }
    std::int64_t storedWithText(const std::string& text) {
        return storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord WHERE text = '" + text + "'");
    }

    tvtest::ScratchDir scratch_;
    tvtest::PostedToMain main_;
    sqlite3* other_ = nullptr;
};

TEST_F(StoreBulkDeleteTest, DeletesAwayFromTheCallerAndTellsTheMainThreadWhenDone) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 50);
    auto entry = std::make_shared<talvero::VocabularyEntry>("Maren", "Maren");
    context.insert(entry);
    context.save();
    int saves = 0;
    const auto watch = context.observeSaves([&] { ++saves; });

    // Another writer holds the lock: a deletion on the calling thread would
    // wait for it there and fail; one on a thread of its own waits there.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    // Returned with every row still there and nothing reported.
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 50);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(context.transcriptsNewestFirst().size(), 50u);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.failure) << outcome.failure->what();
    EXPECT_EQ(saves, 1);  // the pages reload once, before `done`
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 0);
    EXPECT_TRUE(context.transcriptsNewestFirst().empty());
    EXPECT_FALSE(context.hasChanges());
    // Vocabulary stays.
    EXPECT_EQ(context.vocabularyEntries().size(), 1u);
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM VocabularyEntry"), 1);
}

TEST_F(StoreBulkDeleteTest, UnsavedRecordsGoAndRecordsSavedMeanwhileStay) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 3);
    auto edited = context.transcriptsNewestFirst().front();
    edited->text = "edited, not saved";
    auto pending = storetest::record("inserted, not saved", storetest::at(100));
    context.insert(pending);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    // A dictation saved after the confirmation, while the deletion waits: it
    // is not part of "everything" as confirmed. (The pending changes go with this save.)
    auto later = storetest::record("said after the confirmation", storetest::at(200));
    context.insert(later);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    context.save();

    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.failure) << outcome.failure->what();
    const auto left = context.transcriptsNewestFirst();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front(), later);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 1);
    // The surviving record is still the context's: edits to it are saved.
    later->text = "changed";
    EXPECT_TRUE(context.hasChanges());
    context.save();
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord WHERE text = 'changed'"), 1);
}

TEST_F(StoreBulkDeleteTest, AFailureDeletesNothingAndIsReportedAsSuch) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 20);
    auto pending = storetest::record("inserted, not saved", storetest::at(100));
    context.insert(pending);
    // The 20th row refuses to go, after 19 others went in the same statement.
    storetest::runSQL(storeFile(),
                      "CREATE TRIGGER keep BEFORE DELETE ON TranscriptRecord WHEN old.text = 'saved 19' "
                      "BEGIN SELECT RAISE(ABORT, 'kept by the test'); END;");
    int saves = 0;
    const auto watch = context.observeSaves([&] { ++saves; });
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->code(), StoreError::Code::writeFailed);
    EXPECT_NE(std::string(outcome.failure->what()).find("kept by the test"), std::string::npos);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 20);
    // The context is as it was: the unsaved record is still waiting to be saved.
    EXPECT_EQ(context.transcriptsNewestFirst().size(), 21u);
    EXPECT_TRUE(context.hasChanges());
    context.save();
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 21);
}

TEST_F(StoreBulkDeleteTest, AStoreInMemoryDeletesTooAndStillReportsThroughTheMainThread) {
    auto container = ModelContainer::inMemory();
    auto& context = container->mainContext();
    addSaved(context, 10);
    std::vector<bool> cleared;
    const auto watch = context.observeTranscriptChanges(
        [&](const ModelContext::TranscriptChanges& changes) { cleared.push_back(changes.cleared); });
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    EXPECT_FALSE(outcome.done);
    // Saved before the end is handled: written at once; the pages reload at the end.
    auto later = storetest::record("said after the confirmation", storetest::at(200));
    context.insert(later);
    context.save();
    EXPECT_FALSE(context.hasChanges());
    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(context.transcriptsNewestFirst(), std::vector<ModelContext::RecordPtr>{later});
    EXPECT_EQ(cleared, (std::vector<bool>{false, true}));
    EXPECT_FALSE(context.hasChanges());
}

// The deletion held part-way: a dictation saved then is in the file at once,
// while rows it has not reached are still there, and stays after it and after a restart.
TEST_F(StoreBulkDeleteTest, ASaveWhileItRunsIsOnDiskAtOnceAndStays) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 30);
    DeletionPause pause;
    sqliteContext(*container).setDeletionTransactions(10, pause.after(10));
    std::vector<ModelContext::TranscriptChanges> told;
    const auto watch = context.observeTranscriptChanges(
        [&](const ModelContext::TranscriptChanges& changes) { told.push_back(changes); });
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    ASSERT_TRUE(pause.waitUntilPaused());

    auto dictation = storetest::record("said during the deletion", storetest::at(500));
    context.insert(dictation);
    EXPECT_NO_THROW(context.save());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(storedWithText("said during the deletion"), 1) << "not on disk as it was made";
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 21);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].cleared);
    ASSERT_EQ(told[0].changes.size(), 1u);
    EXPECT_EQ(told[0].changes[0].record, dictation);
    pause.release();

    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.failure) << outcome.failure->what();
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 1);
    EXPECT_EQ(context.transcriptsNewestFirst(), std::vector<ModelContext::RecordPtr>{dictation});
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].cleared);
    ASSERT_EQ(told[1].changes.size(), 1u) << "the pages learn what is left";
    EXPECT_EQ(told[1].changes[0].record, dictation);
    EXPECT_FALSE(told[1].changes[0].before);
    EXPECT_EQ(told[1].changes[0].after, talvero::TranscriptTally::of(*dictation));

    // And after a restart.
    container.reset();
    auto reopened = ModelContainer::open(storeFile());
    const auto left = reopened->mainContext().transcriptsNewestFirst();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front()->text.get(), "said during the deletion");
}

// A transaction that fails after others went: the rows not reached stay, the
// unsaved records come back, the pages reload, and the failure is reported.
TEST_F(StoreBulkDeleteTest, AFailurePartWayKeepsWhatItHadNotReachedAndIsReported) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 20);
    sqliteContext(*container).setDeletionTransactions(5, {});
    const auto shown = context.transcriptsNewestFirst();  // objects of rows that will go, and of rows that stay
    auto pending = storetest::record("inserted, not saved", storetest::at(100));
    context.insert(pending);
    storetest::runSQL(storeFile(),
                      "CREATE TRIGGER keep BEFORE DELETE ON TranscriptRecord WHEN old.rowid = 13 "
                      "BEGIN SELECT RAISE(ABORT, 'kept by the test'); END;");
    int saves = 0;
    const auto watch = context.observeSaves([&] { ++saves; });
    std::vector<ModelContext::TranscriptChanges> told;
    const auto changes = context.observeTranscriptChanges(
        [&](const ModelContext::TranscriptChanges& changed) { told.push_back(changed); });
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    ASSERT_TRUE(outcome.failure);
    EXPECT_NE(std::string(outcome.failure->what()).find("kept by the test"), std::string::npos);
    EXPECT_EQ(saves, 1) << "the pages reload: some rows went";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].cleared);
    EXPECT_EQ(told[0].changes.size(), 10u) << "the rows not reached, for the pages to read again";
    // Two transactions of five went; the third, with the 13th row, did not.
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 10);
    for (const auto& record : shown) {
        const bool stored = storedWithText(record->text.get()) == 1;
        EXPECT_EQ(context.transcript(record->id.get()) != nullptr, stored) << record->text.get();
    }
    EXPECT_EQ(context.transcriptsNewestFirst().size(), 11u);
    EXPECT_TRUE(context.hasChanges());
    context.save();
    EXPECT_EQ(storedWithText("inserted, not saved"), 1);
}

// A live-listening segment for the session's record: before the confirmation
// it goes with everything; while the deletion runs and after it, it starts a
// new record, which is kept.
TEST_F(StoreBulkDeleteTest, ALiveSegmentForARecordBeingDeletedGoesToARecordThatIsKept) {
    enum class When { beforeTheCall, whileItRuns, afterItEnded };
    for (const When when : {When::beforeTheCall, When::whileItRuns, When::afterItEnded}) {
        SCOPED_TRACE(static_cast<int>(when));
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(storeFile().string() + suffix);
        auto container = ModelContainer::open(storeFile());
        auto& context = container->mainContext();
        addSaved(context, 30);
        talvero::MemoryUserDefaults settings;
        const auto clock = std::make_shared<talvero::ManualClock>(storetest::at(1'000));
        platform::Observable<std::optional<talvero::Uuid>> lastRecordID;
        std::optional<talvero::Uuid> session;
        talvero::TranscriptHistory history{
            {context, settings, clock, [] { return std::optional<std::string>(); }, lastRecordID, session}};
        const talvero::TranscriptionOutput output{"", 0.9F, 2, 0.1, "parakeet-v3"};
        history.appendLiveTranscript("first", "First.", output, 2);
        ASSERT_TRUE(session);
        const talvero::Uuid sessionRecord = *session;
        DeletionPause pause;
        sqliteContext(*container).setDeletionTransactions(10, pause.after(10));

        Outcome outcome;
        if (when == When::beforeTheCall) history.appendLiveTranscript("second", "Second.", output, 2);
        context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
        ASSERT_TRUE(pause.waitUntilPaused());
        if (when == When::whileItRuns) history.appendLiveTranscript("second", "Second.", output, 2);
        pause.release();
        ASSERT_TRUE(main_.runNext());
        ASSERT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.failure);
        if (when == When::afterItEnded) history.appendLiveTranscript("second", "Second.", output, 2);

        const auto left = context.transcriptsNewestFirst();
        if (when == When::beforeTheCall) {
            EXPECT_TRUE(left.empty());
            continue;
        }
        ASSERT_EQ(left.size(), 1u) << "the segment was dropped";
        EXPECT_NE(left.front()->id.get(), sessionRecord);
        EXPECT_EQ(left.front()->text.get(), "Second.");
        EXPECT_EQ(session, std::optional<talvero::Uuid>(left.front()->id.get()));
        EXPECT_EQ(storedWithText("Second."), 1);
    }
}

TEST_F(StoreBulkDeleteTest, ASecondDeletionWhileOneRunsJoinsItWithoutWaiting) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 10);
    holdWriteLock();
    Outcome first, second;
    context.deleteAllTranscripts(main_.poster(), recordInto(first));
    auto unsaved = storetest::record("typed between the two", storetest::at(300));
    context.insert(unsaved);
    // Returns at once: waiting here for the first would keep the lock taken
    // (this thread holds it) until the first gave up.
    context.deleteAllTranscripts(main_.poster(), recordInto(second));
    releaseWriteLock();
    while (!(first.done && second.done)) ASSERT_TRUE(main_.runNext());
    EXPECT_FALSE(first.failure) << first.failure->what();
    EXPECT_FALSE(second.failure) << second.failure->what();
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 0);
    EXPECT_TRUE(context.transcriptsNewestFirst().empty());
    EXPECT_FALSE(context.hasChanges());
}

TEST_F(StoreBulkDeleteTest, ASaveBetweenTwoCallsIsDeletedByTheSecond) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 30);
    DeletionPause pause;
    sqliteContext(*container).setDeletionTransactions(10, pause.after(10));
    Outcome first, second;
    context.deleteAllTranscripts(main_.poster(), recordInto(first));
    ASSERT_TRUE(pause.waitUntilPaused());
    context.insert(storetest::record("saved between the two", storetest::at(300)));
    context.save();
    context.deleteAllTranscripts(main_.poster(), recordInto(second));
    pause.release();
    while (!(first.done && second.done)) ASSERT_TRUE(main_.runNext());
    EXPECT_FALSE(first.failure);
    EXPECT_FALSE(second.failure);
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 0);
    EXPECT_TRUE(context.transcriptsNewestFirst().empty());
}

// The newest stored record removed while it runs lets the next save take its
// rowid again: that dictation is kept all the same.
TEST_F(StoreBulkDeleteTest, ADictationSavedInTheRowidOfARemovedRecordIsKept) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 30);
    const std::string newestID = storetest::queryText(
        storeFile(), "SELECT id FROM TranscriptRecord WHERE rowid = (SELECT max(rowid) FROM TranscriptRecord)");
    const auto shown = context.transcript(*talvero::Uuid::fromString(newestID));
    ASSERT_TRUE(shown);
    DeletionPause pause;
    sqliteContext(*container).setDeletionTransactions(10, pause.after(10));
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    ASSERT_TRUE(pause.waitUntilPaused());
    context.remove(*shown);
    context.save();
    auto dictation = storetest::record("said in a rowid given again", storetest::at(900));
    context.insert(dictation);
    context.save();
    ASSERT_EQ(storetest::queryInteger(storeFile(), "SELECT rowid FROM TranscriptRecord WHERE text = 'said in a rowid given again'"),
              30) << "the case this test is about did not arise";
    pause.release();
    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(storedWithText("said in a rowid given again"), 1);
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 1);
    EXPECT_EQ(context.transcriptsNewestFirst(), std::vector<ModelContext::RecordPtr>{dictation});
}

TEST_F(StoreBulkDeleteTest, ASaveMadeWhileItRunsIsOnDiskWhenTheContextGoesFirst) {
    {
        auto container = ModelContainer::open(storeFile());
        auto& context = container->mainContext();
        addSaved(context, 25);
        DeletionPause pause;
        sqliteContext(*container).setDeletionTransactions(10, pause.after(10));
        Outcome outcome;
        context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
        ASSERT_TRUE(pause.waitUntilPaused());
        context.insert(storetest::record("said just before quitting", storetest::at(700)));
        EXPECT_NO_THROW(context.save());
        pause.release();
        container.reset();  // quits before the deletion's end is handled
    }
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 1);
    EXPECT_EQ(storedWithText("said just before quitting"), 1);
}

TEST_F(StoreBulkDeleteTest, AContextGoneBeforeTheEndReportsNothing) {
    Outcome outcome;
    {
        auto container = ModelContainer::open(storeFile());
        addSaved(container->mainContext(), 5);
        container->mainContext().deleteAllTranscripts(main_.poster(), recordInto(outcome));
    }  // waits for the running deletion
    while (!main_.empty()) ASSERT_TRUE(main_.runNext());
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 0);
}

}  // namespace
