// Snapshots of the store, read on another thread as the pages' indexes read
// them: on a real store file and in memory, with unsaved changes in the
// context when taken and saves of every kind after, a snapshot gives exactly
// what the context's listing and stored tallies gave at that moment.

#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace store_snapshot_tests {

using talvero::ModelContainer;
using talvero::ModelContext;
using talvero::TranscriptTally;

using Listed = std::tuple<std::string, talvero::WallTime, std::string, std::string, std::string,
                          std::optional<std::string>>;

// The row's text fields are copied into strings of their own, so a row can be kept after the
// callback returns and compared by value. An absent appName stays nullopt and so differs from an
// empty one.
Listed listed(const ModelContext::TranscriptListing& row) {
    return {row.id.uuidString(), row.createdAt, std::string(row.sourceRaw), std::string(row.text),
            std::string(row.rawText), row.appName ? std::optional<std::string>(*row.appName) : std::nullopt};
}

// Rows stay in the order the context gives them and are not sorted, so comparing two listings
// checks their order as well as their content.
std::vector<Listed> listing(ModelContext& context) {
    std::vector<Listed> rows;
    context.forEachTranscript([&](const ModelContext::TranscriptListing& row) { rows.push_back(listed(row)); });
    return rows;
}

std::vector<TranscriptTally> tallies(ModelContext& context) {
    std::vector<TranscriptTally> rows;
    context.forEachStoredTally([&](const TranscriptTally& tally) { rows.push_back(tally); });
    return rows;
}

// The snapshot read on a thread of its own, as an index is made.
std::pair<std::vector<Listed>, std::vector<TranscriptTally>> readElsewhere(std::unique_ptr<ModelContext::Snapshot> snapshot) {
    std::pair<std::vector<Listed>, std::vector<TranscriptTally>> read;
    // The lambda works on this function's locals by reference, which holds because join comes
    // before the return; until then only the reader touches the two vectors.
    std::thread reader([&] {
        snapshot->forEachTranscript([&](const ModelContext::TranscriptListing& row) { read.first.push_back(listed(row)); });
        snapshot->forEachStoredTally([&](const TranscriptTally& tally) { read.second.push_back(tally); });
        // Released here, so that the snapshot is also destroyed on the reader's thread and not on
        // the caller's when the parameter goes out of scope.
        snapshot.reset();
    });
    reader.join();
    return read;
}

// Pending is the change made before the snapshot and left unsaved; After is the one made once the
// snapshot is held. The save that follows writes both.
enum class Pending { nothing, insert, edit, remove };
enum class After { nothing, insert, edit, remove, editThenRemove };

struct SnapshotCase {
    const char* name;
    bool inMemory;
    Pending pending;
    After after;
};

class StoreSnapshotTest : public ::testing::Test {
protected:
    tvtest::ScratchDir scratch_;
};

