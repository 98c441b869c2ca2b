// "Delete everything" on the store: asked in the file before the call
// returns, carried out on the eraser's thread in one transaction, the context
// and the save observers told on the main thread once the rows are gone, and
// a failure that deletes nothing and leaves the ask to the next start. Saves
// made while it runs are on disk as they are made and stay; a live segment
// for a record it deletes starts a kept one; a second call covers what was
// saved between the two. Once it has ended no deleted word is left in the
// store's files.

#include "PostedToMain.h"
#include "FileSizeCap.h"
#include "SeededOrders.h"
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

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include <csignal>
#include <sys/resource.h>

namespace {

using talvero::ModelContainer;
using talvero::ModelContext;
using talvero::StoreError;
using talvero::detail::ErasureStep;

struct Outcome {
    bool done = false;
    std::optional<StoreError> failure;
};

// Holds the eraser on its thread at a step, once, until released.
class DeletionPause {
public:
    talvero::detail::ErasureHook at(talvero::detail::ErasureStep step) {
        return [this, step](talvero::detail::ErasureStep reached) {
            std::unique_lock lock(mutex_);
            if (reached != step || paused_) return;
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

    std::int64_t storedWithText(const std::string& text) {
        return storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord WHERE text = '" + text + "'");
    }

    // Whether "Delete everything" is asked on disk: beside the file (the
    // moment it is confirmed) or in it (once the eraser took it in).
    std::int64_t asked() {
        const bool beside = std::filesystem::exists(storeFile().string() + "-erasure");
        return std::max<std::int64_t>(beside ? 1 : 0,
                                      storetest::queryInteger(storeFile(), "SELECT count(*) FROM PendingErasure"));
    }
    // Whether any of the store's files (the database, its log and shared
    // memory) holds `text` in its bytes.
    bool filesHold(const std::string& text) const {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (storetest::fileBytes(storeFile().string() + suffix).find(text) != std::string::npos) return true;
        }
        return false;
    }

    tvtest::ScratchDir scratch_;
    tvtest::PostedToMain main_;
};

TEST_F(StoreBulkDeleteTest, TheAskIsOnDiskWhenItReturnsAndTheRowsGoAwayFromTheCaller) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 50);
    auto entry = std::make_shared<talvero::VocabularyEntry>("Maren", "Maren");
    context.insert(entry);
    context.save();
    int saves = 0;
    const auto watch = context.observeSaves([&] { ++saves; });
    DeletionPause pause;
    sqliteContext(*container).setErasureHook(pause.at(ErasureStep::deleting));
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    // Returned with the ask in the file, every row still there and nothing reported.
    EXPECT_EQ(asked(), 1);
    ASSERT_TRUE(pause.waitUntilPaused());
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 50);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(saves, 0);
    pause.release();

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
    DeletionPause pause;
    sqliteContext(*container).setErasureHook(pause.at(ErasureStep::deleting));

    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    ASSERT_TRUE(pause.waitUntilPaused());
    // A dictation saved after the confirmation, while the deletion waits: it
    // is not part of "everything" as confirmed. (The pending edit goes with the rest.)
    auto later = storetest::record("said after the confirmation", storetest::at(200));
    context.insert(later);
    context.save();
    EXPECT_EQ(storedWithText("edited, not saved"), 0) << "an edit of a record it deletes was written";
    pause.release();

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

// Nothing is deleted when the one transaction fails: the failure is told, the
// unsaved records come back, and the ask stays in the file, so the next
// start carries it out (what was saved after it stays).
TEST_F(StoreBulkDeleteTest, AFailureDeletesNothingAndTheNextStartCarriesItOut) {
    {
        auto container = ModelContainer::open(storeFile());
        auto& context = container->mainContext();
        addSaved(context, 20);
        auto pending = storetest::record("inserted, not saved", storetest::at(100));
        context.insert(pending);
        // A trigger keeps SQLite from dropping the pages at once: the rows go
        // one by one, and the 20th refuses.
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
        EXPECT_EQ(asked(), 1);
        // The context is as it was: the unsaved record is still waiting to be saved.
        EXPECT_EQ(context.transcriptsNewestFirst().size(), 21u);
        EXPECT_TRUE(context.hasChanges());
        context.save();
        EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 21);
        storetest::runSQL(storeFile(), "DROP TRIGGER keep");
    }
    auto reopened = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    // Read as empty until the deletion is carried out off this thread: nothing it deletes shows.
    EXPECT_TRUE(reopened->mainContext().transcriptsNewestFirst().empty());
    reopened->settleIntegrityCheck();
    const auto left = reopened->mainContext().transcriptsNewestFirst();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front()->text.get(), "inserted, not saved");
    EXPECT_EQ(asked(), 0);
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

