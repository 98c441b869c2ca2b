// The word counts the store keeps with each record and what each save tells
// about the records it wrote, on a real store file: the stored tallies equal
// a full recount of the records after saves, edits, date moves and deletes;
// a file of the first schema gets its counts; each save reports
// every record it wrote or deleted with its tallies before and after.

#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/WordCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using talvero::ModelContainer;
using talvero::ModelContext;
using talvero::TranscriptTally;

// Tallies in one order, for comparing sets of them.
std::vector<TranscriptTally> sorted(std::vector<TranscriptTally> tallies) {
    std::sort(tallies.begin(), tallies.end(), [](const TranscriptTally& a, const TranscriptTally& b) {
        return std::tie(a.createdAt, a.textWords, a.rawWords, a.language, a.sourceRaw) <
               std::tie(b.createdAt, b.textWords, b.rawWords, b.language, b.sourceRaw);
    });
    return tallies;
}

std::vector<TranscriptTally> storedTallies(ModelContext& context) {
    std::vector<TranscriptTally> tallies;
    context.forEachStoredTally([&](const TranscriptTally& tally) { tallies.push_back(tally); });
    return tallies;
}

// Every record counted again from its texts.
std::vector<TranscriptTally> recounted(ModelContext& context) {
    std::vector<TranscriptTally> tallies;
    for (const auto& record : context.transcriptsNewestFirst()) tallies.push_back(TranscriptTally::of(*record));
    return sorted(tallies);
}

class StoreTallyTest : public ::testing::Test {
protected:
    std::filesystem::path storeFile() const { return scratch_ / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
};

TEST_F(StoreTallyTest, StoredTalliesAreAFullRecountAfterSavesEditsDateMovesAndDeletes) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    const std::vector<std::string> texts{"", "one", "two words", " spaced  out\tthree ", "café au lait", "e\u0301t\u00E9",
                                         "no\u00A0break", "em\u2014dash", "日本語 です", "a b c d e f"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto record = storetest::record(texts[i], storetest::at(static_cast<std::int64_t>(100 * i)));
        record->rawText = "um " + texts[(i + 3) % texts.size()];
        record->language = i % 2 ? "de" : "auto";
        record->appName = i % 3 ? std::optional<std::string>("Mail") : std::nullopt;
        context.insert(record);
    }
    context.save();
    EXPECT_EQ(sorted(storedTallies(context)), recounted(context));

    // Every tallied field changed on some record, one record moved to another
    // day, two deleted; a favourite toggled changes no count.
    const auto records = context.transcriptsNewestFirst();
    records[0]->text = records[0]->text.get() + " and four more words";
    records[1]->rawText = "";
    records[2]->createdAt = storetest::at(86400 * 3);
    records[3]->duration = 99.5;
    records[4]->language = "fr";
    records[4]->sourceRaw = "note";
    records[5]->appName = std::string("Terminal");
    records[6]->isFavorite = true;
    context.remove(*records[7]);
    context.remove(*records[8]);
    context.save();
    EXPECT_EQ(sorted(storedTallies(context)), recounted(context));
    EXPECT_EQ(storedTallies(context).size(), texts.size() - 2);

    // Read back by a new launch, oldest first.
    container.reset();
    container = ModelContainer::open(storeFile());
    const auto reopened = storedTallies(container->mainContext());
    EXPECT_EQ(reopened, recounted(container->mainContext()));
    EXPECT_TRUE(std::is_sorted(reopened.begin(), reopened.end(),
                               [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; }));
}

