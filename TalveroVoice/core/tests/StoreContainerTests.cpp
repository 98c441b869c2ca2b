// The store file: round trip, schema version, fallback to memory for files it
// cannot use (left byte for byte as they were), crash safety, failed saves.

#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/Environment.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/Clock.h"
#include "talvero/StoreError.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/UserDefaults.h"
#include "talvero/VocabularyEntry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using talvero::ModelContainer;
using talvero::StoreError;
using talvero::TranscriptRecord;
using talvero::VocabularyEntry;

// A valid store file holding `count` records with texts long enough to fill many pages.
void writeStoreFile(const std::filesystem::path& file, int count) {
    // Opening a path that does not exist yet creates the folder and the file, so callers need no
    // setup. The ASSERT only leaves this helper, not the test that called it, so a caller that
    // depends on the file has to check it itself.
    auto container = ModelContainer::open(file);
    ASSERT_TRUE(container->isPersistent());
    for (int i = 0; i < count; ++i) {
        // Each text is one letter repeated 300 times, and the letter cycles with i, so record 27
        // is all 'b'. The rising times make the last record the newest. With a count of 0 the loop
        // adds nothing, which leaves a store without records.
        container->mainContext().insert(storetest::record(std::string(300, 'a' + i % 26), storetest::at(i)));
    }
    container->mainContext().save();
}

class StoreContainerTest : public ::testing::Test {
protected:
    // The folder name contains a space, so every test here that uses this path also covers paths
    // with spaces.
    std::filesystem::path storeFile() const { return scratch_ / "Talvero Vurer" / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
};

TEST_F(StoreContainerTest, RecordsAndEntriesComeBackFromTheFileWithEveryValue) {
    // The values are positional and chosen to expose loss. A double near 1.765e18 moves in steps
    // of 256, so a nanosecond time kept in one would not come back equal. 12.75 is exact in
    // binary, so plain equality is fair for the duration. The accent and the line break cover text
    // that is not plain ASCII on one line.
    const TranscriptRecord::Values values{talvero::Uuid::random(),
                                          "um so the café opens at nine",
                                          "So the café opens at nine.",
                                          talvero::WallTime(std::chrono::nanoseconds(1'765'000'000'123'456'789)),
                                          12.75,
                                          "de",
                                          "parakeet-v3",
                                          "live",
                                          "Text Editor",
                                          true,
                                          "line one\nline two"};
    const VocabularyEntry::Values entryValues{talvero::Uuid::random(), "vurer", "Vurer", false, storetest::at(77)};
    {
        // The inner scope closes this container before the file is queried and reopened, so what
        // is compared below was read from disk and not from objects still in memory.
        auto container = ModelContainer::open(storeFile());
        ASSERT_TRUE(container->isPersistent());
        EXPECT_FALSE(container->unsavedHistoryMessage());
        container->mainContext().insert(std::make_shared<TranscriptRecord>(values));
        container->mainContext().insert(std::make_shared<VocabularyEntry>(entryValues));
        // This record has neither an app name nor notes, to show that an absent value comes back
        // absent and not as an empty string.
        auto plain = storetest::record("no app, no notes", storetest::at(5));
        container->mainContext().insert(plain);
        container->mainContext().save();
    }
    EXPECT_EQ(storetest::queryInteger(storeFile(), "PRAGMA user_version"), 1'002'000);

    auto reopened = ModelContainer::open(storeFile());
    ASSERT_TRUE(reopened->isPersistent());
    auto& context = reopened->mainContext();
    auto record = context.transcript(values.id);
    ASSERT_TRUE(record);
    const auto back = record->values();
    EXPECT_EQ(back.id, values.id);
    EXPECT_EQ(back.rawText, values.rawText);
    EXPECT_EQ(back.text, values.text);
    EXPECT_EQ(back.createdAt, values.createdAt);
    EXPECT_EQ(back.duration, values.duration);
    EXPECT_EQ(back.language, values.language);
    EXPECT_EQ(back.modelID, values.modelID);
    EXPECT_EQ(back.sourceRaw, values.sourceRaw);
    EXPECT_EQ(back.appName, values.appName);
    EXPECT_EQ(back.isFavorite, values.isFavorite);
    EXPECT_EQ(back.notes, values.notes);

    const auto all = context.transcriptsNewestFirst();
    ASSERT_EQ(all.size(), 2U);
    // This compares pointers, not values: the lookup by id and the list must hand out the same
    // object for one row, or an edit made through one would not show through the other.
    EXPECT_EQ(all[0], record);
    EXPECT_FALSE(all[1]->appName.get());
    EXPECT_FALSE(all[1]->notes.get());

    const auto entries = context.vocabularyEntries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0]->term.get(), "vurer");
    EXPECT_EQ(entries[0]->replacement.get(), "Vurer");
    EXPECT_FALSE(entries[0]->isEnabled.get());
    EXPECT_EQ(entries[0]->createdAt.get(), entryValues.createdAt);
}