// Held before its transaction: a dictation saved then is in the file at
// once, and stays after it and after a restart.
TEST_F(StoreBulkDeleteTest, ASaveWhileItRunsIsOnDiskAtOnceAndStays) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 30);
    DeletionPause pause;
    sqliteContext(*container).setErasureHook(pause.at(ErasureStep::deleting));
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
        sqliteContext(*container).setErasureHook(pause.at(ErasureStep::deleting));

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

TEST_F(StoreBulkDeleteTest, ASecondDeletionWhileOneRunsEndsWithItAndTakesTheUnsavedToo) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 10);
    DeletionPause pause;
    sqliteContext(*container).setErasureHook(pause.at(ErasureStep::deleting));
    Outcome first, second;
    context.deleteAllTranscripts(main_.poster(), recordInto(first));
    ASSERT_TRUE(pause.waitUntilPaused());
    auto unsaved = storetest::record("typed between the two", storetest::at(300));
    context.insert(unsaved);
    context.deleteAllTranscripts(main_.poster(), recordInto(second));
    pause.release();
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
    sqliteContext(*container).setErasureHook(pause.at(ErasureStep::rowsDeleted));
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

// The newest stored record removed while it runs: its row stays until the
// deletion takes it, so the next save's rowid is above what it deletes, and
// that dictation is kept.
TEST_F(StoreBulkDeleteTest, ADictationSavedAfterTheNewestRecordWasRemovedIsKept) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    addSaved(context, 30);
    const std::string newestID = storetest::queryText(
        storeFile(), "SELECT id FROM TranscriptRecord WHERE rowid = (SELECT max(rowid) FROM TranscriptRecord)");
    const auto shown = context.transcriptsNewestFirst();
    const auto newest = context.transcript(*talvero::Uuid::fromString(newestID));
    ASSERT_TRUE(newest);
    DeletionPause pause;
    sqliteContext(*container).setErasureHook(pause.at(ErasureStep::deleting));
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    ASSERT_TRUE(pause.waitUntilPaused());
    context.remove(*newest);
    context.save();
    auto dictation = storetest::record("said after a removal", storetest::at(900));
    context.insert(dictation);
    context.save();
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT rowid FROM TranscriptRecord WHERE text = 'said after a removal'"),
              31);
    pause.release();
    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(storedWithText("said after a removal"), 1);
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 1);
    EXPECT_EQ(context.transcriptsNewestFirst(), std::vector<ModelContext::RecordPtr>{dictation});
    EXPECT_FALSE(context.hasChanges());
}

// The context goes (the application quits) while it runs: the save made
// meanwhile is on disk, and whatever the eraser had not done yet is done by
// the next open.
TEST_F(StoreBulkDeleteTest, QuittingWhileItRunsLeavesItToTheNextStartAndKeepsTheSave) {
    for (const auto step : {ErasureStep::deleting, ErasureStep::rowsDeleted, ErasureStep::compacted}) {
        SCOPED_TRACE(static_cast<int>(step));
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(storeFile().string() + suffix);
        {
            auto container = ModelContainer::open(storeFile());
            auto& context = container->mainContext();
            addSaved(context, 25);
            DeletionPause pause;
            sqliteContext(*container).setErasureHook(pause.at(step));
            Outcome outcome;
            context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
            ASSERT_TRUE(pause.waitUntilPaused());
            context.insert(storetest::record("said just before quitting", storetest::at(700)));
            EXPECT_NO_THROW(context.save());
            pause.release();
            container.reset();  // quits before the deletion's end is handled
        }
        auto reopened = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        // Until the deletion is carried out off this thread, nothing it deletes shows.
        for (const auto& shown : reopened->mainContext().transcriptsNewestFirst()) {
            EXPECT_EQ(shown->text.get(), "said just before quitting");
        }
        reopened->settleIntegrityCheck();
        const auto left = reopened->mainContext().transcriptsNewestFirst();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.front()->text.get(), "said just before quitting");
        EXPECT_EQ(asked(), 0);
        EXPECT_FALSE(filesHold("saved 1"));
        while (!main_.empty()) ASSERT_TRUE(main_.runNext());
    }
}

