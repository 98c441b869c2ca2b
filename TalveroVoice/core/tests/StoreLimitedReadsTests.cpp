// The limited reads (records since a time, the newest N, the count, both of
// one source too, the latest time before a bound) and the listing read on a
// real store file: each must give what the full newest-first read gives,
// filtered, with the same objects or values, whether the context holds
// unsaved inserts, deletes, edited dates and sources or not. A source's count
// made on a snapshot off the main thread is kept only while it still holds.

#include "FirstSchemaStore.h"
#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace limitedreads {

using talvero::ModelContainer;
using talvero::ModelContext;
using talvero::WallTime;
using Records = std::vector<ModelContext::RecordPtr>;

constexpr std::chrono::nanoseconds kTick(1);

Records since(const Records& all, WallTime from) {
    Records kept;
    for (const auto& record : all) {
        if (record->createdAt.get() >= from) kept.push_back(record);
    }
    return kept;
}

std::optional<WallTime> latestBefore(const Records& all, WallTime bound) {
    std::optional<WallTime> latest;
    for (const auto& record : all) {
        const WallTime created = record->createdAt.get();
        if (created < bound && (!latest || created > *latest)) latest = created;
    }
    return latest;
}

std::vector<std::string> textsOf(const Records& records) {
    std::vector<std::string> texts;
    for (const auto& record : records) texts.push_back(record->text.get());
    return texts;
}

// Every limited read against the full read of the same context, at times
// on, just before and just after each record and past both ends.
void expectLimitedReadsMatchFullRead(ModelContext& context) {
    const Records all = context.transcriptsNewestFirst();
    std::vector<WallTime> times{storetest::at(0), storetest::at(1'000'000)};
    for (const auto& record : all) {
        for (const auto offset : {-kTick, std::chrono::nanoseconds(0), kTick}) {
            times.push_back(record->createdAt.get() + offset);
        }
    }
    for (const WallTime time : times) {
        SCOPED_TRACE(time.time_since_epoch().count());
        EXPECT_EQ(context.transcriptsCreatedSince(time), since(all, time)) << ::testing::PrintToString(textsOf(all));
        EXPECT_EQ(context.latestTranscriptTimeBefore(time), latestBefore(all, time));
    }
    for (std::size_t limit = 0; limit <= all.size() + 2; ++limit) {
        const Records expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(limit, all.size())));
        EXPECT_EQ(context.newestTranscripts(limit), expected) << "limit " << limit;
    }
    EXPECT_EQ(context.transcriptCount(), static_cast<std::int64_t>(all.size()));
    for (const std::string source : {"dictation", "note", "file"}) {
        Records ofSource;
        for (const auto& record : all) {
            if (record->sourceRaw.get() == source) ofSource.push_back(record);
        }
        for (std::size_t limit = 0; limit <= ofSource.size() + 1; ++limit) {
            const Records expected(ofSource.begin(),
                                   ofSource.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ofSource.size())));
            EXPECT_EQ(context.newestTranscripts(limit, source), expected) << source << ", limit " << limit;
        }
        EXPECT_EQ(context.transcriptCount(source), static_cast<std::int64_t>(ofSource.size())) << source;
    }
    // The listing: the same records in the same order, with their values.
    std::vector<std::string> listed, expected;
    context.forEachTranscript([&](const ModelContext::TranscriptListing& row) {
        listed.push_back(row.id.uuidString() + " " + std::to_string(row.createdAt.time_since_epoch().count()) + " " +
                         std::string(row.sourceRaw) + " " + std::string(row.text) + "|" + std::string(row.rawText) +
                         "|" + std::string(row.appName.value_or("-")));
    });
    for (const auto& record : all) {
        expected.push_back(record->id.get().uuidString() + " " +
                           std::to_string(record->createdAt.get().time_since_epoch().count()) + " " +
                           record->sourceRaw.get() + " " + record->text.get() + "|" + record->rawText.get() + "|" +
                           record->appName.get().value_or("-"));
    }
    EXPECT_EQ(listed, expected);
}

class StoreLimitedReadsTest : public ::testing::Test {
protected:
    std::filesystem::path storeFile() const { return scratch_ / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
};

TEST_F(StoreLimitedReadsTest, AnEmptyStoreGivesNothing) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    EXPECT_TRUE(context.transcriptsCreatedSince(storetest::at(0)).empty());
    EXPECT_TRUE(context.newestTranscripts(5).empty());
    EXPECT_EQ(context.transcriptCount(), 0);
    EXPECT_EQ(context.latestTranscriptTimeBefore(storetest::at(1'000'000)), std::nullopt);