TEST_F(StoreContainerTest, ApplicationContainerLivesInTheDataFolder) {
    // The variable has to be set before the path is asked for, and it keeps the test out of the
    // real data folder of whoever runs it.
    ombrisonic::ScopedEnvironment environment{{"XDG_DATA_HOME", (scratch_ / "data").string()}};
    EXPECT_EQ(talvero::storeFilePath(), scratch_ / "data" / "Talvero Vurer" / "Vurer.store");
    auto container = talvero::makeModelContainer();
    EXPECT_TRUE(container->isPersistent());
    EXPECT_EQ(container->storeFile(), scratch_ / "data" / "Talvero Vurer" / "Vurer.store");
    EXPECT_TRUE(std::filesystem::exists(container->storeFile()));
}

// Reads work in memory; every save is refused saying why, as a file shown
// read-only refuses them, since nothing kept in memory outlives the quit.
TEST_F(StoreContainerTest, FileItCannotUseGivesAMemoryStoreThatRefusesSavesAndStaysByteForByte) {
    struct Case {
        // The name only labels failures. The reason ends with a full stop because the message for
        // the user goes on with another sentence after it; the error text of a refused save leaves
        // that stop out.
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"not a database",
         [](const std::filesystem::path& file) {
             std::filesystem::create_directories(file.parent_path());
             std::FILE* out = std::fopen(file.c_str(), "wb");
             // A fixed pattern keeps the bytes the same on every run. They begin 0, 138, 25, which
             // is not the header SQLite looks for. The largest product, 8999 * 7919, still fits an
             // int.
             for (int i = 0; i < 9000; ++i) std::fputc((i * 7919) % 251, out);
             std::fclose(out);
         },
         "it could not be read."},
        {"damaged page",
         [](const std::filesystem::path& file) {
             // 400 records of 300 characters take at least 120,000 bytes, about 30 pages of 4096,
             // so the overwritten range from 8192 up to 16384 lies well inside the file. Mode r+b
             // overwrites in place where wb would empty the file. Page 1 stays whole, so the file
             // still looks like a database, and the damage shows only when later pages are
             // examined.
             writeStoreFile(file, 400);
             std::FILE* out = std::fopen(file.c_str(), "r+b");
             std::fseek(out, 4096 * 2, SEEK_SET);  // pages 3 and 4, headers included
             for (int i = 0; i < 4096 * 2; ++i) std::fputc(0xA5, out);
             std::fclose(out);
         },
         "it is damaged."},
        {"newer schema",
         [](const std::filesystem::path& file) {
             writeStoreFile(file, 3);
             // The file differs from a good one only in this number, which is above the 1002000
             // that the round trip test expects from a fresh store.
             storetest::runSQL(file, "PRAGMA user_version = 1003000");
         },
         "it was written by a newer version of Talvero Vurer."},
        {"another database",
         [](const std::filesystem::path& file) {
             std::filesystem::create_directories(file.parent_path());
             // This is a sound SQLite file with a table of its own and user_version left at 0, so
             // it has to be turned down for its content and not for damage.
             storetest::runSQL(file, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x')");
         },
         "it is not a transcript store of this version."},
    };
    for (const auto& testCase : cases) {
        // Both ways of checking must end in the same refusal and the same message, so the four
        // cases make eight runs.
        for (const auto check : {talvero::IntegrityCheck::beforeOpening, talvero::IntegrityCheck::whileReading}) {
            SCOPED_TRACE(std::string(testCase.name) +
                         (check == talvero::IntegrityCheck::whileReading ? ", checked while reading" : ""));
            // Each run starts without the folder, so nothing left by the run before can affect it.
            std::filesystem::remove_all(scratch_ / "Talvero Vurer");
            testCase.prepare(storeFile());
            const auto before = storetest::fileBytes(storeFile());
            // If preparing had failed and left an empty file, the comparison at the end would pass
            // without proving anything.
            ASSERT_FALSE(before.empty());
            {
                auto container = ModelContainer::open(storeFile(), check);
                // Saved before anything asks whether the file passed: the
                // save waits for the answer and is refused.
                auto& context = container->mainContext();
                auto kept = storetest::record("kept in memory", storetest::at(10));
                context.insert(kept);
                context.insert(std::make_shared<VocabularyEntry>("a", "b"));
                std::string reason = testCase.reason;
                reason.pop_back();  // its full stop
                try {
                    context.save();
                    // ADD_FAILURE records the failure and goes on, so the checks after the try
                    // block still run.
                    ADD_FAILURE() << "a save went to memory, to be lost at quit";
                } catch (const talvero::StoreError& error) {
                    EXPECT_EQ(error.code(), talvero::StoreError::Code::readOnly);
                    EXPECT_EQ(std::string(error.what()), "the transcript store could not be opened because " + reason);
                }
                EXPECT_FALSE(container->isPersistent());
                ASSERT_TRUE(container->unsavedHistoryMessage());
                EXPECT_EQ(*container->unsavedHistoryMessage(),
                          std::string("History is not being saved: the transcript store could not be opened because ") +
                              testCase.reason +
                              " Nothing new is saved (a new dictation waits as a recording to transcribe again).");
                // The caller takes back what was refused; the context still holds it until then.
                EXPECT_EQ(context.transcript(kept->id.get()), kept);
                // Taking the record back matters for the count below: with it gone, a count of 0
                // also proves that the refused dictation left no record behind in the context.
                context.remove(*kept);
                // A dictation is not taken for saved, nor shown as if it were (its recording waits).
                storetest::WritingHistory writing(context);
                EXPECT_FALSE(writing.history.saveTranscriptRecord("new words", "New words.", {},
                                                          talvero::TranscriptSource::dictation, 2));
                EXPECT_EQ(context.transcriptCount(), 0);
            }
            // Compared after the container is gone, so a write made while closing the store would
            // be caught too.
            EXPECT_EQ(storetest::fileBytes(storeFile()), before);
        }
    }
}