TEST_F(StoreBulkDeleteTest, AContextGoneBeforeTheEndReportsNothing) {
    Outcome outcome;
    {
        auto container = ModelContainer::open(storeFile());
        addSaved(container->mainContext(), 5);
        container->mainContext().deleteAllTranscripts(main_.poster(), recordInto(outcome));
    }
    while (!main_.empty()) ASSERT_TRUE(main_.runNext());
    EXPECT_FALSE(outcome.done);
    // Carried out then, or by the next open.
    auto reopened = ModelContainer::open(storeFile());
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 0);
}

// Once it has ended, what it deleted is in none of the store's files: the
// freed pages are gone from the file and the log is empty, with a page's
// snapshot reading the old rows while it ran.
TEST_F(StoreBulkDeleteTest, NoDeletedWordIsLeftInTheStoresFiles) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    for (int i = 0; i < 400; ++i) {
        context.insert(storetest::record("zephyrine " + std::to_string(i) + std::string(300, 'q'), storetest::at(i + 1)));
    }
    context.save();
    storetest::runSQL(storeFile(), "PRAGMA wal_checkpoint(TRUNCATE)");
    const auto sizeBefore = std::filesystem::file_size(storeFile());
    ASSERT_TRUE(filesHold("zephyrine"));
    auto snapshot = context.snapshot();
    DeletionPause pause;
    sqliteContext(*container).setErasureHook(pause.at(ErasureStep::rowsDeleted));
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    ASSERT_TRUE(pause.waitUntilPaused());
    int read = 0;
    snapshot->forEachTranscript([&](const ModelContext::TranscriptListing&) { ++read; });
    EXPECT_EQ(read, 400) << "a snapshot taken before sees the rows as they were";
    snapshot.reset();
    std::mutex mutex;
    std::condition_variable changed;
    bool emptied = false;
    sqliteContext(*container).setErasureHook([&](ErasureStep step) {
        if (step != ErasureStep::logEmptied) return;
        std::lock_guard lock(mutex);
        emptied = true;
        changed.notify_all();
    });
    pause.release();
    ASSERT_TRUE(main_.runNext());
    ASSERT_TRUE(outcome.done);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return emptied; }));
    }
    EXPECT_FALSE(filesHold("zephyrine"));
    EXPECT_LT(std::filesystem::file_size(storeFile()), sizeBefore / 4);
    EXPECT_EQ(std::filesystem::file_size(storeFile().string() + "-wal"), 0u);
    EXPECT_EQ(asked(), 0);
}

// Confirmed while the store is read before its check, and the check finds
// the file damaged: the deletion ends as a failure the user is told of, and
// the damaged file is never written to.
TEST_F(StoreBulkDeleteTest, AskedBeforeTheCheckOfADamagedStoreItFailsAndNothingIsWrittenToTheFile) {
    {
        auto container = ModelContainer::open(storeFile());
        addSaved(container->mainContext(), 20);
    }
    storetest::runSQL(storeFile(), "PRAGMA wal_checkpoint(TRUNCATE)");
    {
        // A page the header counts and no table uses: the records still
        // read, the check finds the damage.
        std::string bytes = storetest::fileBytes(storeFile());
        const std::size_t pageSize = 4096;
        ASSERT_EQ(bytes.size() % pageSize, 0U);
        const auto pages = static_cast<std::uint32_t>(bytes.size() / pageSize) + 1;
        bytes.append(pageSize, '\0');
        for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(pages >> (8 * (3 - i)));
        std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << bytes;
    }
    const auto bytes = storetest::fileBytes(storeFile());
    auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    auto& context = container->mainContext();
    ASSERT_EQ(context.transcriptCount(), 20);
    Outcome outcome;
    context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
    // The check's answer acted on while the eraser waits for it, or after.
    container->settleIntegrityCheck();
    EXPECT_FALSE(container->isPersistent());
    while (!outcome.done) ASSERT_TRUE(main_.runNext());
    EXPECT_TRUE(outcome.failure);
    EXPECT_EQ(storetest::fileBytes(storeFile()), bytes);
}

}  // namespace

