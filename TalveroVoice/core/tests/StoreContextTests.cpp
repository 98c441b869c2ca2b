// The main context: one live object per row, unique ids, fetches that see
// unsaved changes, edits tracked to the next save, one signal per save.

#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/StoreError.h"
#include "talvero/VocabularyEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using talvero::ModelContainer;
using talvero::ModelContext;
using talvero::StoreError;

// Keeps the order of the records, so a comparison with a literal list checks the fetch's order as
// well as its content.
std::vector<std::string> textsOf(const std::vector<ModelContext::RecordPtr>& records) {
    std::vector<std::string> texts;
    for (const auto& record : records) texts.push_back(record->text);
    return texts;
}

// Google Test builds a new fixture for each test, so `scratch_` is made anew and no test sees rows
// another one saved. A test that opens `storeFile()` more than once goes back to the same file.
class StoreContextTest : public ::testing::Test {
protected:
    std::filesystem::path storeFile() const { return scratch_ / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
};

TEST_F(StoreContextTest, SameRowFetchedTwiceIsTheSameObject) {
    // The lambda's locals end with it, container and record included, so only the id comes out.
    // What is fetched below has to be read from the file.
    const auto id = [&] {
        auto container = ModelContainer::open(storeFile());
        auto record = storetest::record("one", storetest::at(1));
        container->mainContext().insert(record);
        container->mainContext().insert(std::make_shared<talvero::VocabularyEntry>("a", "b"));
        container->mainContext().save();
        return record->id.get();
    }();
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    auto byID = context.transcript(id);
    // Must hold before the comparisons: two null pointers are equal, so a failed lookup would
    // otherwise pass the next check.
    ASSERT_TRUE(byID);
    // These checks compare pointers, not values: a second object with the same contents would fail
    // them. By id, newest first or by cutoff, each way to the row must give the one object.
    EXPECT_EQ(context.transcript(id), byID);
    EXPECT_EQ(context.transcriptsNewestFirst().at(0), byID);
    EXPECT_EQ(context.transcriptsCreatedBefore(storetest::at(2)).at(0), byID);
    const auto entry = context.vocabularyEntries().at(0);
    EXPECT_EQ(context.vocabularyEntry(entry->id.get()), entry);
    EXPECT_EQ(context.vocabularyEntries().at(0), entry);

    // An unsaved edit is what every later fetch shows.
    byID->text = "one, edited";
    EXPECT_EQ(context.transcriptsNewestFirst().at(0)->text.get(), "one, edited");
}

TEST_F(StoreContextTest, AnIdTakenByAnotherObjectIsRefused) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    auto stored = storetest::record("stored", storetest::at(1));
    context.insert(stored);
    context.save();
    context.insert(stored);  // the same object again: nothing happens
    EXPECT_FALSE(context.hasChanges());

    // Same id, different text. The text tells the two apart at the end, where the stored row must
    // still read "stored".
    auto twinValues = stored->values();
    twinValues.text = "twin";
    auto twin = std::make_shared<talvero::TranscriptRecord>(twinValues);
    try {
        context.insert(twin);
        // Reached only if the insert did not throw.
        FAIL() << "a second object with a stored id";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.code(), StoreError::Code::duplicateID);
    }

    // Not held in memory any more: the file still knows the id.
    const auto id = stored->id.get();
    // The id is copied first, since `stored` is null from here on.
    stored.reset();
    EXPECT_THROW(context.insert(std::make_shared<talvero::TranscriptRecord>(twinValues)), StoreError);

    auto pending = storetest::record("pending", storetest::at(2));
    context.insert(pending);
    // This id belongs to an insert that has not been saved, so the file cannot know it yet; the
    // context has to refuse it from its pending objects.
    auto pendingValues = pending->values();
    EXPECT_THROW(context.insert(std::make_shared<talvero::TranscriptRecord>(pendingValues)), StoreError);
    context.save();
    // Counted in the file itself, hence after the save. Three twins were refused, so only "stored"
    // and "pending" may be there.
    EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT count(*) FROM TranscriptRecord"), 2);
    EXPECT_EQ(context.transcript(id)->text.get(), "stored");
}