TEST_F(StoreSnapshotTest, ASnapshotGivesTheStoreAsItWasWhenTakenWhateverIsSavedAfter) {
    const SnapshotCase cases[] = {
        {"file, nothing pending, a save after", false, Pending::nothing, After::insert},
        {"file, an unsaved insert, edits after", false, Pending::insert, After::edit},
        {"file, an unsaved edit, a delete after", false, Pending::edit, After::remove},
        {"file, an unsaved delete, nothing after", false, Pending::remove, After::nothing},
        {"file, an unsaved edit, edit then delete after", false, Pending::edit, After::editThenRemove},
        {"memory, nothing pending, a save after", true, Pending::nothing, After::insert},
        {"memory, an unsaved insert, a delete after", true, Pending::insert, After::remove},
        {"memory, an unsaved edit, edits after", true, Pending::edit, After::edit},
        {"memory, an unsaved delete, a save after", true, Pending::remove, After::insert},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number advances only for file cases, giving case0 to case4, so each starts on an
        // empty store although all share one scratch folder.
        auto container = c.inMemory ? ModelContainer::inMemory()
                                    : ModelContainer::open(scratch_ / ("case" + std::to_string(number++) + ".store"));
        auto& context = container->mainContext();
        // Equal times too, so the order's second key counts.
        for (int i = 0; i < 40; ++i) {
            // Pairs share a time: records 0 and 1 are at 1000, 38 and 39 at 2140. Every third text
            // has a non-ASCII word, and three in four records have no appName.
            auto record = storetest::record("record " + std::to_string(i) + (i % 3 == 0 ? " café" : ""),
                                            storetest::at(1000 + (i / 2) * 60));
            if (i % 4 == 0) record->appName = std::string("Mail");
            context.insert(record);
        }
        context.save();
        // Taken once, before the pending change, so the indexes below keep naming the same records
        // whatever moves or goes later.
        auto records = context.transcriptsNewestFirst();
        switch (c.pending) {
            case Pending::nothing: break;
            // 1500 falls between the saved times 1480 and 1540, so the unsaved record belongs
            // inside the listing and not at an end.
            case Pending::insert: context.insert(storetest::record("unsaved insert", storetest::at(1500))); break;
            case Pending::edit:
                records[5]->text = "unsaved edit";
                // Moves the record from 2020 past the newest saved time, 2140, so its unsaved date
                // changes its place too.
                records[5]->createdAt = storetest::at(99'999);
                break;
            case Pending::remove: context.remove(*records[7]); break;
        }
        // The expected rows must be read after the pending change and before any later one, with
        // nothing altered between here and the snapshot.
        const auto expectedListing = listing(context);
        const auto expectedTallies = tallies(context);
        auto snapshot = context.snapshot();
        EXPECT_TRUE(snapshot->storesWordCounts());

        switch (c.after) {
            case After::nothing: break;
            case After::insert: context.insert(storetest::record("saved after", storetest::at(500'000))); break;
            case After::edit:
                records[0]->text = "edited after the snapshot";
                records[10]->createdAt = storetest::at(1);
                break;
            case After::remove: context.remove(*records[1]); break;
            case After::editThenRemove:
                records[2]->text = "edited after the snapshot";
                // Saving in between makes the edit and the delete two separate writes to the store
                // while the snapshot is held.
                context.save();
                context.remove(*records[2]);
                break;
        }
        context.save();
        // The store did change since.
        ASSERT_TRUE(listing(context) != expectedListing || tallies(context) != expectedTallies);

        // The snapshot is first read here, after the saves, and is given up to the reader; the
        // local pointer is null from now on.
        const auto [read, readTallies] = readElsewhere(std::move(snapshot));
        EXPECT_EQ(read, expectedListing);
        EXPECT_EQ(readTallies, expectedTallies);
        // A snapshot taken now sees the saves.
        const auto [now, nowTallies] = readElsewhere(context.snapshot());
        EXPECT_EQ(now, listing(context));
        EXPECT_EQ(nowTallies, tallies(context));
    }
}

TEST_F(StoreSnapshotTest, ASnapshotOfAFileStillBeingCheckedReadsTheFile) {
    const auto file = scratch_ / "Vurer.store";
    {
        // The writer's scope ends before the file is opened again, so the second container finds
        // the 25 records already saved.
        auto writer = ModelContainer::open(file);
        for (int i = 0; i < 25; ++i) writer->mainContext().insert(storetest::record(std::to_string(i), storetest::at(i)));
        writer->mainContext().save();
    }
    auto container = ModelContainer::open(file, talvero::IntegrityCheck::whileReading);
    auto& context = container->mainContext();
    const auto expected = listing(context);
    // Without this, two empty listings would compare equal and the test would pass having read
    // nothing.
    ASSERT_EQ(expected.size(), 25U);
    // Nothing waits for the integrity check before this point, so the snapshot is taken without
    // settling it first.
    const auto [read, readTallies] = readElsewhere(context.snapshot());
    EXPECT_EQ(read, expected);
    EXPECT_EQ(readTallies, tallies(context));
}

}  // namespace store_snapshot_tests
