/*
 * Checks the history page's plain filter and its model against six fixed records and a stopped
 * clock, so order and date ranges come out the same on each run. The fixture fills the store
 * before a test body starts. FilterTable calls filterHistory directly; the selection, button, save
 * and delete tests build a HistoryModel on that store, wait for ready() and then drive it. They
 * address records by position, so the expected values depend on the fixture's order.
 */
#include "talvero/pages/HistoryModel.h"

#include "TranscriptFixtures.h"
#include "WaitForIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pages = talvero::pages;
using talvero::TranscriptSource;
using tvtest::berlinTime;

// Newest first: A, B, F, D, E, C; "now" is 31 March 2026 10:00 in Berlin.
class HistoryModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // C is the one record with a raw text, F spells its accent as a separate character, and D
        // has a source name that filters as a dictation and a last value that no search may find.
        // D and E lie 23 and 25 hours before now, either side of a one-day range. The texts must
        // stay equal to the constants below.
        store.addAll({
            {"Please call", "", berlinTime(3, 9), 1, "en", "dictation", "Mail"},
            {"Meet at the café", "", berlinTime(3, 8), 1, "en", "note"},
            {"cafe\u0301 decomposed", "", berlinTime(3, 7), 1, "en", "dictation"},
            {"Notes hide", "", berlinTime(2, 11), 1, "en", "mystery", std::nullopt, false, "secret"},
            {"Old entry", "", berlinTime(2, 9), 1, "en", "file"},
            {"Cleaned words", "um original phrase", berlinTime(1, 12), 1, "en", "live", "Slack"},
        });
    }

    pages::DateEnvironment dates() const {
        const auto now = berlinTime(3, 10);
        // now is captured by value, because the lambda is called after dates() has returned.
        return {"en_US", "Europe/Berlin", [now] { return now; }};
    }

    static std::vector<std::string> texts(const pages::RecordList& records) {
        std::vector<std::string> result;
        for (const auto& record : records) result.push_back(record->text.get());
        return result;
    }

    std::string shownText(const pages::HistoryModel& model) const {
        const auto shown = model.selected();
        return shown ? shown->text.get() : "<none>";
    }

    tvtest::TranscriptFixtureStore store;
    std::vector<std::pair<std::string, std::string>> learned;
};

namespace {

const std::string kA = "Please call", kB = "Meet at the café", kF = "cafe\u0301 decomposed", kD = "Notes hide",
                  kE = "Old entry", kC = "Cleaned words";

}  // namespace

TEST_F(HistoryModelTest, FilterTable) {
    struct Row {
        std::string search;
        std::optional<TranscriptSource> source;
        int rangeDays;
        std::vector<std::string> expected;
    };
    // Spaces, tabs and no-break spaces alone list everything, but a line break counts as text, and
    // so does the space in "call ", which A lacks after its last word. Case is ignored, accents
    // are not: "cafe" misses both café records, even F, which starts with those four letters,
    // while either spelling of é finds both. Raw texts and application names are searched too.
    const std::vector<Row> rows{
        {"", std::nullopt, 0, {kA, kB, kF, kD, kE, kC}},
        {"   ", std::nullopt, 0, {kA, kB, kF, kD, kE, kC}},
        {" \t\u00A0", std::nullopt, 0, {kA, kB, kF, kD, kE, kC}},
        {"\n", std::nullopt, 0, {}},
        {"call ", std::nullopt, 0, {}},
        {"call", std::nullopt, 0, {kA}},
        {"CALL", std::nullopt, 0, {kA}},
        {"original phrase", std::nullopt, 0, {kC}},
        {"slack", std::nullopt, 0, {kC}},
        {"mail", std::nullopt, 0, {kA}},
        {"secret", std::nullopt, 0, {}},
        {"cafe", std::nullopt, 0, {}},
        {"café", std::nullopt, 0, {kB, kF}},
        {"CAFE\u0301", std::nullopt, 0, {kB, kF}},
        {"", TranscriptSource::dictation, 0, {kA, kF, kD}},
        {"", TranscriptSource::live, 0, {kC}},
        {"", TranscriptSource::note, 0, {kB}},
        {"", TranscriptSource::file, 0, {kE}},
        {"", std::nullopt, 1, {kA, kB, kF, kD}},  // 23 hours ago passes, 25 does not
        {"", std::nullopt, 7, {kA, kB, kF, kD, kE, kC}},
        {"e", TranscriptSource::dictation, 1, {kA, kF, kD}},
    };
    const pages::CalendarHelper calendar(dates());
    for (const auto& row : rows) {
        const pages::HistoryFilter filter{row.search, row.source, row.rangeDays};
        EXPECT_EQ(texts(pages::filterHistory(store.newestFirst(), filter, calendar)), row.expected)
            << "\"" << row.search << "\" " << row.rangeDays;
    }
}

TEST_F(HistoryModelTest, ChipLabels) {
    EXPECT_EQ(pages::sourceChipLabel(std::nullopt), "All sources");
    EXPECT_EQ(pages::sourceChipLabel(TranscriptSource::file), "File");
    EXPECT_EQ(pages::rangeChipLabel(0), "All time");
    EXPECT_EQ(pages::rangeChipLabel(1), "Today");
    EXPECT_EQ(pages::rangeChipLabel(7), "7 days");
    EXPECT_EQ(pages::rangeChipLabel(30), "30 days");
}

