// The store's files are the user's alone and keep nothing the user deleted:
// a new store and one an earlier version left open to others (1.1.0, 0644
// in a 0755 folder, a log left beside it) are 0600 files in a 0700 folder
// once opened, whatever the umask; words deleted or replaced by an edit are
// in none of the store's files once the eraser has emptied the log, also
// when the process was killed before it could, at the next start.
#include "ChildTestProcess.h"
#include "SqliteModelContext.h"
#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace store_privacy_tests {

namespace fs = std::filesystem;
using talvero::ModelContainer;
using talvero::detail::ErasureStep;

const char* const kStoreVariable = "TV_PRIVACY_STORE";

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool anyFileHolds(const fs::path& store, const std::string& text) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (storetest::fileBytes(store.string() + suffix).find(text) != std::string::npos) return true;
    }
    return false;
}

talvero::detail::SqliteModelContext& sqliteContext(ModelContainer& container) {
    return dynamic_cast<talvero::detail::SqliteModelContext&>(container.mainContext());
}

// Asks the eraser to empty the log and waits until it has (after whatever it
// was asked before).
::testing::AssertionResult logEmptied(ModelContainer& container) {
    std::mutex mutex;
    std::condition_variable changed;
    bool emptied = false;
    auto& context = sqliteContext(container);
    context.setErasureHook([&](ErasureStep step) {
        if (step != ErasureStep::logEmptied) return;
        std::lock_guard lock(mutex);
        emptied = true;
        changed.notify_all();
    });
    context.emptyLogSoon();
    std::unique_lock lock(mutex);
    const bool done = changed.wait_for(lock, std::chrono::minutes(1), [&] { return emptied; });
    lock.unlock();
    context.setErasureHook({});
    if (done) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the log was not emptied within a minute";
}

class StorePrivacyTest : public ::testing::Test {
protected:
    StorePrivacyTest() : umask_(::umask(022)) {}
    ~StorePrivacyTest() override { ::umask(umask_); }

    fs::path folder() const { return scratch_ / "Talvero Vurer"; }
    fs::path storeFile() const { return folder() / "Vurer.store"; }

    void expectPrivate() const {
        EXPECT_EQ(modeOf(folder()), 0700u);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const fs::path file = storeFile().string() + suffix;
            if (fs::exists(file)) EXPECT_EQ(modeOf(file), 0600u) << file;
        }
    }

    tvtest::ScratchDir scratch_;
    mode_t umask_;
};

TEST_F(StorePrivacyTest, ANewStoreIsTheUsersAloneWhateverTheUmask) {
    auto container = ModelContainer::open(storeFile());
    ASSERT_TRUE(container->isPersistent());
    container->mainContext().insert(storetest::record("said once", storetest::at(1)));
    container->mainContext().save();
    ASSERT_TRUE(fs::exists(storeFile().string() + "-wal"));
    expectPrivate();
}

TEST_F(StorePrivacyTest, AStoreAnEarlierVersionLeftOpenBecomesTheUsersAloneAndUpToDate) {
    // A store of 1.1.0 as it was: no PendingErasure, made with the umask's
    // modes, its log kept beside it by a connection that persists it.
    ModelContainer::open(storeFile()).reset();
    storetest::runSQL(storeFile(), "DROP TABLE PendingErasure; PRAGMA user_version = 1001000;");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(storeFile().c_str(), &db), SQLITE_OK);
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO TranscriptRecord (id, rawText, text, createdAt, duration, language, "
                               "modelID, sourceRaw, isFavorite) VALUES ('0E0E0E0E-0000-4000-8000-000000000001', "
                               "'earlier', 'Earlier.', 1, 1.0, 'en', 'm', 'dictation', 0)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((storeFile().string() + suffix).c_str(), 0644);
    ::chmod(folder().c_str(), 0755);
    ASSERT_TRUE(fs::exists(storeFile().string() + "-wal"));

    auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    expectPrivate();
    container->settleIntegrityCheck();
    ASSERT_TRUE(container->isPersistent()) << container->unsavedHistoryMessage().value_or("");
    EXPECT_EQ(storetest::queryInteger(storeFile(), "PRAGMA user_version"), 1'002'000);
    const auto records = container->mainContext().transcriptsNewestFirst();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front()->text.get(), "Earlier.");
    expectPrivate();
}