TEST_F(StoreContextTest, FetchesSeeUnsavedInsertsAndDeletesInOrder) {
    auto container = ModelContainer::inMemory();
    auto& context = container->mainContext();
    auto oldest = storetest::record("oldest", storetest::at(100));
    auto middle = storetest::record("middle", storetest::at(200));
    auto newest = storetest::record("newest", storetest::at(300));
    // Only the middle record is saved. The fetch must then place one unsaved record on each side
    // of a stored one, which neither appending nor prepending the unsaved ones would do.
    context.insert(middle);
    context.save();
    context.insert(newest);
    context.insert(oldest);
    EXPECT_EQ(textsOf(context.transcriptsNewestFirst()), (std::vector<std::string>{"newest", "middle", "oldest"}));

    // Strictly earlier than the cutoff.
    auto before = textsOf(context.transcriptsCreatedBefore(storetest::at(200)));
    EXPECT_EQ(before, (std::vector<std::string>{"oldest"}));
    // One nanosecond past middle's time is enough to let it in. The texts are sorted because this
    // check is about membership, not order.
    before = textsOf(context.transcriptsCreatedBefore(storetest::at(200) + std::chrono::nanoseconds(1)));
    std::sort(before.begin(), before.end());
    EXPECT_EQ(before, (std::vector<std::string>{"middle", "oldest"}));

    // An edited date counts before it is saved.
    middle->createdAt = storetest::at(400);
    EXPECT_EQ(textsOf(context.transcriptsNewestFirst()), (std::vector<std::string>{"middle", "newest", "oldest"}));
    // The file still has middle at 200, which is before 250. Its unsaved time of 400 must keep it
    // out.
    EXPECT_EQ(textsOf(context.transcriptsCreatedBefore(storetest::at(250))), (std::vector<std::string>{"oldest"}));

    // The test's own pointer keeps the removed object alive, so its id can still be read for the
    // lookup below.
    context.remove(*middle);
    context.remove(*oldest);  // never saved: simply forgotten
    EXPECT_EQ(textsOf(context.transcriptsNewestFirst()), (std::vector<std::string>{"newest"}));
    EXPECT_FALSE(context.transcript(middle->id.get()));
    context.save();
    // The same answer once the deletion is written: neither record may come back with the save.
    EXPECT_EQ(textsOf(context.transcriptsNewestFirst()), (std::vector<std::string>{"newest"}));
    EXPECT_FALSE(context.hasChanges());
}

TEST_F(StoreContextTest, EditsAndDeletesReachTheFileAtTheNextSave) {
    // Declared outside the blocks because each block destroys its container. The ids carry over to
    // the next one, which knows only what the file holds.
    talvero::Uuid kept, gone;
    {
        auto container = ModelContainer::open(storeFile());
        auto& context = container->mainContext();
        auto a = storetest::record("a", storetest::at(1));
        auto b = storetest::record("b", storetest::at(2));
        auto entry = std::make_shared<talvero::VocabularyEntry>("teh", "the");
        context.insert(a);
        context.insert(b);
        context.insert(entry);
        context.save();
        kept = a->id;
        gone = b->id;
    }
    {
        auto container = ModelContainer::open(storeFile());
        auto& context = container->mainContext();
        auto a = context.transcript(kept);
        // Plain assignments on a fetched object, with no call to the context: it has to notice
        // them itself for `save()` to write them.
        a->isFavorite = true;
        a->notes = "follow up";
        a->appName = std::nullopt;
        context.remove(*context.transcript(gone));
        auto entry = context.vocabularyEntries().at(0);
        entry->isEnabled = false;
        EXPECT_TRUE(context.hasChanges());
        context.save();
    }
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    // Checked first because the next lines dereference the result.
    ASSERT_TRUE(context.transcript(kept));
    EXPECT_TRUE(context.transcript(kept)->isFavorite.get());
    EXPECT_EQ(context.transcript(kept)->notes.get(), "follow up");
    EXPECT_FALSE(context.transcript(gone));
    EXPECT_FALSE(context.vocabularyEntries().at(0)->isEnabled.get());
}

TEST_F(StoreContextTest, OneSignalPerSaveThatWroteSomething) {
    auto container = ModelContainer::inMemory();
    auto& context = container->mainContext();
    int saves = 0;
    // The lambda holds `saves` by reference; the counter is declared first and so outlives
    // `watch`.
    auto watch = context.observeSaves([&saves] { ++saves; });
    // Nothing has been inserted or changed yet, so this save must stay silent.
    context.save();
    EXPECT_EQ(saves, 0);
    auto record = storetest::record("x", storetest::at(1));
    context.insert(record);
    context.insert(storetest::record("y", storetest::at(2)));
    context.save();
    // Two inserts went into one save, and the count rises by one, not two.
    EXPECT_EQ(saves, 1);
    record->text = "x2";
    context.save();
    EXPECT_EQ(saves, 2);
    record->text = "x2";  // unchanged value: nothing to write
    context.save();
    EXPECT_EQ(saves, 2);
}

}  // namespace