TEST_F(StoreContainerTest, AFileCheckedWhileReadingServesReadsAtOnceAndTakesWritesOnceItPassed) {
    writeStoreFile(storeFile(), 40);
    auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    auto& context = container->mainContext();
    EXPECT_EQ(context.transcriptCount(), 40);
    // This object is loaded before the check has finished. It is edited below and must still be
    // the context's object for that row once the check has passed.
    const auto newest = context.newestTranscripts(1);
    ASSERT_EQ(newest.size(), 1U);
    int saves = 0;
    auto watch = context.observeSaves([&saves] { ++saves; });

    auto added = storetest::record("after the check", storetest::at(1000));
    context.insert(added);
    newest.front()->text = "edited before the check";
    context.save();  // waits for the check, then writes to the file
    // One save gives one notice; passing the check adds none of its own.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(container->startIntegrityCheck().get(), std::nullopt);
    EXPECT_TRUE(container->isPersistent());
    EXPECT_FALSE(container->unsavedHistoryMessage());
    EXPECT_EQ(context.newestTranscripts(2).front(), added);
    EXPECT_EQ(context.transcript(newest.front()->id.get()), newest.front());

    // Closing the first container makes the reopened one read from the file. The record in newest
    // is shared and outlives its container, so its id can still be used; the context reference
    // cannot. The 41 rows are the 40 written first plus the added one.
    container.reset();
    auto reopened = ModelContainer::open(storeFile());
    EXPECT_EQ(reopened->mainContext().transcriptCount(), 41);
    EXPECT_EQ(reopened->mainContext().transcript(newest.front()->id.get())->text.get(), "edited before the check");
}