TEST_F(StorePrivacyTest, WordsDeletedOrReplacedAreInNoFileOnceTheLogIsEmptied) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    auto kept = storetest::record("kept marmalade", storetest::at(1));
    auto deleted = storetest::record("deleted quintessence", storetest::at(2));
    auto edited = storetest::record("edited zucchini", storetest::at(3));
    for (const auto& record : {kept, deleted, edited}) context.insert(record);
    context.save();
    ASSERT_TRUE(logEmptied(*container));
    ASSERT_TRUE(anyFileHolds(storeFile(), "quintessence"));

    // The eraser is held before it empties the log, so that what the log
    // holds is looked at first, however soon the eraser would get to it.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        void release() {
            {
                std::lock_guard lock(mutex);
                released = true;
            }
            changed.notify_all();
        }
        ~Hold() { release(); }
    } hold;
    sqliteContext(*container).setErasureHook([&hold](ErasureStep step) {
        if (step != ErasureStep::emptyingLog) return;
        std::unique_lock lock(hold.mutex);
        hold.changed.wait(lock, [&hold] { return hold.released; });
    });
    context.remove(*deleted);
    edited->text = "now about turnips";
    edited->rawText = "now about turnips";
    context.save();
    ASSERT_TRUE(anyFileHolds(storeFile(), "quintessence")) << "the log held nothing to empty";
    hold.release();
    ASSERT_TRUE(logEmptied(*container));
    EXPECT_FALSE(anyFileHolds(storeFile(), "quintessence"));
    EXPECT_FALSE(anyFileHolds(storeFile(), "zucchini"));
    EXPECT_TRUE(anyFileHolds(storeFile(), "marmalade"));
    EXPECT_TRUE(anyFileHolds(storeFile(), "turnips"));
}

// The child: a record saved, then deleted; it stops before its log is emptied.
TEST(StorePrivacyChild, DeletesARecordAndStopsBeforeTheLogIsEmptied) {
    const char* file = std::getenv(kStoreVariable);
    if (file == nullptr) GTEST_SKIP() << "runs only as a child of the privacy tests";
    auto container = ModelContainer::open(file);
    auto& context = container->mainContext();
    auto record = storetest::record("deleted quintessence", storetest::at(2));
    context.insert(record);
    context.insert(storetest::record("kept marmalade", storetest::at(1)));
    context.save();
    sqliteContext(*container).setErasureHook([](ErasureStep step) {
        if (step != ErasureStep::emptyingLog) return;
        std::cout << "stopped" << std::endl;
        ::raise(SIGSTOP);
    });
    context.remove(*record);
    context.save();
    std::this_thread::sleep_for(std::chrono::minutes(2));  // never reached when the parent is there
}

TEST_F(StorePrivacyTest, AKillBeforeTheLogWasEmptiedLeavesNoDeletedWordAfterTheNextStart) {
    fs::create_directories(folder());
    tvtest::ChildTestProcess child("StorePrivacyChild.DeletesARecordAndStopsBeforeTheLogIsEmptied",
                                   {{kStoreVariable, storeFile().string()}});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor("stopped"));
    ASSERT_TRUE(child.kill());
    ASSERT_TRUE(storetest::fileBytes(storeFile().string() + "-wal").find("quintessence") != std::string::npos)
        << "the case this test is about did not arise";

    auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    container->settleIntegrityCheck();
    ASSERT_TRUE(logEmptied(*container));
    EXPECT_FALSE(anyFileHolds(storeFile(), "quintessence"));
    EXPECT_TRUE(anyFileHolds(storeFile(), "marmalade"));
    EXPECT_EQ(container->mainContext().transcriptCount(), 1);
    expectPrivate();
}

}  // namespace store_privacy_tests