TEST_F(StoreTallyTest, AFileOfTheFirstSchemaGetsItsCountsWhenOpened) {
    // Checked before opening and while reading: either way the counts are
    // written before the store's first write (StoreUpgradeTests.cpp: what
    // it reads before).
    for (const auto check : {talvero::IntegrityCheck::beforeOpening, talvero::IntegrityCheck::whileReading}) {
        SCOPED_TRACE(check == talvero::IntegrityCheck::whileReading ? "while reading" : "before opening");
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(storeFile().string() + suffix);
        // A store as the first version wrote it.
        storetest::runSQL(
            storeFile(),
            "PRAGMA journal_mode = WAL;"
            "CREATE TABLE TranscriptRecord ("
            " id TEXT PRIMARY KEY NOT NULL, rawText TEXT NOT NULL, text TEXT NOT NULL, createdAt INTEGER NOT NULL,"
            " duration REAL NOT NULL, language TEXT NOT NULL, modelID TEXT NOT NULL, sourceRaw TEXT NOT NULL,"
            " appName TEXT, isFavorite INTEGER NOT NULL, notes TEXT);"
            "CREATE INDEX TranscriptRecordByCreatedAt ON TranscriptRecord (createdAt);"
            "CREATE TABLE VocabularyEntry ("
            " id TEXT PRIMARY KEY NOT NULL, term TEXT NOT NULL, replacement TEXT NOT NULL, isEnabled INTEGER NOT NULL,"
            " createdAt INTEGER NOT NULL);"
            "INSERT INTO TranscriptRecord VALUES ('6F1C0D8E-2B7A-4C39-9E51-0A3D2F4B6C71', 'um hello there world',"
            " 'Hello there, world.', 1000000000, 2.5, 'en', 'm', 'dictation', 'Mail', 0, NULL);"
            "INSERT INTO TranscriptRecord VALUES ('0B5E9A13-7C24-4D6F-8A90-1E2F3C4D5E6F', 'caf\u00E9 au lait', '',"
            " 2000000000, 1.0, 'fr', 'm', 'note', NULL, 1, 'n');"
            "INSERT INTO VocabularyEntry VALUES ('3A4B5C6D-7E8F-4091-A2B3-C4D5E6F70819', 'Maren', 'Maren', 1, 5);"
            "PRAGMA user_version = 1000000;");
        auto container = ModelContainer::open(storeFile(), check);
        ASSERT_TRUE(container->isPersistent()) << container->unsavedHistoryMessage().value_or("");
        EXPECT_EQ(storetest::queryInteger(storeFile(), "PRAGMA user_version"), 1'002'000);
        EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT sum(textWords) FROM TranscriptRecord"), 3);
        EXPECT_EQ(storetest::queryInteger(storeFile(), "SELECT sum(rawWords) FROM TranscriptRecord"), 7);
        EXPECT_EQ(storetest::queryInteger(storeFile(),
                                          "SELECT count(*) FROM sqlite_schema WHERE name = 'TranscriptRecordByCreatedAt'"),
                  0);
        auto& context = container->mainContext();
        EXPECT_EQ(sorted(storedTallies(context)), recounted(context));
        // Everything it held is still there.
        ASSERT_EQ(context.transcriptsNewestFirst().size(), 2u);
        EXPECT_EQ(context.transcriptsNewestFirst()[1]->appName.get(), std::optional<std::string>("Mail"));
        EXPECT_EQ(context.vocabularyEntries().size(), 1u);
        EXPECT_EQ(context.transcriptCount("note"), 1);
    }
}

struct Told {
    int saves = 0;
    std::vector<ModelContext::TranscriptChanges> changes;
};

TEST_F(StoreTallyTest, EachSaveReportsTheRecordsItWroteWithTheirTalliesBeforeAndAfter) {
    auto container = ModelContainer::open(storeFile());
    auto& context = container->mainContext();
    Told told;
    const auto changes = context.observeTranscriptChanges([&](const ModelContext::TranscriptChanges& change) {
        EXPECT_EQ(told.saves, static_cast<int>(told.changes.size()));  // before the save observers
        told.changes.push_back(change);
    });
    const auto saves = context.observeSaves([&] { ++told.saves; });

    auto first = storetest::record("first record", storetest::at(10));
    auto second = storetest::record("second", storetest::at(20));
    context.insert(first);
    context.insert(second);
    context.save();
    ASSERT_EQ(told.changes.size(), 1u);
    EXPECT_FALSE(told.changes[0].cleared);
    ASSERT_EQ(told.changes[0].changes.size(), 2u);
    for (const auto& change : told.changes[0].changes) {
        EXPECT_FALSE(change.before);
        ASSERT_TRUE(change.after);
        ASSERT_TRUE(change.record);
        EXPECT_EQ(change.id, change.record->id.get());
        EXPECT_EQ(*change.after, TranscriptTally::of(*change.record));
    }

    const auto before = TranscriptTally::of(*first);
    first->text = "first record, moved and longer";
    first->createdAt = storetest::at(5000);
    context.remove(*second);
    context.save();
    ASSERT_EQ(told.changes.size(), 2u);
    ASSERT_EQ(told.changes[1].changes.size(), 2u);
    for (const auto& change : told.changes[1].changes) {
        if (change.id == first->id.get()) {
            EXPECT_EQ(change.record, first);
            EXPECT_EQ(change.before, before);
            EXPECT_EQ(change.after, TranscriptTally::of(*first));
            EXPECT_EQ(change.after->textWords, 5);
        } else {
            EXPECT_EQ(change.id, second->id.get());
            EXPECT_FALSE(change.record);
            EXPECT_FALSE(change.after);
            ASSERT_TRUE(change.before);
            EXPECT_EQ(change.before->textWords, 1);
        }
    }

    // A save of vocabulary alone tells the save observers only; a save with
    // nothing to write tells nobody.
    context.insert(std::make_shared<talvero::VocabularyEntry>("a", "b"));
    context.save();
    context.save();
    EXPECT_EQ(told.changes.size(), 2u);
    EXPECT_EQ(told.saves, 3);
}

}  // namespace
