// History's index made on a thread of its own, as the page meets it on a
// large store: a search, a source or a range chosen before the index is
// ready is pending (no rows, the panel keeps its record, never "No match")
// until a scan of the store or the index answers, exactly as the reference
// filter does over the store, with a new record, an edit, a deletion or
// "Delete everything" saved meanwhile; the list shows the newest records at
// once; a later visit finds it ready.

#include "talvero/pages/HistoryModel.h"
#include "talvero/pages/StoreIndexes.h"

#include "PostedToMain.h"
#include "VariedStore.h"
#include "WaitForIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace history_index_tests {

namespace pages = talvero::pages;
using talvero::TranscriptSource;
using tvtest::berlinTime;

pages::DateEnvironment indexDates() {
    const auto now = berlinTime(3, 10);
    return {"en_US", "Europe/Berlin", [now] { return now; }};
}

std::vector<talvero::Uuid> idsOf(const pages::RecordList& records) {
    std::vector<talvero::Uuid> result;
    for (const auto& record : records) result.push_back(record->id.get());
    return result;
}

std::vector<talvero::Uuid> idsOf(const pages::HistoryRows& rows) {
    std::vector<talvero::Uuid> result;
    for (std::size_t row = 0; row < rows.size(); ++row) result.push_back(rows[row].id);
    return result;
}

enum class Meanwhile { nothing, newMatch, editToMatch, deleteMatch, deleteEverything };

struct IndexCase {
    const char* name;
    std::string search;
    std::optional<TranscriptSource> source;
    int rangeDays;
    Meanwhile meanwhile;
};

class HistoryIndexTest : public ::testing::Test {
protected:
    const pages::CalendarHelper calendar{indexDates()};
};