namespace {

// A kill while the ask was being written leaves its new file, not yet renamed
// into place: the user had confirmed, so the next start deletes all the same,
// and no file of the ask is left.
TEST_F(StoreBulkDeleteTest, AnAskAKillCutOffWhileItWasWrittenIsCarriedOutAtTheNextStart) {
    struct Case {
        const char* name;
        bool wholeNumber;   // the bound written with its line's end
        const char* other;  // else what the file holds
    };
    const Case cases[] = {{"written whole", true, ""}, {"empty", false, ""}, {"its number cut short", false, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(scratch_.path());
        std::filesystem::create_directories(scratch_.path());
        std::int64_t bound = 0;
        {
            auto container = ModelContainer::open(storeFile());
            addSaved(container->mainContext(), 20);
            bound = storetest::queryInteger(storeFile(), "SELECT max(rowid) FROM TranscriptRecord");
            container->mainContext().insert(storetest::record("saved after the ask", storetest::at(50)));
            container->mainContext().save();
        }
        {
            std::ofstream fresh(storeFile().string() + "-erasure.new");
            fresh << (c.wholeNumber ? std::to_string(bound) + "\n" : std::string(c.other));
        }
        auto reopened = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        // Read as empty until the deletion is carried out off this thread: nothing it deletes shows.
        EXPECT_TRUE(reopened->mainContext().transcriptsNewestFirst().empty());
        reopened->settleIntegrityCheck();
        const auto left = reopened->mainContext().transcriptsNewestFirst();
        if (c.wholeNumber) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left.front()->text.get(), "saved after the ask");
        } else {
            EXPECT_TRUE(left.empty()) << "a bound not written whole asks for every row";
        }
        EXPECT_EQ(asked(), 0);
        EXPECT_FALSE(std::filesystem::exists(storeFile().string() + "-erasure.new"));
        EXPECT_FALSE(std::filesystem::exists(storeFile().string() + "-erasure"));
    }
}

TEST_F(StoreBulkDeleteTest, ADeletionALaterStartCarriedOutIsToldAtEveryStartUntilTheUserHasReadIt) {
    {
        auto container = ModelContainer::open(storeFile());
        addSaved(container->mainContext(), 5);
    }
    {
        std::ofstream ask(storeFile().string() + "-erasure");
        ask << "5\n";
    }
    const auto askedAt = std::filesystem::last_write_time(storeFile().string() + "-erasure");
    std::optional<std::string> told;
    {
        // Carried out, then ended before anyone read it (as a kill does).
        auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        EXPECT_TRUE(container->mainContext().transcriptsNewestFirst().empty());
        container->settleIntegrityCheck();
        ASSERT_TRUE(container->interruptedDeletionNotice().has_value());
        told = container->interruptedDeletionNotice();
        ASSERT_TRUE(container->interruptedDeletionAskedAt().has_value());
        EXPECT_EQ(*container->interruptedDeletionAskedAt(), askedAt);
        EXPECT_TRUE(container->mainContext().transcriptsNewestFirst().empty());
    }
    for (const char* start : {"the next start", "the start after it"}) {
        SCOPED_TRACE(start);
        auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        EXPECT_EQ(container->interruptedDeletionNotice(), told) << "nothing left to do, still to tell";
        EXPECT_FALSE(container->interruptedDeletionAskedAt().has_value()) << "asked before the last start";
    }
    {
        auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        container->markInterruptedDeletionTold();
    }
    auto read = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    EXPECT_FALSE(read->interruptedDeletionNotice().has_value()) << "told again once read";
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << entry.path();
    }
}

}  // namespace

namespace {

using tvtest::FileSizeCap;

}  // namespace

