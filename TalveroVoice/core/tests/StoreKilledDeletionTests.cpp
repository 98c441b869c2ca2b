// "Delete everything" over 100,000 records in a process killed (SIGKILL) at
// a moment of it while dictations are saved: the store file, reopened, opens
// and holds every dictation whose save had returned. The child is this test
// binary; it stops itself at the moment under test and its parent kills it.
#include "ChildTestProcess.h"
#include "PostedToMain.h"
#include "SqliteModelContext.h"
#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include <gtest/gtest.h>

#include <iostream>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace store_killed_deletion_tests {

namespace fs = std::filesystem;
using talvero::ModelContainer;

const char* const kStoreVariable = "TV_KILLED_STORE";
const char* const kMomentVariable = "TV_KILL_MOMENT";
constexpr std::int64_t kRecords = 100'000;
constexpr std::int64_t kRowsPerTransaction = 500;

// One whole line to the parent, whichever thread writes it.
void say(const std::string& text) {
    static std::mutex mutex;
    const std::string line = text + "\n";
    std::lock_guard lock(mutex);
    if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
}

void stopHere(const std::string& moment) {
    say("at " + moment);
    ::raise(SIGSTOP);
}

// The child: asks for "Delete everything", then saves a dictation every few
// milliseconds until the deletion has ended, telling each save once it returned.
TEST(StoreKilledDeletionChild, DeletesAndSavesUntilKilled) {
    const char* file = std::getenv(kStoreVariable);
    const char* given = std::getenv(kMomentVariable);
    if (file == nullptr || given == nullptr) GTEST_SKIP() << "runs only as a child of the kill tests";
    const std::string moment = given;
    auto container = ModelContainer::open(file);
    ASSERT_TRUE(container->isPersistent());
    auto& context = container->mainContext();
    dynamic_cast<talvero::detail::SqliteModelContext&>(context).setDeletionTransactions(
        kRowsPerTransaction, [moment](std::int64_t deleted) {
            say("deleted " + std::to_string(deleted));
            if (moment == "deleted " + std::to_string(deleted)) stopHere(moment);
        });
    tvtest::PostedToMain main;
    bool ended = false;
    context.deleteAllTranscripts(main.poster(), [&ended](std::optional<talvero::StoreError> failure) {
        say(failure ? std::string("failed ") + failure->what() : std::string("ended"));
        ended = true;
    });
    for (int saves = 1;; ++saves) {
        auto record = storetest::record("kept " + std::to_string(saves), storetest::at(kRecords + saves));
        context.insert(record);
        try {
            context.save();
            say("saved " + record->id.get().uuidString());
        } catch (const talvero::StoreError& error) {
            say(std::string("unsaved ") + error.what());
        }
        if (moment == "save " + std::to_string(saves)) stopHere(moment);
        while (!main.empty()) main.runNext();  // the deletion's end sets `ended`
        if (ended) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    stopHere("ended");
}

struct Moment {
    const char* name;  // as the child says it
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

class StoreKilledDeletionTest : public ::testing::TestWithParam<Moment> {
protected:
    // 100,000 records as dictations leave them, written by SQL for speed.
    static void SetUpTestSuite() {
        prepared_ = new tvtest::ScratchDir();
        const fs::path file = *prepared_ / "Vurer.store";
        ModelContainer::open(file).reset();
        storetest::runSQL(
            file,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRecords) +
                ") INSERT INTO TranscriptRecord (id, rawText, text, createdAt, duration, language, modelID, "
                "sourceRaw, appName, isFavorite, notes, textWords, rawWords) "
                "SELECT printf('%08X-0000-4000-8000-%012X', i, i), 'said ' || i || ' ' || hex(zeroblob(100)), "
                "'said ' || i || ' ' || hex(zeroblob(100)), i * 1000000000, 4.5, 'auto', 'parakeet-v3', "
                "'dictation', 'Editor', 0, NULL, 3, 3 FROM n;");
    }
    static void TearDownTestSuite() {
        delete prepared_;
        prepared_ = nullptr;
    }

    StoreKilledDeletionTest() { fs::copy_file(*prepared_ / "Vurer.store", storeFile()); }

    fs::path storeFile() const { return scratch_ / "Vurer.store"; }

    static tvtest::ScratchDir* prepared_;
    tvtest::ScratchDir scratch_;
};

tvtest::ScratchDir* StoreKilledDeletionTest::prepared_ = nullptr;

TEST_P(StoreKilledDeletionTest, EverySavedDictationIsInTheStoreAfterTheKill) {
    const std::string moment = GetParam().name;
    tvtest::ChildTestProcess child("StoreKilledDeletionChild.DeletesAndSavesUntilKilled",
                               {{kStoreVariable, storeFile().string()}, {kMomentVariable, moment}});
    ASSERT_TRUE(child.started());
    std::vector<std::string> saved;
    std::int64_t deleted = 0;
    for (;;) {
        const auto line = child.nextLine();
        ASSERT_TRUE(line) << "the child ended before " << moment;
        if (line->starts_with("saved ")) saved.push_back(line->substr(6));
        if (line->starts_with("deleted ")) deleted = std::stoll(line->substr(8));
        ASSERT_FALSE(line->starts_with("failed ")) << *line;
        if (*line == "at " + moment) break;
    }
    ASSERT_TRUE(child.kill());
    while (const auto line = child.nextLine(std::chrono::seconds(5))) {
        if (line->starts_with("saved ")) saved.push_back(line->substr(6));
        if (line->starts_with("deleted ")) deleted = std::stoll(line->substr(8));
    }
    if (moment == "ended") EXPECT_EQ(deleted, kRecords);

    auto reopened = ModelContainer::open(storeFile());
    ASSERT_TRUE(reopened->isPersistent()) << reopened->unsavedHistoryMessage().value_or("");
    auto& context = reopened->mainContext();
    for (const auto& id : saved) {
        const auto uuid = talvero::Uuid::fromString(id);
        ASSERT_TRUE(uuid) << id;
        EXPECT_TRUE(context.transcript(*uuid)) << "saved during the deletion, lost after the kill: " << id;
    }
    // The rows the deletion had not reached are still there; none of the others.
    const auto left = storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord WHERE text LIKE 'said %'");
    EXPECT_LE(left, kRecords - deleted);
    EXPECT_GE(left, kRecords - deleted - kRowsPerTransaction);
    std::cout << "[ MEASURE  ] killed at " << moment << ": " << saved.size() << " dictations saved, "
              << kRecords - left << " of " << kRecords << " records deleted" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Moments, StoreKilledDeletionTest,
                         ::testing::Values(Moment{"save 1"}, Moment{"deleted 500"}, Moment{"save 10"},
                                           Moment{"deleted 50000"}, Moment{"ended"}),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

}  // namespace store_killed_deletion_tests
