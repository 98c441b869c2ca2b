// The history page's indexed search against the plain reference filter, on a
// varied store file: same records, same order, for every search, source and
// range; and the index follows edited texts.

#include "talvero/pages/HistoryModel.h"
#include "talvero/pages/HistorySearch.h"

#include "VariedStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pages = talvero::pages;
using talvero::TranscriptSource;
using tvtest::berlinTime;

namespace {

pages::DateEnvironment searchDates() {
    const auto now = berlinTime(3, 10);
    return {"en_US", "Europe/Berlin", [now] { return now; }};
}

std::vector<const talvero::TranscriptRecord*> identities(const pages::RecordList& records) {
    std::vector<const talvero::TranscriptRecord*> result;
    for (const auto& record : records) result.push_back(record.get());
    return result;
}

const std::vector<std::string> kSearches{
    "", "   ", "\t", "c", "C", "call", "call ", " call", "CALL", "café", "CAFÉ", "cafe\u0301", "cafe", "e\u0301",
    "é", "straße", "STRASSE", "ss", "ß", "i̇stanbul", "İ", "ı", "istanbul", "σοφία", "ΣΟΦΊΑ", "ς", "ｆｕｌｌ",
    "ＦＵＬＬ", "full", "日本", "😀", "a\u00A0b", "a b", "—", "don't", "\r\n", "\n", "milk", "notes", "iphone",
    "iPhone", ".m4a", "slack", "mail café", "um", "xyz never", "o", " ",
};

}  // namespace

class HistorySearchTest : public ::testing::Test {
protected:
    void SetUp() override { tvtest::addVariedSet(store); }

    tvtest::TranscriptFixtureStore store;
    const pages::CalendarHelper calendar{searchDates()};
};

TEST_F(HistorySearchTest, IndexMatchesTheReferenceSearchForEverySearchAndSource) {
    const auto records = store.newestFirst();
    pages::HistorySearchIndex index;
    index.setRecords(std::make_shared<const pages::RecordList>(records));
    int narrowed = 0;
    for (const auto& source : std::vector<std::optional<TranscriptSource>>{std::nullopt, TranscriptSource::dictation,
                                                                          TranscriptSource::note}) {
        for (const auto& search : kSearches) {
            const auto reference = pages::filterHistory(records, {search, source, 0}, calendar);
            pages::RecordList indexed;
            for (const auto position : index.matching(search, source)) indexed.push_back(records[position]);
            EXPECT_EQ(identities(indexed), identities(reference)) << "search \"" << search << "\"";
            if (!reference.empty() && reference.size() < records.size()) ++narrowed;
        }
    }
    EXPECT_GT(narrowed, 60);  // the table narrows the list, not only all or nothing
}

TEST_F(HistorySearchTest, ModelFiltersAsTheReferenceWithSourcesAndRanges) {
    pages::HistoryModel model(store.context(), searchDates(), {});
    const auto records = store.newestFirst();
    const std::vector<std::optional<TranscriptSource>> sources{std::nullopt, TranscriptSource::dictation,
                                                               TranscriptSource::live, TranscriptSource::note,
                                                               TranscriptSource::file};
    for (const auto& source : sources) {
        for (const int days : {0, 1, 7, 30}) {
            model.setSourceFilter(source);
            model.setRangeDays(days);
            for (const auto& search : kSearches) {
                model.setSearch(search);
                const pages::HistoryFilter filter{search, source, days};
                const auto reference = pages::filterHistory(records, filter, calendar);
                ASSERT_EQ(identities(model.filtered()), identities(reference))
                    << "search \"" << search << "\", days " << days;
                const auto expectedShown = pages::selectedHistoryRecord(reference, model.selectedID());
                EXPECT_EQ(model.selected(), expectedShown) << "search \"" << search << "\"";
            }
        }
    }
}

TEST_F(HistorySearchTest, SearchFollowsASavedEditAndANewRecord) {
    pages::HistoryModel model(store.context(), searchDates(), {});
    model.setSearch("zebra crossing");
    EXPECT_TRUE(model.filtered().empty());
    // An edit saved from the detail panel.
    model.setSearch("");
    const auto shown = model.selected();
    ASSERT_TRUE(shown);
    model.setDraft("Zebra Crossing at noon");
    model.saveDraft();
    model.setSearch("zebra crossing");
    ASSERT_EQ(model.filtered().size(), 1u);
    EXPECT_EQ(model.filtered().front(), shown);
    // The old text no longer finds it.
    model.setSearch("zebra crossing at noon");
    EXPECT_EQ(model.filtered().size(), 1u);
    // A record saved elsewhere (a new dictation) is searched at once.
    store.add({"Another zebra crossing", "", berlinTime(3, 9, 59)});
    store.context().save();
    model.setSearch("zebra crossing");
    EXPECT_EQ(model.filtered().size(), 2u);
    const auto reference = pages::filterHistory(store.newestFirst(), {"zebra crossing", std::nullopt, 0}, calendar);
    EXPECT_EQ(identities(model.filtered()), identities(reference));
}