// A store it cannot write at the start (the history is in memory): the
// deletion is asked beside the file and carried out by the next start that
// can write, or, with no room even for that, the answer says so.
TEST_F(StoreBulkDeleteTest, OnAStoreThatCannotBeWrittenTheDeletionIsKeptOrToldNeverLost) {
    struct Case {
        rlim_t room;
        bool kept;
    };
    const Case cases[] = {{0, false}, {1, false}, {64, true}, {4096, true}};
    const tvtest::SeededOrders orders("TV_FULL_DISK_DELETE", 2);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        for (const Case& c : cases) {
            SCOPED_TRACE("TV_FULL_DISK_DELETE_SEED=" + std::to_string(seed) + " room " + std::to_string(c.room));
            std::error_code ignored;
            for (const char* suffix : {"", "-wal", "-shm", "-erasure"}) {
                std::filesystem::remove(storeFile().string() + suffix, ignored);
            }
            std::mt19937_64 draw(seed);
            const int rows = 1 + static_cast<int>(draw() % 300);
            {
                auto container = ModelContainer::open(storeFile());
                addSaved(container->mainContext(), rows);
            }
            Outcome outcome;
            {
                FileSizeCap cap(c.room);
                auto container = ModelContainer::open(storeFile());
                ASSERT_FALSE(container->isPersistent());
                container->mainContext().deleteAllTranscripts(main_.poster(), recordInto(outcome));
                ASSERT_TRUE(main_.runNext());
            }
            ASSERT_TRUE(outcome.done);
            ASSERT_TRUE(outcome.failure);
            const std::string told = outcome.failure->what();
            EXPECT_EQ(std::filesystem::exists(storeFile().string() + "-erasure"), c.kept) << told;
            EXPECT_EQ(outcome.failure->code() == StoreError::Code::notAsked, !c.kept) << told;
            auto next = ModelContainer::open(storeFile());
            ASSERT_TRUE(next->isPersistent());
            EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), c.kept ? 0 : rows);
            EXPECT_EQ(next->mainContext().transcriptsNewestFirst().size(), c.kept ? 0u : static_cast<std::size_t>(rows));
        }
    }
}

namespace {

// The disk fills at a moment the test picks, on any thread: from then on no
// file of this process grows past a size (root's writes too); lifted by
// lift() or when it goes, and for good: the eraser goes on after it reports,
// so a step it reaches after the lift must not fill the disk again.
class FillingDisk {
public:
    FillingDisk() {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &before_);
    }
    ~FillingDisk() { lift(); }
    FillingDisk(const FillingDisk&) = delete;
    FillingDisk& operator=(const FillingDisk&) = delete;

    void fill(rlim_t limit) {
        const std::lock_guard lock(mutex_);
        if (lifted_) return;
        rlimit capped = before_;
        capped.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    void lift() {
        const std::lock_guard lock(mutex_);
        lifted_ = true;
        ::setrlimit(RLIMIT_FSIZE, &before_);
    }

private:
    std::mutex mutex_;
    bool lifted_ = false;
    rlimit before_{};
};

}  // namespace

