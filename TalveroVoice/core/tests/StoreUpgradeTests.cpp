// A store file written by the previous version (the first schema, made by a
// generator of that schema with SQLite alone) opened as the application
// opens it at launch: it reads at once without being written to, says its
// word counts are not there yet, and once its check has run off the main
// thread it holds every record's counts, tells the recount observers, and
// takes saves. A damaged one is never written to.

#include "FirstSchemaStore.h"
#include "StoreTestSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/WordCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace store_upgrade_tests {

using talvero::ModelContainer;
using talvero::ModelContext;
using talvero::TranscriptRecord;
using talvero::TranscriptTally;

std::vector<TranscriptTally> sortedTallies(std::vector<TranscriptTally> tallies) {
    std::sort(tallies.begin(), tallies.end(), [](const TranscriptTally& a, const TranscriptTally& b) {
        return std::tie(a.createdAt, a.textWords, a.rawWords, a.language, a.sourceRaw, a.appName) <
               std::tie(b.createdAt, b.textWords, b.rawWords, b.language, b.sourceRaw, b.appName);
    });
    return tallies;
}

std::vector<TranscriptTally> tallyOf(ModelContext::Snapshot& snapshot) {
    std::vector<TranscriptTally> tallies;
    snapshot.forEachStoredTally([&](const TranscriptTally& tally) { tallies.push_back(tally); });
    return sortedTallies(tallies);
}

std::vector<TranscriptTally> storedTallies(ModelContext& context) {
    std::vector<TranscriptTally> tallies;
    context.forEachStoredTally([&](const TranscriptTally& tally) { tallies.push_back(tally); });
    return sortedTallies(tallies);
}

// What the tallies of these values are: their words counted from the texts.
std::vector<TranscriptTally> expectedTallies(const std::vector<TranscriptRecord::Values>& records, bool counted) {
    std::vector<TranscriptTally> tallies;
    for (const auto& values : records) {
        tallies.push_back({values.createdAt, counted ? talvero::countWords(values.text) : 0,
                           counted ? talvero::countWords(values.rawText) : 0, values.duration, values.language,
                           values.sourceRaw, values.appName});
    }
    return sortedTallies(tallies);
}

std::vector<std::string> idsNewestFirst(ModelContext& context) {
    std::vector<std::string> ids;
    context.forEachTranscript([&](const ModelContext::TranscriptListing& row) { ids.push_back(row.id.uuidString()); });
    return ids;
}

std::vector<std::string> idsNewestFirst(std::vector<TranscriptRecord::Values> records) {
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id < b.id;
    });
    std::vector<std::string> ids;
    for (const auto& values : records) ids.push_back(values.id.uuidString());
    return ids;
}

TranscriptRecord::Values values(std::string text, std::string raw, std::int64_t seconds, const char* source,
                                std::optional<std::string> app) {
    return {talvero::Uuid::random(), std::move(raw), std::move(text), storetest::at(seconds), 2.5, "en", "m", source,
            std::move(app), false, std::nullopt};
}

// Stores of the previous version: empty, one record, and a varied history
// (accents, other scripts, empty texts, no application, equal times).
std::vector<std::pair<std::string, std::vector<TranscriptRecord::Values>>> previousStores() {
    std::vector<TranscriptRecord::Values> varied;
    const char* const texts[] = {"Hello there, world.", "Caf\u00E9 au lait, s'il vous pla\u00EEt",
                                 "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", "", "one",
                                 "  spaced   out  words  ", "\u6771\u4EAC \u5927\u962A", "tab\tand\nnewline here"};
    const char* const sources[] = {"dictation", "live", "note", "file", "mystery"};
    for (int i = 0; i < 300; ++i) {
        std::optional<std::string> app;
        if (i % 3 == 0) app = "Mail";
        if (i % 7 == 0) app = std::string();
        varied.push_back(values(texts[i % 8], std::string("um ") + texts[(i + 3) % 8], 1'000'000 + (i / 3) * 3600,
                                sources[i % 5], app));
    }
    return {{"no records", {}},
            {"one record", {values("Hello there, world.", "um hello there world", 1'000'000, "dictation", "Mail")}},
            {"three hundred varied records", varied}};
}

class StoreUpgradeTest : public ::testing::Test {
protected:
    std::filesystem::path storeFile() const { return scratch_ / "Vurer.store"; }
    void freshFile() {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(storeFile().string() + suffix);
    }

    tvtest::ScratchDir scratch_;
};

