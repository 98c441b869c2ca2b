// "Delete everything" over 100,000 records in a process that is killed
// (SIGKILL) or quits at a moment drawn from a seed, while dictations are
// saved: the store file, reopened, holds every dictation whose save had
// returned and none of the records it was asked to delete, and no deleted
// word is left in its files. The child is this test binary; it stops itself
// at an eraser step or lets its parent kill it after a drawn delay. The
// store is opened as the application opens it (checked while it is read)
// or checked first; the deletion may be asked before the check has ended,
// and the next start, which carries it out, may be killed in turn.
//
// TV_KILL_SEED sets the first seed, TV_KILL_COUNT the number of kills.
#include "ChildTestProcess.h"
#include "PostedToMain.h"
#include "SqliteModelContext.h"
#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace store_killed_deletion_tests {

namespace fs = std::filesystem;
using talvero::ModelContainer;
using talvero::detail::ErasureStep;

const char* const kStoreVariable = "TV_KILLED_STORE";
const char* const kMomentVariable = "TV_KILL_MOMENT";
const char* const kOpenVariable = "TV_KILL_OPEN";  // "checked" or "while checking"
constexpr std::int64_t kRecords = 100'000;

// One whole line to the parent, whichever thread writes it.
void say(const std::string& text) {
    static std::mutex mutex;
    const std::string line = text + "\n";
    std::lock_guard lock(mutex);
    if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
}

const char* stepName(ErasureStep step) {
    switch (step) {
        case ErasureStep::movingAskIn: return "moving the ask in";
        case ErasureStep::deleting: return "deleting";
        case ErasureStep::rowsDeleted: return "rows deleted";
        case ErasureStep::compacted: return "compacted";
        case ErasureStep::emptyingLog: return "emptying log";
        case ErasureStep::logEmptied: return "log emptied";
    }
    return "?";
}

// The child: asks for "Delete everything", then saves a dictation every few
// milliseconds, telling each save once it returned. The moment is an eraser
// step to stop at ("stop <step>"), or "quit <saves>": the container is
// destroyed after that many saves, as the application's quit does; or
// "none": its parent kills it when it likes.
TEST(StoreKilledDeletionChild, DeletesAndSavesUntilKilled) {
    const char* file = std::getenv(kStoreVariable);
    const char* given = std::getenv(kMomentVariable);
    if (file == nullptr || given == nullptr) GTEST_SKIP() << "runs only as a child of the kill tests";
    const std::string moment = given;
    const char* opening = std::getenv(kOpenVariable);
    const bool whileChecking = opening != nullptr && std::string(opening) == "while checking";
    // As the application opens it: the check goes on while it is read, and
    // "Delete everything" may come before it has ended.
    auto container = ModelContainer::open(
        file, whileChecking ? talvero::IntegrityCheck::whileReading : talvero::IntegrityCheck::beforeOpening);
    if (!whileChecking) ASSERT_TRUE(container->isPersistent());
    auto& context = container->mainContext();
    const auto quit = [&container] {
        // As the application's quit: the erasure stopped, the saves made, the check stopped.
        container->stopErasing();
        container->stopIntegrityCheck();
        container.reset();
        say("quit");
    };
    dynamic_cast<talvero::detail::SqliteModelContext&>(context).setErasureHook([moment](ErasureStep step) {
        say(std::string("step ") + stepName(step));
        if (moment == std::string("stop ") + stepName(step)) {
            say("at " + moment);
            ::raise(SIGSTOP);
        }
    });
    tvtest::PostedToMain main;
    bool ended = false;
    context.deleteAllTranscripts(main.poster(), [&ended](std::optional<talvero::StoreError> failure) {
        say(failure ? std::string("failed ") + failure->what() : std::string("ended"));
        ended = true;
    });
    say("asked");
    if (moment == "quit 0") return quit();
    for (int saves = 1; saves < 400; ++saves) {
        auto record = storetest::record("kept " + std::to_string(saves), storetest::at(kRecords + saves));
        context.insert(record);
        try {
            context.save();
            say("saved " + record->id.get().uuidString());
        } catch (const talvero::StoreError& error) {
            say(std::string("unsaved ") + error.what());
        }
        if (moment == "quit " + std::to_string(saves)) return quit();
        while (!main.empty()) main.runNext();  // the deletion's end sets `ended`
        std::this_thread::sleep_for(std::chrono::milliseconds(ended ? 20 : 2));
    }
    say("done");
    ::raise(SIGSTOP);
}

class StoreKilledDeletionTest : public ::testing::Test {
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

    static tvtest::ScratchDir* prepared_;
};

tvtest::ScratchDir* StoreKilledDeletionTest::prepared_ = nullptr;

unsigned long long variable(const char* name, unsigned long long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

bool anyFileHolds(const fs::path& store, const std::string& text) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (storetest::fileBytes(store.string() + suffix).find(text) != std::string::npos) return true;
    }
    return false;
}

// The next start, killed while it carries out the deletion (the check, the
// rows, the compaction) after a drawn delay, or once it has opened.
TEST(StoreKilledDeletionChild, StartsUntilKilled) {
    const char* file = std::getenv(kStoreVariable);
    const char* given = std::getenv(kMomentVariable);
    if (file == nullptr || given == nullptr || std::string(given) != "start") {
        GTEST_SKIP() << "runs only as a child of the kill tests";
    }
    say("starting");
    auto container = ModelContainer::open(file, talvero::IntegrityCheck::whileReading);
    say("opened");
    ::raise(SIGSTOP);
}