// The disk fills while the store is writable: before the ask, between the ask
// and its move into the file, while the rows go, after they went (the
// compaction) or while the log is emptied, with saves made meanwhile. What
// is told holds: done, and nothing of it is left after the next start;
// kept for the next start, and that start carries it out; not asked, and
// every row stays. Never part of the rows, and no save that returned is lost.
TEST_F(StoreBulkDeleteTest, ADiskThatFillsDuringTheDeletionLosesNoSaveAndKeepsNothingDeleted) {
    const ErasureStep steps[] = {ErasureStep::movingAskIn, ErasureStep::deleting, ErasureStep::rowsDeleted,
                                 ErasureStep::emptyingLog};
    const rlim_t rooms[] = {0, 16, 512, 4096, 32768, 262144};
    const tvtest::SeededOrders orders("TV_FILLING_DISK_DELETE", 16);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_FILLING_DISK_DELETE_SEED=" + std::to_string(seed));
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-erasure", "-erasure.new", "-erasure-untold"}) {
            std::filesystem::remove(storeFile().string() + suffix, ignored);
        }
        std::mt19937_64 draw(seed);
        const int rows = 1 + static_cast<int>(draw() % 400);
        // Before the ask (a few bytes of room: not even it fits), or at a step of the eraser.
        const bool beforeAsk = draw() % 5 == 0;
        const ErasureStep step = steps[draw() % std::size(steps)];
        const rlim_t room = rooms[draw() % std::size(rooms)];
        const int saves = static_cast<int>(draw() % 4);
        const std::string gone = "gone " + std::to_string(seed) + " ";
        SCOPED_TRACE("rows " + std::to_string(rows) + (beforeAsk ? " before the ask" : " at step " +
                     std::to_string(static_cast<int>(step))) + " room " + std::to_string(room) + " saves " +
                     std::to_string(saves));
        std::vector<std::string> saved;
        Outcome outcome;
        {
            auto container = ModelContainer::open(storeFile());
            ASSERT_TRUE(container->isPersistent());
            auto& context = container->mainContext();
            for (int i = 0; i < rows; ++i) {
                context.insert(storetest::record(gone + std::to_string(i), storetest::at(i + 1)));
            }
            context.save();
            FillingDisk disk;
            // As much room as `room` past the largest of the store's files.
            const auto fill = [&] {
                std::uintmax_t largest = 0;
                for (const char* suffix : {"", "-wal"}) {
                    std::error_code missing;
                    const auto size = std::filesystem::file_size(storeFile().string() + suffix, missing);
                    if (!missing) largest = std::max(largest, size);
                }
                disk.fill(beforeAsk ? room : static_cast<rlim_t>(largest) + room);
            };
            std::atomic<bool> filled = false;
            if (beforeAsk) {
                fill();
                filled = true;
            } else {
                sqliteContext(*container).setErasureHook([&](ErasureStep reached) {
                    if (reached == step && !filled.exchange(true)) fill();
                });
            }
            context.deleteAllTranscripts(main_.poster(), recordInto(outcome));
            std::vector<std::string> made;
            for (int j = 0; j < saves; ++j) {
                made.push_back("kept " + std::to_string(seed) + " " + std::to_string(j));
                context.insert(storetest::record(made.back(), storetest::at(10'000 + j)));
                try {
                    context.save();
                    saved.push_back(made.back());
                } catch (const StoreError&) {
                    // Not written: it stays in the context for the next save.
                }
            }
            while (!outcome.done && main_.runNext()) {
            }
            ASSERT_TRUE(outcome.done);
            const std::string told = outcome.failure ? outcome.failure->what() : "done";
            SCOPED_TRACE("told: " + told);
            const auto storedGone = storetest::queryInteger(
                storeFile(), "SELECT count(*) FROM TranscriptRecord WHERE text LIKE '" + gone + "%'");
            std::int64_t shownGone = 0;
            for (const auto& record : context.transcriptsNewestFirst()) {
                if (record->text.get().starts_with(gone)) ++shownGone;
            }
            if (!outcome.failure) {
                EXPECT_EQ(storedGone, 0);
                EXPECT_EQ(shownGone, 0);
            } else {
                EXPECT_EQ(storedGone, rows);
                EXPECT_EQ(shownGone, rows);
                EXPECT_EQ(asked() == 1, outcome.failure->code() != StoreError::Code::notAsked);
            }
            for (const auto& text : saved) EXPECT_EQ(storedWithText(text), 1) << text;
            // Room again: the next save writes what waited, then the quit
            // stops what the eraser still does.
            disk.lift();
            context.insert(storetest::record("kept " + std::to_string(seed) + " after", storetest::at(20'000)));
            made.push_back("kept " + std::to_string(seed) + " after");
            ASSERT_NO_THROW(context.save());
            saved = made;
            // Done: the deleted words leave the files while it runs, once there is room.
            if (!outcome.failure) EXPECT_TRUE(tvtest::eventually([&] { return !filesHold(gone); }));
            container->stopErasing();
        }
        const bool deleted = !outcome.failure || outcome.failure->code() != StoreError::Code::notAsked;
        auto next = ModelContainer::open(storeFile());
        ASSERT_TRUE(next->isPersistent()) << next->unsavedHistoryMessage().value_or("");
        EXPECT_EQ(storetest::queryInteger(storeFile(),
                                          "SELECT count(*) FROM TranscriptRecord WHERE text LIKE '" + gone + "%'"),
                  deleted ? 0 : rows);
        for (const auto& text : saved) EXPECT_EQ(storedWithText(text), 1) << text;
        if (deleted) EXPECT_FALSE(filesHold(gone));
        if (outcome.failure && deleted) {
            ASSERT_TRUE(next->interruptedDeletionNotice());
            EXPECT_NE(next->interruptedDeletionNotice()->find("now gone"), std::string::npos)
                << *next->interruptedDeletionNotice();
        }
        next->markInterruptedDeletionTold();
    }
}
