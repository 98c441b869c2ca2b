// A user of the previous version starts this one, as a user meets it: their
// store (the previous version's schema, written by a generator of it with
// SQLite alone) is in their data folder; the window comes up, the store is
// brought up to date behind it, and afterwards every record they had is
// there with its word counts, beside what they dictate now.
#include "FirstSchemaStore.h"
#include "StoreFileQuery.h"
#include "Waiting.h"
#include "X11Session.h"

#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace upgrade_on_x11_tests {

using talvero::TranscriptRecord;
using talvero::TranscriptTally;

std::vector<TranscriptRecord::Values> previousHistory(int count) {
    const char* const texts[] = {"Send the notes to Maren before Friday.", "Caf\u00E9 au lait at noon",
                                 "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", "", "one more time"};
    std::vector<TranscriptRecord::Values> records;
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < count; ++i) {
        records.push_back({talvero::Uuid::random(), std::string("um ") + texts[(i + 1) % 5], texts[i % 5],
                           now - std::chrono::minutes(17 * i), 3.0 + i % 9, i % 2 ? "en" : "auto", "parakeet-v3",
                           i % 4 ? "dictation" : "live", std::string(i % 3 ? "Mail" : "Terminal"), i % 11 == 0,
                           std::nullopt});
    }
    return records;
}

// Where the store is in the user's data folder (its folder made).
std::filesystem::path previousStore(const apptest::UserHome& home) {
    const auto store = home.dataFolder() / "Talvero Vurer" / "Vurer.store";
    std::filesystem::create_directories(store.parent_path());
    return store;
}

std::int64_t fileVersion(const std::filesystem::path& file) {
    return tvtest::queryStoreInteger(file, "PRAGMA user_version");
}

std::vector<TranscriptTally> sortedTallies(std::vector<TranscriptTally> tallies) {
    std::sort(tallies.begin(), tallies.end(), [](const TranscriptTally& a, const TranscriptTally& b) {
        return std::tie(a.createdAt, a.textWords, a.rawWords, a.sourceRaw) <
               std::tie(b.createdAt, b.textWords, b.rawWords, b.sourceRaw);
    });
    return tallies;
}

struct UpgradeCase {
    const char* name;
    int records;
    bool dictates;
};

class UpgradeOnX11 : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(UpgradeOnX11, TheStoreOfThePreviousVersionOpensAndHoldsEveryRecordWithItsCounts) {
    const UpgradeCase& c = GetParam();
    apptest::X11Session session({.desktop = {}});
    ASSERT_TRUE(session.ready());
    const auto store = previousStore(session.home());
    const auto previous = previousHistory(c.records);
    tvtest::writeFirstSchemaStore(store, previous);

    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    // Brought up to date once the window is up, without a word from the user.
    ASSERT_TRUE(apptest::waitUntil([&] { return fileVersion(store) == 1'002'000; }, std::chrono::minutes(2),
                                   "the store brought up to date"));
    if (c.dictates) {
        ASSERT_TRUE(app.dictate(apptest::UserKey::rightCtrl(), apptest::DictationMode::hold, "Hello World"));
    }
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());

    auto reopened = talvero::ModelContainer::open(store);
    auto& context = reopened->mainContext();
    const auto records = context.transcriptsNewestFirst();
    ASSERT_EQ(records.size(), previous.size() + (c.dictates ? 1 : 0));
    if (c.dictates) EXPECT_EQ(records.front()->text.get(), "Hello World");
    for (const auto& values : previous) {
        const auto record = context.transcript(values.id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->text.get(), values.text);
        EXPECT_EQ(record->rawText.get(), values.rawText);
    }
    std::vector<TranscriptTally> stored, recounted;
    context.forEachStoredTally([&](const TranscriptTally& tally) { stored.push_back(tally); });
    for (const auto& record : records) recounted.push_back(TranscriptTally::of(*record));
    EXPECT_EQ(sortedTallies(stored), sortedTallies(recounted));
    EXPECT_TRUE(context.snapshot()->storesWordCounts());
}

INSTANTIATE_TEST_SUITE_P(
    PreviousStores, UpgradeOnX11,
    ::testing::Values(UpgradeCase{"FiveHundredRecordsThenADictation", 500, true},
                      UpgradeCase{"AnEmptyStoreLeftAlone", 0, false},
                      UpgradeCase{"TwoThousandRecordsLeftAlone", 2000, false}),
    [](const auto& info) { return std::string(info.param.name); });

// History opened as soon as the window is up, over a large store of the
// previous version while it is brought up to date, and a search typed at
// once: the list answers with the records that hold it (in their text or
// their raw text) and no other, without waiting for History's index of
// every record; never "Searching…" for good, never "No match".
TEST(UpgradeOnX11Search, ASearchTypedAtHistorysFirstVisitIsAnsweredWhileTheStoreIsBroughtUpToDate) {
    apptest::X11Session session({.desktop = {}, .screenReader = true});
    ASSERT_TRUE(session.ready());
    const auto store = previousStore(session.home());
    tvtest::writeFirstSchemaStore(store, previousHistory(30000));

    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    apptest::AccessibleView& view = session.view();
    const pid_t pid = app.pid();
    ASSERT_TRUE(view.waitForText(pid, "History"));
    ASSERT_TRUE(view.press(pid, "History"));
    ASSERT_TRUE(view.waitForText(pid, "Search transcripts"));
    const bool upgrading = fileVersion(store) != 1'002'000;
    ASSERT_TRUE(view.setText(pid, "Search transcripts", "maren"));
    // Held in the text by one record in five and in the raw text by the one before it.
    const auto answered = [&] {
        bool held = false, raw = false;
        for (const auto& item : view.shown(pid)) {
            if (item.name == "Searching…" || item.name == "No match") return false;
            if (item.name == "Caf\u00E9 au lait at noon" || item.name == "Empty transcript" ||
                item.name == "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440") {
                return false;
            }
            held = held || item.name == "Send the notes to Maren before Friday.";
            raw = raw || item.name == "one more time";
        }
        return held && raw;
    };
    ASSERT_TRUE(apptest::waitUntil(answered, apptest::kStepDeadline, "the records holding \"maren\"",
                                   [&] { return view.describe(pid); }));
    std::printf("the search was typed %s the store was brought up to date\n", upgrading ? "before" : "after");
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
}

}  // namespace upgrade_on_x11_tests