TEST_F(StoreContainerTest, ADamagedFileFoundWhileReadingIsForgottenAndThePagesAreTold) {
    writeStoreFile(storeFile(), 400);
    {
        // A page the header counts and no table uses: the records still read,
        // the check finds the damage.
        std::string bytes = storetest::fileBytes(storeFile());
        const std::size_t pageSize = 4096;
        ASSERT_EQ(bytes.size() % pageSize, 0U);
        // SQLite keeps its page count in the four bytes at offset 28, highest byte first. A file
        // of 40 pages becomes 41, stored as 0, 0, 0, 41. The count and the appended page must
        // agree, so that the spare page is the only thing wrong.
        const auto pages = static_cast<std::uint32_t>(bytes.size() / pageSize) + 1;
        bytes.append(pageSize, '\0');
        for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(pages >> (8 * (3 - i)));
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before they are read back and the store is opened.
        std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << bytes;
    }
    const auto before = storetest::fileBytes(storeFile());
    auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    auto& context = container->mainContext();
    const auto shown = context.newestTranscripts(5);  // what a page showed before the answer
    ASSERT_EQ(shown.size(), 5U);
    auto unsaved = storetest::record("dictated meanwhile", storetest::at(5000));
    context.insert(unsaved);
    int told = 0;
    auto watch = context.observeSaves([&told] { ++told; });
    // Pages that keep rows of their own hear that every stored record went.
    std::vector<bool> cleared;
    auto changes = context.observeTranscriptChanges(
        [&cleared](const talvero::ModelContext::TranscriptChanges& change) { cleared.push_back(change.cleared); });

    // Waiting on the result gives the verdict; settling then makes sure the context has acted on
    // it before the observers' counts are read.
    EXPECT_EQ(container->startIntegrityCheck().get(), std::optional<std::string>("it is damaged."));
    container->settleIntegrityCheck();
    // Nothing was saved, yet observers of saves are told once, so that pages showing stored
    // records load again.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(cleared, std::vector<bool>{true});
    EXPECT_FALSE(container->isPersistent());
    // The test still holds the object, but the context no longer finds it. Only the record that
    // was never stored remains, as the next check shows.
    EXPECT_EQ(context.transcript(shown.front()->id.get()), nullptr);
    EXPECT_EQ(context.transcriptsNewestFirst(), std::vector<talvero::ModelContext::RecordPtr>{unsaved});
    EXPECT_THROW(context.save(), talvero::StoreError) << "kept only in memory, it would be lost at quit";
    EXPECT_EQ(storetest::fileBytes(storeFile()), before);
}

TEST_F(StoreContainerTest, MissingFolderThatCannotBeCreatedFallsBackToMemory) {
    std::filesystem::create_directories(scratch_ / "blocked");
    // A plain file stands where the folder should be, so creating the folder fails whatever rights
    // the test runs with.
    std::FILE* file = std::fopen((scratch_ / "blocked" / "Talvero Vurer").c_str(), "w");
    std::fclose(file);
    auto container = ModelContainer::open(scratch_ / "blocked" / "Talvero Vurer" / "Vurer.store");
    EXPECT_FALSE(container->isPersistent());
    EXPECT_TRUE(container->unsavedHistoryMessage());
    container->mainContext().insert(storetest::record("x", storetest::at(1)));
    EXPECT_THROW(container->mainContext().save(), talvero::StoreError) << "kept only in memory";
}