    // An unsaved insert counts, and is gone again once removed.
    auto record = storetest::record("unsaved", storetest::at(10));
    context.insert(record);
    EXPECT_EQ(context.newestTranscripts(5), Records{record});
    EXPECT_EQ(context.transcriptCount(), 1);
    context.remove(*record);
    EXPECT_EQ(context.transcriptCount(), 0);
    EXPECT_EQ(context.latestTranscriptTimeBefore(storetest::at(11)), std::nullopt);
}

TEST_F(StoreLimitedReadsTest, SavedRowsTiesAndUnsavedChangesReadAsTheFullRead) {
    {
        auto container = ModelContainer::open(storeFile());
        auto& context = container->mainContext();
        // Three records share one time (their order is the ids'), two others another.
        for (const auto& [text, seconds] : std::vector<std::pair<std::string, int>>{
                 {"a", 100}, {"b", 200}, {"c", 200}, {"d", 300}, {"e", 300}, {"f", 300}, {"g", 400}, {"h", 500}}) {
            auto record = storetest::record(text, storetest::at(seconds));
            // Notes among them, for the reads of one source.
            if (text == "b" || text == "e" || text == "g") record->sourceRaw = "note";
            if (text == "d") record->appName = std::string("Mail");
            context.insert(record);
        }
        context.save();
    }
    // A row another program wrote, with an id this store cannot read: the
    // fetches skip it, and so do the limited reads (the count excepted).
    storetest::runSQL(storeFile(),
                      "INSERT INTO TranscriptRecord (id, rawText, text, createdAt, duration, language, modelID, "
                      "sourceRaw, isFavorite) "
                      "VALUES ('not-an-id', 'x', 'x', 600000000000, 1, 'en', 'm', 'dictation', 0)");

    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    EXPECT_EQ(context.transcriptCount(), 9);
    ASSERT_EQ(context.transcriptsNewestFirst().size(), 8u);
    EXPECT_EQ(context.latestTranscriptTimeBefore(storetest::at(700)), storetest::at(500));
    EXPECT_EQ(textsOf(context.newestTranscripts(1)), std::vector<std::string>{"h"});
    EXPECT_EQ(textsOf(context.transcriptsCreatedSince(storetest::at(450))), std::vector<std::string>{"h"});
    // Without the foreign row the count is the full read's.
    storetest::runSQL(storeFile(), "DELETE FROM TranscriptRecord WHERE id = 'not-an-id'");
    {
        SCOPED_TRACE("saved, nothing changed");
        expectLimitedReadsMatchFullRead(context);
    }

    const auto byText = [&](const std::string& text) {
        for (const auto& record : context.transcriptsNewestFirst()) {
            if (record->text.get() == text) return record;
        }
        return ModelContext::RecordPtr();
    };
    // Unsaved: a new record between others, one tied with a stored time, a
    // stored one deleted, one moved to the front and one moved to the back.
    context.insert(storetest::record("new", storetest::at(350)));
    auto tie = storetest::record("tie", storetest::at(300));
    tie->sourceRaw = "note";
    context.insert(tie);
    context.remove(*byText("g"));
    byText("a")->createdAt = storetest::at(900);
    byText("h")->createdAt = storetest::at(50);
    byText("e")->sourceRaw = "file";
    byText("c")->sourceRaw = "note";
    byText("c")->rawText = "raw c, edited";
    {
        SCOPED_TRACE("unsaved changes");
        EXPECT_EQ(textsOf(context.newestTranscripts(2)), (std::vector<std::string>{"a", "new"}));
        expectLimitedReadsMatchFullRead(context);
    }
    context.save();
    {
        SCOPED_TRACE("changes saved");
        EXPECT_EQ(context.transcriptCount(), 9);
        expectLimitedReadsMatchFullRead(context);
    }
    // Deleted and saved: gone from every read.
    for (const auto& text : {"a", "new", "d"}) context.remove(*byText(text));
    context.save();
    {
        SCOPED_TRACE("deleted and saved");
        EXPECT_EQ(context.transcriptCount(), 6);
        expectLimitedReadsMatchFullRead(context);
    }
}

}  // namespace limitedreads