TEST_F(StoreUpgradeTest, AStoreOfThePreviousVersionReadsAtOnceAndHasItsCountsOnceChecked) {
    for (const auto& [name, records] : previousStores()) {
        SCOPED_TRACE(name);
        freshFile();
        tvtest::writeFirstSchemaStore(storeFile(), records,
                                      {{talvero::Uuid::random(), "Maren", "Maren", true, storetest::at(5)}});
        auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        auto& context = container->mainContext();
        int recounts = 0;
        auto watch = context.observeRecount([&recounts] { ++recounts; });

        // At once, before anything is written: every record, no word counts yet.
        EXPECT_EQ(storetest::queryInteger(storeFile(), "PRAGMA user_version"), 1'000'000);
        EXPECT_EQ(context.transcriptCount(), static_cast<std::int64_t>(records.size()));
        EXPECT_EQ(idsNewestFirst(context), idsNewestFirst(records));
        EXPECT_EQ(context.vocabularyEntries().size(), 1U);
        auto before = context.snapshot();
        EXPECT_FALSE(before->storesWordCounts());
        EXPECT_EQ(tallyOf(*before), expectedTallies(records, false));
        before.reset();

        // The check and the counts, off the main thread; reads go on meanwhile.
        EXPECT_EQ(container->startIntegrityCheck().get(), std::nullopt);
        EXPECT_EQ(storetest::queryInteger(storeFile(), "PRAGMA user_version"), 1'002'000);
        EXPECT_EQ(idsNewestFirst(context), idsNewestFirst(records));
        EXPECT_EQ(recounts, 0);
        container->settleIntegrityCheck();
        EXPECT_EQ(recounts, 1);
        EXPECT_TRUE(container->isPersistent());
        EXPECT_EQ(storedTallies(context), expectedTallies(records, true));
        auto after = context.snapshot();
        EXPECT_TRUE(after->storesWordCounts());
        EXPECT_EQ(tallyOf(*after), expectedTallies(records, true));
        after.reset();
        EXPECT_EQ(storetest::queryInteger(storeFile(),
                                          "SELECT count(*) FROM sqlite_schema WHERE name = 'TranscriptRecordByCreatedAt'"),
                  0);
        EXPECT_EQ(storetest::queryInteger(storeFile(),
                                          "SELECT count(*) FROM sqlite_schema WHERE name = 'TranscriptRecordTally'"),
                  1);

        // It takes saves, and a later launch opens it as a current store.
        auto added = storetest::record("said after the upgrade", storetest::at(9'000'000));
        context.insert(added);
        context.save();
        auto all = records;
        all.push_back(added->values());
        EXPECT_EQ(storedTallies(context), expectedTallies(all, true));
        container.reset();
        auto reopened = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        EXPECT_EQ(idsNewestFirst(reopened->mainContext()), idsNewestFirst(all));
        EXPECT_TRUE(reopened->mainContext().snapshot()->storesWordCounts());
        EXPECT_EQ(storedTallies(reopened->mainContext()), expectedTallies(all, true));
    }
}

TEST_F(StoreUpgradeTest, ASaveBeforeTheCheckEndsWaitsForItAndEveryCountIsRight) {
    const auto records = previousStores().back().second;
    tvtest::writeFirstSchemaStore(storeFile(), records);
    auto container = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
    auto& context = container->mainContext();
    int recounts = 0;
    auto watch = context.observeRecount([&recounts] { ++recounts; });
    auto edited = context.transcriptsNewestFirst().front();
    edited->text = "five words in it now";
    auto added = storetest::record("three more words", storetest::at(50));
    context.insert(added);
    context.save();
    EXPECT_EQ(recounts, 1);
    std::vector<TranscriptRecord::Values> all;
    for (const auto& record : context.transcriptsNewestFirst()) all.push_back(record->values());
    EXPECT_EQ(all.size(), records.size() + 1);
    EXPECT_EQ(storedTallies(context), expectedTallies(all, true));
}

TEST_F(StoreUpgradeTest, ADamagedStoreOfThePreviousVersionIsNeverWrittenTo) {
    tvtest::writeFirstSchemaStore(storeFile(), previousStores().back().second);
    storetest::runSQL(storeFile(), "PRAGMA wal_checkpoint(TRUNCATE)");
    {
        // A page the header counts and no table uses: the records still read,
        // the check finds the damage.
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
    int recounts = 0;
    auto watch = container->mainContext().observeRecount([&recounts] { ++recounts; });
    EXPECT_EQ(container->mainContext().transcriptCount(), 300);
    EXPECT_EQ(container->startIntegrityCheck().get(), std::optional<std::string>("it is damaged."));
    container->settleIntegrityCheck();
    EXPECT_FALSE(container->isPersistent());
    EXPECT_EQ(recounts, 0);
    EXPECT_EQ(storetest::fileBytes(storeFile()), bytes);
    EXPECT_EQ(storetest::queryInteger(storeFile(), "PRAGMA user_version"), 1'000'000);
}

}  // namespace store_upgrade_tests