TEST_F(HistoryIndexTest, AFilterChosenWhileTheIndexIsMadeWaitsThenGivesTheReferenceAnswer) {
    const IndexCase cases[] = {
        {"accented word, a new match saved meanwhile", "café", std::nullopt, 0, Meanwhile::newMatch},
        {"decomposed capitals, an edit meanwhile", "CAFE\u0301", std::nullopt, 0, Meanwhile::editToMatch},
        {"application name, a match deleted meanwhile", "mail", std::nullopt, 0, Meanwhile::deleteMatch},
        {"raw text only", "um", std::nullopt, 0, Meanwhile::nothing},
        {"no match at all", "xyz never", std::nullopt, 0, Meanwhile::newMatch},
        {"source alone, everything deleted meanwhile", "", TranscriptSource::live, 0, Meanwhile::deleteEverything},
        {"range alone, a new match", "", std::nullopt, 7, Meanwhile::newMatch},
        {"search, source and range, an edit", "e", TranscriptSource::note, 30, Meanwhile::editToMatch},
        {"other script, a deletion", "σοφία", std::nullopt, 0, Meanwhile::deleteMatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tvtest::TranscriptFixtureStore store;
        tvtest::addVariedSet(store);
        auto index = std::make_shared<pages::HistoryIndex>(store.context());
        pages::HistoryModel model(store.context(), indexDates(), {}, index);

        // At once: the newest records and the whole count, from indexed reads.
        const auto newest = store.newestFirst();
        ASSERT_FALSE(model.ready());
        EXPECT_EQ(model.recordCount(), newest.size());
        const auto preview = model.filteredRows();
        ASSERT_FALSE(preview.empty());
        ASSERT_LT(preview.size(), newest.size());
        EXPECT_EQ(idsOf(preview), idsOf(pages::RecordList(newest.begin(), newest.begin() + preview.size())));
        ASSERT_EQ(model.selected(), newest.front());

        // The filter waits for the index: no rows, and the panel stays.
        model.setSearch(c.search);
        model.setSourceFilter(c.source);
        model.setRangeDays(c.rangeDays);
        EXPECT_TRUE(model.answerPending());
        EXPECT_TRUE(model.filteredRows().empty());
        EXPECT_EQ(model.selected(), newest.front());

        const pages::HistoryFilter filter{c.search, c.source, c.rangeDays};
        const auto before = pages::filterHistory(newest, filter, calendar);
        switch (c.meanwhile) {
            case Meanwhile::nothing: break;
            case Meanwhile::newMatch: {
                store.add({"Fresh " + (c.search.empty() ? std::string("words") : c.search), "",
                                        berlinTime(3, 9, 59), 2, "en",
                                        std::string(c.source ? rawValue(*c.source) : "dictation")});
                store.context().save();
                break;
            }
            case Meanwhile::editToMatch:
                newest[20]->text = "now holds " + c.search;
                if (c.source) newest[20]->sourceRaw = std::string(rawValue(*c.source));
                newest[20]->createdAt = berlinTime(3, 9, 30);
                store.context().save();
                break;
            case Meanwhile::deleteMatch:
                ASSERT_FALSE(before.empty());
                store.context().remove(*before.front());
                store.context().save();
                break;
            case Meanwhile::deleteEverything: {
                tvtest::PostedToMain main;
                bool ended = false;
                store.context().deleteAllTranscripts(main.poster(),
                                                     [&](std::optional<talvero::StoreError>) { ended = true; });
                while (!ended) ASSERT_TRUE(main.runNext());
                store.add({"said after the deletion", "", berlinTime(3, 9, 58), 1, "en", "live"});
                store.context().save();
                break;
            }
        }
        EXPECT_TRUE(model.answerPending());

        ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
        EXPECT_FALSE(model.answerPending());
        const auto reference = pages::filterHistory(store.newestFirst(), filter, calendar);
        EXPECT_EQ(idsOf(model.filtered()), idsOf(reference));
        EXPECT_EQ(model.recordCount(), store.newestFirst().size());
        EXPECT_EQ(model.selected(), pages::selectedHistoryRecord(reference, model.selectedID()));
        if (c.meanwhile == Meanwhile::newMatch || c.meanwhile == Meanwhile::deleteMatch) {
            EXPECT_NE(idsOf(reference), idsOf(before));  // what was saved meanwhile shows in the answer
        }
    }
}

// A filter chosen while the index is made is answered by a scan of the
// store without it: once no longer pending, the rows are the reference
// filter's (whichever answered), the panel shows the first of them, and
// the index's later answer is the same. On a large store the scan answers
// first (it reads each record once; the index folds and keeps them all).
TEST_F(HistoryIndexTest, AFilterChosenWhileTheIndexIsMadeIsAnsweredByAScanOfTheStore) {
    const IndexCase cases[] = {
        {"accented word", "café", std::nullopt, 0, Meanwhile::nothing},
        {"decomposed capitals", "CAFE\u0301", std::nullopt, 0, Meanwhile::nothing},
        {"application name", "mail", std::nullopt, 0, Meanwhile::nothing},
        {"no match at all", "xyz never", std::nullopt, 0, Meanwhile::nothing},
        {"source alone", "", TranscriptSource::live, 0, Meanwhile::nothing},
        {"search, source and range", "e", TranscriptSource::note, 30, Meanwhile::nothing},
        {"other script", "σοφία", std::nullopt, 0, Meanwhile::nothing},
        {"a new match saved while the scan runs", "maren", std::nullopt, 0, Meanwhile::newMatch},
    };
    int scanned = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tvtest::TranscriptFixtureStore store;
        tvtest::addVariedSet(store, 5000);
        const pages::HistoryFilter filter{c.search, c.source, c.rangeDays};
        // Read before the index starts: the reference takes a while here.
        const auto before = idsOf(pages::filterHistory(store.newestFirst(), filter, calendar));
        auto index = std::make_shared<pages::HistoryIndex>(store.context());
        pages::HistoryModel model(store.context(), indexDates(), {}, index);
        ASSERT_FALSE(model.ready());
        model.setSearch(c.search);
        model.setSourceFilter(c.source);
        model.setRangeDays(c.rangeDays);
        EXPECT_TRUE(model.answerPending());
        if (c.meanwhile == Meanwhile::newMatch) {
            store.add({"Fresh words for Maren", "", berlinTime(3, 9, 59), 2, "en", "dictation"});
            store.context().save();
        }
        // Found as the scan goes: always the answer's newest rows (a record saved meanwhile is newer).
        bool prefix = true;
        ASSERT_TRUE(pagestest::waitUntil([&] {
            const auto soFar = idsOf(model.filteredRows());
            if (c.meanwhile == Meanwhile::nothing) {
                prefix = prefix && soFar.size() <= before.size() && std::equal(soFar.begin(), soFar.end(), before.begin());
            }
            return !model.answerPending();
        }));
        const bool first = !model.ready();
        EXPECT_TRUE(prefix);
        const auto reference = pages::filterHistory(store.newestFirst(), filter, calendar);
        if (first) ++scanned;
        EXPECT_EQ(idsOf(model.filteredRows()), idsOf(reference));
        EXPECT_EQ(model.selected(), pages::selectedHistoryRecord(reference, model.selectedID()));
        ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
        EXPECT_EQ(idsOf(model.filtered()), idsOf(reference));
    }
    std::printf("the scan answered before the index %d times of %zu\n", scanned, std::size(cases));
    EXPECT_GE(scanned, static_cast<int>(std::size(cases)) / 2) << "the scan answered before the index " << scanned
                                                                << " times of " << std::size(cases);
}

TEST_F(HistoryIndexTest, ALaterVisitFindsTheIndexReadyAndUpToDate) {
    tvtest::TranscriptFixtureStore store;
    tvtest::addVariedSet(store, 300);
    pages::StoreIndexes indexes(store.context(), indexDates());
    {
        pages::HistoryModel first(store.context(), indexDates(), {}, indexes.history());
        ASSERT_TRUE(pagestest::waitUntil([&] { return first.ready(); }));
    }
    // Saved while no page was open.
    store.add({"visited again later", "", berlinTime(3, 9, 59)});
    store.context().save();
    pages::HistoryModel later(store.context(), indexDates(), {}, indexes.history());
    EXPECT_TRUE(later.ready());
    later.setSearch("again later");
    EXPECT_EQ(idsOf(later.filtered()),
              idsOf(pages::filterHistory(store.newestFirst(), {"again later", std::nullopt, 0}, calendar)));
    EXPECT_EQ(later.filtered().size(), 1U);
    EXPECT_EQ(later.recordCount(), store.newestFirst().size());
}

}  // namespace history_index_tests