namespace limitedreads {

// Each source's count is kept between reads: after saves of new, deleted and
// re-sourced records and another connection's deletions it is still what the
// full read holds. TV_SOURCE_COUNT_SEED picks the seed, TV_SOURCE_COUNT_STEPS
// the number of steps (30).
TEST_F(StoreLimitedReadsTest, EachSourcesCountFollowsSavesAndOtherConnections) {
    const char* seedText = std::getenv("TV_SOURCE_COUNT_SEED");
    const char* stepsText = std::getenv("TV_SOURCE_COUNT_STEPS");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    const int steps = stepsText ? std::atoi(stepsText) : 30;
    SCOPED_TRACE("TV_SOURCE_COUNT_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const char* const sources[] = {"dictation", "note", "file"};
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    int made = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Records all = context.transcriptsNewestFirst();
        switch (random() % 4) {
        case 0:
            for (unsigned n = 1 + random() % 3; n > 0; --n) {
                const int index = made++;
                auto record = storetest::record("r" + std::to_string(index), storetest::at((index + 1) * 10));
                record->sourceRaw = sources[random() % 3];
                context.insert(record);
            }
            break;
        case 1:
            if (!all.empty()) context.remove(*all[random() % all.size()]);
            break;
        case 2:
            if (!all.empty()) all[random() % all.size()]->sourceRaw = sources[random() % 3];
            break;
        default:
            // Another connection's deletion of one source's oldest row.
            context.save();
            storetest::runSQL(storeFile(), std::string("DELETE FROM TranscriptRecord WHERE rowid = (SELECT rowid FROM "
                                                       "TranscriptRecord WHERE sourceRaw = '") +
                                               sources[random() % 3] + "' ORDER BY createdAt LIMIT 1)");
            break;
        }
        // Unsaved changes count too; then saved.
        for (int saved = 0; saved < 2; ++saved) {
            all = context.transcriptsNewestFirst();
            for (const std::string source : sources) {
                const auto held = std::count_if(all.begin(), all.end(),
                                                [&](const auto& record) { return record->sourceRaw.get() == source; });
                EXPECT_EQ(context.transcriptCount(source), held) << source << (saved ? ", saved" : ", unsaved");
            }
            context.save();
        }
    }
}

}  // namespace limitedreads

namespace limitedreads {

// A store of the previous version (no index on the source) counts a source
// on a snapshot, on another thread; kept back on this one, the count is
// what the full read holds, and a snapshot taken before a save, another
// connection's write or the upgrade gives a count that is not kept.
// TV_COUNT_LATER_SEED picks the seed, TV_COUNT_LATER_STEPS the number of
// steps (40).
TEST_F(StoreLimitedReadsTest, ASourceCountedOffTheMainThreadIsKeptOnlyWhileItHolds) {
    const char* seedText = std::getenv("TV_COUNT_LATER_SEED");
    const char* stepsText = std::getenv("TV_COUNT_LATER_STEPS");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    const int steps = stepsText ? std::atoi(stepsText) : 40;
    SCOPED_TRACE("TV_COUNT_LATER_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const char* const sources[] = {"dictation", "note", "file"};
    int made = 0;
    const auto newRecord = [&] {
        const int index = made++;
        auto record = storetest::record("r" + std::to_string(index), storetest::at((index + 1) * 10));
        record->sourceRaw = sources[random() % 3];
        return record;
    };
    std::vector<talvero::TranscriptRecord::Values> stored;
    for (unsigned n = 5 + random() % 20; n > 0; --n) stored.push_back(newRecord()->values());
    tvtest::writeFirstSchemaStore(storeFile(), stored);
    auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    auto& context = container->mainContext();

    struct Taken {
        std::unique_ptr<ModelContext::Snapshot> snapshot;
        std::string source;
        bool writtenSince = false;
    };
    std::optional<Taken> taken;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Records all = context.transcriptsNewestFirst();
        switch (random() % 7) {
        case 0:
            context.insert(newRecord());
            break;
        case 1:
            if (!all.empty()) context.remove(*all[random() % all.size()]);
            break;
        case 2:
            if (!all.empty()) all[random() % all.size()]->sourceRaw = sources[random() % 3];
            break;
        case 3:
            context.save();
            if (taken) taken->writtenSince = true;
            break;
        case 4:
            storetest::runSQL(storeFile(), std::string("DELETE FROM TranscriptRecord WHERE rowid = (SELECT rowid FROM "
                                                       "TranscriptRecord WHERE sourceRaw = '") +
                                               sources[random() % 3] + "' ORDER BY createdAt LIMIT 1)");
            if (taken) taken->writtenSince = true;
            break;
        case 5:
            taken = Taken{context.snapshot(), sources[random() % 3]};
            break;
        default:
            if (!taken) break;
            // Counted on another thread, kept on this one.
            std::int64_t count = 0;
            std::thread([&] { count = taken->snapshot->storedCount(taken->source); }).join();
            context.keepStoredCount(*taken->snapshot, taken->source, count);
            if (!taken->writtenSince) EXPECT_TRUE(context.knownTranscriptCount(taken->source)) << taken->source;
            taken.reset();
            break;
        }
        all = context.transcriptsNewestFirst();
        for (const std::string source : sources) {
            const auto held = std::count_if(all.begin(), all.end(),
                                            [&](const auto& record) { return record->sourceRaw.get() == source; });
            if (const auto known = context.knownTranscriptCount(source)) EXPECT_EQ(*known, held) << source << ", known";
            if (random() % 4 == 0) EXPECT_EQ(context.transcriptCount(source), held) << source;
        }
    }
}

}  // namespace limitedreads