TEST_F(StoreContainerTest, ChildKilledInTheMiddleOfASaveLeavesEveryCommittedRow) {
    // The helper closes its container before the fork, because an SQLite connection must not be
    // carried into a child process. Parent and child each open their own.
    writeStoreFile(storeFile(), 0);
    constexpr int kBatch = 2000;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        auto container = ModelContainer::open(storeFile());
        auto& context = container->mainContext();
        // The child never leaves this loop except by being killed or through _exit, which ends it
        // without running the rest of the test program a second time.
        for (int batch = 0;; ++batch) {
            for (int i = 0; i < kBatch; ++i) {
                context.insert(storetest::record(std::string(200, 'x'), storetest::at(batch * kBatch + i)));
            }
            context.save();
            // Reported only after the commit returned.
            const char committed = 1;
            if (::write(pipeEnds[1], &committed, 1) != 1) ::_exit(2);
        }
    }
    ::close(pipeEnds[1]);
    int reported = 0;
    char byte = 0;
    // A child stuck for a minute fails the test instead of hanging it.
    pollfd report{pipeEnds[0], POLLIN, 0};
    while (reported < 3 && ::poll(&report, 1, 60'000) == 1 && ::read(pipeEnds[0], &byte, 1) == 1) ++reported;
    // After the third report the child is already working on the next batch, so the kill lands
    // somewhere in its inserts or its save. The signal also succeeds on a child that has ended but
    // was not yet waited for; the WIFSIGNALED check tells the two apart.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Checked only after the child is reaped, so a failure leaves no process behind. The read that
    // follows collects reports sent between the third one and the kill, and it ends because no
    // write end of the pipe is open any more.
    ASSERT_EQ(reported, 3) << "the child never committed three saves";
    while (::read(pipeEnds[0], &byte, 1) == 1) ++reported;
    ::close(pipeEnds[0]);

    auto container = ModelContainer::open(storeFile());
    ASSERT_TRUE(container->isPersistent());
    const auto rows = container->mainContext().transcriptsNewestFirst().size();
    // At least, not exactly: the child may die after a commit but before reporting it. With 3
    // reports, 6000 or 8000 rows are right, while 7000 would mean half a save and fails the next
    // check.
    EXPECT_GE(rows, static_cast<std::size_t>(reported) * kBatch);
    EXPECT_EQ(rows % kBatch, 0U) << "a save is all or nothing";
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"),
              static_cast<std::int64_t>(rows));
}

TEST_F(StoreContainerTest, FailedSaveKeepsItsChangesAndTheNextSaveWritesThem) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    int saves = 0;
    auto watch = context.observeSaves([&saves] { ++saves; });
    auto first = storetest::record("first", storetest::at(1));
    context.insert(first);
    context.save();
    ASSERT_EQ(saves, 1);

    // Another connection holds the write lock, so the next save cannot write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything itself.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    auto second = storetest::record("second", storetest::at(2));
    context.insert(second);
    // The pending changes now mix an insert, an edit, a delete that is taken back and a vocabulary
    // entry. The edit comes before the delete to show that removing and inserting again does not
    // lose it.
    first->text = "first, edited";
    context.remove(*first);
    auto restored = context.transcript(first->id.get());
    EXPECT_FALSE(restored) << "an unsaved delete hides the row";
    context.insert(first);  // changes its mind: the row stays, edited
    auto entry = std::make_shared<VocabularyEntry>("talvero", "Talvero");
    context.insert(entry);
    try {
        context.save();
        FAIL() << "the save should fail while the lock is held";
    } catch (const StoreError& error) {
        // A locked file is a write that failed and may work later, unlike the readOnly refusal of
        // a store that fell back to memory.
        EXPECT_EQ(error.code(), StoreError::Code::writeFailed);
    }
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(context.transcript(second->id.get()), second);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Only the first record is on file, so the failed save left no part of itself behind.
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 1);

    // Nothing is inserted or edited again: the context kept every pending change, and this call
    // alone has to write them.
    context.save();
    EXPECT_EQ(saves, 2);
    EXPECT_FALSE(context.hasChanges());
    container.reset();
    auto reopened = ModelContainer::open(storeFile());
    auto& fresh = reopened->mainContext();
    ASSERT_TRUE(fresh.transcript(second->id.get()));
    ASSERT_TRUE(fresh.transcript(first->id.get()));
    EXPECT_EQ(fresh.transcript(first->id.get())->text.get(), "first, edited");
    EXPECT_EQ(fresh.vocabularyEntries().size(), 1U);
}

}  // namespace