TEST_F(StoreKilledDeletionTest, EverySavedDictationStaysAndEverythingAskedGoesWhateverTheMomentOfTheKill) {
    const auto firstSeed = variable("TV_KILL_SEED", std::random_device{}());
    const auto count = variable("TV_KILL_COUNT", 3);
    for (unsigned long long seed = firstSeed; seed < firstSeed + count; ++seed) {
        SCOPED_TRACE("TV_KILL_SEED=" + std::to_string(seed) + " TV_KILL_COUNT=1");
        std::mt19937_64 draw(seed);
        tvtest::ScratchDir scratch;
        const fs::path store = scratch / "Vurer.store";
        fs::copy_file(*prepared_ / "Vurer.store", store);
        // A stop at a step, a quit after some saves, or a kill after a delay.
        std::string moment = "none";
        std::chrono::milliseconds delay{0};
        switch (draw() % 3) {
            case 0: {
                const char* steps[] = {"deleting", "rows deleted", "compacted", "emptying log", "log emptied"};
                moment = std::string("stop ") + steps[draw() % 5];
                break;
            }
            case 1: moment = "quit " + std::to_string(draw() % 40); break;
            default: delay = std::chrono::milliseconds(draw() % 600); break;
        }
        const std::string opening = draw() % 2 == 0 ? "while checking" : "checked";
        const bool killStart = draw() % 3 == 0;
        const std::chrono::milliseconds startDelay(draw() % 1500);
        std::string told = moment + ", opened " + opening;
        tvtest::ChildTestProcess child(
            "StoreKilledDeletionChild.DeletesAndSavesUntilKilled",
            {{kStoreVariable, store.string()}, {kMomentVariable, moment},
             {kOpenVariable, opening}});
        ASSERT_TRUE(child.started());
        std::vector<std::string> saved;
        bool quit = false;
        const auto note = [&](const std::string& line) {
            if (line.starts_with("saved ")) saved.push_back(line.substr(6));
            if (line == "quit") quit = true;
            EXPECT_FALSE(line.starts_with("failed ")) << line;
        };
        ASSERT_TRUE(child.waitFor("asked"));
        for (const auto& line : child.seen()) note(line);
        if (moment == "none") {
            const auto until = std::chrono::steady_clock::now() + delay;
            while (std::chrono::steady_clock::now() < until) {
                if (const auto line = child.nextLine(std::chrono::milliseconds(1))) note(*line);
            }
        } else {
            for (;;) {
                const auto line = child.nextLine();
                ASSERT_TRUE(line) << "the child ended before " << moment;
                note(*line);
                if (*line == "at " + moment || *line == "quit" || *line == "done") break;
            }
        }
        if (quit) {
            EXPECT_EQ(child.wait(), 0);
        } else {
            ASSERT_TRUE(child.kill());
        }
        while (const auto line = child.nextLine(std::chrono::seconds(5))) note(*line);

        if (killStart) {
            // The next start killed while it carries the deletion out.
            told += ", the next start killed after " + std::to_string(startDelay.count()) + " ms";
            tvtest::ChildTestProcess start("StoreKilledDeletionChild.StartsUntilKilled",
                                           {{kStoreVariable, store.string()}, {kMomentVariable, "start"}});
            ASSERT_TRUE(start.started());
            ASSERT_TRUE(start.waitFor("starting"));
            const auto until = std::chrono::steady_clock::now() + startDelay;
            bool opened = false;
            while (!opened && std::chrono::steady_clock::now() < until) {
                if (const auto line = start.nextLine(std::chrono::milliseconds(1))) opened = *line == "opened";
            }
            ASSERT_TRUE(start.kill());
        }

        // The next start.
        auto reopened = ModelContainer::open(store, talvero::IntegrityCheck::whileReading);
        ASSERT_TRUE(reopened->isPersistent()) << reopened->unsavedHistoryMessage().value_or("");
        auto& context = reopened->mainContext();
        for (const auto& id : saved) {
            const auto uuid = talvero::Uuid::fromString(id);
            ASSERT_TRUE(uuid) << id;
            EXPECT_TRUE(context.transcript(*uuid)) << "saved during the deletion, lost after " << told;
        }
        // A save may have returned just before the kill without telling.
        EXPECT_GE(context.transcriptCount(), static_cast<std::int64_t>(saved.size())) << told;
        EXPECT_LE(context.transcriptCount(), static_cast<std::int64_t>(saved.size()) + 1) << told;
        EXPECT_EQ(storetest::queryInteger(store, "SELECT count(*) FROM TranscriptRecord WHERE text LIKE 'said %'"), 0)
            << "asked to be deleted, still there after " << told;
        reopened.reset();  // the next quit
        EXPECT_FALSE(anyFileHolds(store, "said 1 ")) << "a deleted word is still in the files after " << told;
        EXPECT_FALSE(fs::exists(store.string() + "-erasure")) << "the deletion is still asked after " << told;
        for (const char* suffix : {"", "-wal", "-shm", "-erasure"}) {
            struct stat info {};
            if (::stat((store.string() + suffix).c_str(), &info) == 0) EXPECT_EQ(info.st_mode & 077, 0u) << suffix;
        }
        std::cout << "[ MEASURE  ] seed " << seed << ": " << told
                  << (moment == "none" ? " after " + std::to_string(delay.count()) + " ms" : "") << ", "
                  << saved.size() << " dictations saved" << std::endl;
    }
}

}  // namespace store_killed_deletion_tests