TEST_F(HistoryModelTest, SelectionMovesToTheFirstMatchAndStays) {
    pages::HistoryModel model(store.context(), dates(), nullptr);
    ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
    EXPECT_EQ(shownText(model), kA);
    EXPECT_EQ(model.draft(), kA);
    model.selectRecord(model.recordAt(3));
    EXPECT_EQ(shownText(model), kD);
    // D does not match, so the selection moves to B, the first of two matches, and the draft is
    // loaded from it.
    model.setSearch("café");
    EXPECT_EQ(shownText(model), kB);
    EXPECT_EQ(model.draft(), kB);
    // B is in the full list as well, so the selection stays there and does not return to D.
    model.clearSearch();
    EXPECT_EQ(shownText(model), kB);

    // No match keeps selectedID (and the draft): clearing shows it again.
    model.setDraft("unsaved");
    model.setSearch("zzz");
    EXPECT_EQ(model.selected(), nullptr);
    model.clearSearch();
    EXPECT_EQ(shownText(model), kB);
    EXPECT_EQ(model.draft(), "unsaved");

    // A record arriving at the top does not move the selection.
    store.addAll({{"Brand new", "", berlinTime(3, 9, 59), 1}});
    EXPECT_EQ(model.recordAt(0)->text.get(), "Brand new");
    EXPECT_EQ(shownText(model), kB);
}

TEST_F(HistoryModelTest, EnabledStates) {
    pages::HistoryModel model(store.context(), dates(), nullptr);
    ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
    model.selectRecord(model.recordAt(1));  // B, never edited
    EXPECT_TRUE(model.editorEnabled());
    EXPECT_FALSE(model.saveEnabled());
    EXPECT_FALSE(model.restoreEnabled());
    // Save depends on the draft differing from the stored text, not on its having been touched:
    // typing B's own text back turns it off again.
    model.setDraft("Meet at noon");
    EXPECT_TRUE(model.saveEnabled());
    model.setDraft(kB);
    EXPECT_FALSE(model.saveEnabled());

    model.selectRecord(model.recordAt(5));  // C, edited
    // Raw mode replaces the draft with the raw text, so this unsaved edit is gone when the mode is
    // left.
    model.setDraft("changed");
    model.setShowRaw(true);
    EXPECT_EQ(model.draft(), "um original phrase");
    EXPECT_EQ(model.copyText(), "um original phrase");
    EXPECT_FALSE(model.editorEnabled());
    EXPECT_FALSE(model.insertEnabled());
    EXPECT_FALSE(model.saveEnabled());
    EXPECT_TRUE(model.restoreEnabled());
    model.setShowRaw(false);
    EXPECT_EQ(model.draft(), kC);  // the stored text, not the earlier edit
    EXPECT_TRUE(model.restoreEnabled());

    model.selectRecord(model.recordAt(0));
    model.setShowRaw(true);
    EXPECT_TRUE(model.restoreEnabled());  // Raw mode enables Restore even unedited
}

TEST_F(HistoryModelTest, SaveLearnsThenWrites) {
    std::string textWhenLearning;
    pages::HistoryModel model(store.context(), dates(), [&](const std::string& oldText, const std::string& newText) {
        learned.emplace_back(oldText, newText);
        // Read inside the callback to catch the order: C must still hold its old text here,
        // because learning comes before the write.
        textWhenLearning = store.newestFirst()[5]->text.get();
    });
    ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
    model.selectRecord(model.recordAt(5));
    model.setDraft("Cleaned words, fixed");
    model.saveDraft();
    ASSERT_EQ(learned.size(), 1u);
    // The pair starts from the raw text, not from "Cleaned words", the text that the save
    // replaces.
    EXPECT_EQ(learned[0], (std::pair<std::string, std::string>{"um original phrase", "Cleaned words, fixed"}));
    EXPECT_EQ(textWhenLearning, kC);
    EXPECT_FALSE(store.context().hasChanges());
    EXPECT_EQ(model.selected()->text.get(), "Cleaned words, fixed");
    EXPECT_FALSE(model.saveEnabled());

    // Restoring writes the raw text over the saved edit, so the record no longer counts as edited
    // and Restore turns off.
    model.restoreOriginal();
    EXPECT_EQ(model.selected()->text.get(), "um original phrase");
    EXPECT_EQ(model.draft(), "um original phrase");
    EXPECT_FALSE(model.selected()->isEdited());
    EXPECT_FALSE(model.restoreEnabled());
    EXPECT_FALSE(store.context().hasChanges());

    model.toggleFavorite();
    EXPECT_TRUE(model.selected()->isFavorite.get());
    EXPECT_FALSE(store.context().hasChanges());
    model.toggleFavorite();
    EXPECT_FALSE(model.selected()->isFavorite.get());
}

TEST_F(HistoryModelTest, DeleteSelectsTheNextMatch) {
    pages::HistoryModel model(store.context(), dates(), nullptr);
    ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
    model.selectRecord(model.recordAt(1));
    // This leaves A, F, D, E, C, and the selection goes to the first of them, not to F, which
    // followed B.
    model.deleteRecord(model.selected());
    EXPECT_EQ(model.recordCount(), 5u);
    EXPECT_EQ(shownText(model), kA);

    model.setSearch("call");
    // A was the one match. A search without a match keeps selectedID, but a deletion that leaves
    // no match clears it; recordCount() still counts the 4 records outside the search.
    model.deleteRecord(model.selected());
    EXPECT_EQ(model.selected(), nullptr);  // "No match", the store still holds records
    EXPECT_FALSE(model.selectedID().has_value());
    EXPECT_EQ(model.recordCount(), 4u);
    model.clearSearch();
    EXPECT_EQ(shownText(model), kF);

    while (model.selected()) model.deleteRecord(model.selected());
    EXPECT_EQ(model.recordCount(), 0u);
    EXPECT_TRUE(store.context().transcriptsNewestFirst().empty());
}
