// The history page's indexed search against the plain reference filter, on a
// varied store file: same records, same order, for every search, source and
// range, typed key by key or not; and the index follows saved edits, moves,
// new records and deletions in place.

#include "talvero/pages/HistoryModel.h"
#include "talvero/pages/HistorySearch.h"

#include "VariedStore.h"
#include "WaitForIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pages = talvero::pages;
using talvero::TranscriptSource;
using tvtest::berlinTime;

namespace {

// The model and the reference filter both get this stopped clock, so a record near the edge of a
// range falls on the same side for both.
pages::DateEnvironment searchDates() {
    const auto now = berlinTime(3, 10);
    return {"en_US", "Europe/Berlin", [now] { return now; }};
}

// Compares by address: equal lists hold the very same record objects in the same order, not merely
// records with equal fields.
std::vector<const talvero::TranscriptRecord*> identities(const pages::RecordList& records) {
    std::vector<const talvero::TranscriptRecord*> result;
    for (const auto& record : records) result.push_back(record.get());
    return result;
}

std::vector<talvero::Uuid> ids(const pages::RecordList& records) {
    std::vector<talvero::Uuid> result;
    for (const auto& record : records) result.push_back(record->id.get());
    return result;
}

// matching() answers with positions in entries() as it stands, so callers resolve them at once; a
// later upsert or remove can shift the entries and make a position mean another record.
std::vector<talvero::Uuid> ids(const pages::HistorySearchIndex& index, const std::vector<std::uint32_t>& positions) {
    std::vector<talvero::Uuid> result;
    for (const auto position : positions) result.push_back((*index.entries())[position].id);
    return result;
}

// No expected results are kept here, since filterHistory gives them at run time. The entries cover
// blanks and spaces at either end, letter case, composed and decomposed accents, letters that
// change length or form with case (ß, İ, final ς), full-width letters, no-break spaces and line
// breaks.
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
    index.load(store.context());
    ASSERT_EQ(index.size(), records.size());
    int narrowed = 0;
    for (const auto& source : std::vector<std::optional<TranscriptSource>>{std::nullopt, TranscriptSource::dictation,
                                                                          TranscriptSource::note}) {
        for (const auto& search : kSearches) {
            const auto reference = pages::filterHistory(records, {search, source, 0}, calendar);
            EXPECT_EQ(ids(index, index.matching(search, source)), ids(reference)) << "search \"" << search << "\"";
            // Counts results that are neither empty nor the whole list, out of 3 sources times 48
            // searches, 144 in all. Without the floor of 60 below, too plain a set would let an
            // index that returns all or nothing pass.
            if (!reference.empty() && reference.size() < records.size()) ++narrowed;
        }
    }
    EXPECT_GT(narrowed, 60);  // the table narrows the list, not only all or nothing
}

TEST_F(HistorySearchTest, SearchesTypedKeyByKeyAndErasedMatchTheReference) {
    const auto records = store.newestFirst();
    pages::HistorySearchIndex index;
    index.load(store.context());
    // Each prefix of a search, typed and erased again: earlier matches narrow
    // the later searches, and come back as they were.
    for (const std::string word : {"mail café", "CALL \t", "cafe\u0301 σοφ", "i̇stanbul", "\u00A0b", "notes x"}) {
        std::vector<std::string> prefixes;
        for (std::size_t end = 1; end <= word.size(); ++end) prefixes.push_back(word.substr(0, end));
        // insert() may not take its range from the vector it grows, hence the copy. Prefixes 1, 2,
        // 3 become 1, 2, 3, 3, 2, 1, so the full word is also searched twice running.
        const std::vector<std::string> typed = prefixes;
        prefixes.insert(prefixes.end(), typed.rbegin(), typed.rend());
        for (const auto& search : prefixes) {
            const auto reference = pages::filterHistory(records, {search, std::nullopt, 0}, calendar);
            ASSERT_EQ(ids(index, index.matching(search, std::nullopt)), ids(reference)) << "search \"" << search << "\"";
        }
    }
}

TEST_F(HistorySearchTest, SavedChangesMoveAddAndDropEntriesInPlace) {
    pages::HistorySearchIndex index;
    index.load(store.context());
    // The handle is kept to the end of the test, past save(). Declared after index, it is
    // destroyed first, which matters because the callback holds index by reference.
    const auto changes = store.context().observeTranscriptChanges([&](const auto& saved) {
        for (const auto& change : saved.changes) {
            if (change.record) {
                index.upsert(*change.record);
            } else {
                // A change without a record is a deletion, so the entry has to be found by its id.
                index.remove(change.id);
            }
        }
    });
    // This list keeps its order while the records change, so the positions used below still mean
    // the original records.
    auto records = store.newestFirst();
    // Texts, names and sources edited; records moved to either end and into
    // the middle (ties included); new ones; deletions.
    records[0]->text = "Zebra crossing at noon";
    records[10]->rawText = "um zebra";
    records[20]->appName = std::string("Zebra App");
    records[30]->sourceRaw = "note";
    // One hour older than the last record, which is itself removed below, so this one ends up
    // last.
    records[40]->createdAt = records.back()->createdAt.get() - std::chrono::hours(1);
    records[50]->createdAt = records[0]->createdAt.get() + std::chrono::hours(1);
    // An equal time in the middle: the index must break the tie as the store's own order does.
    records[60]->createdAt = records[300]->createdAt.get();
    store.context().remove(*records[70]);
    store.context().remove(*records.back());
    store.add({"Another zebra crossing", "", berlinTime(3, 9, 59)});
    store.add({"zebra in the middle", "", records[200]->createdAt.get()});
    store.context().save();
    records = store.newestFirst();

    // The whole order is compared, not only the matches, so a misplaced entry shows even if no
    // search below finds it.
    std::vector<talvero::Uuid> listed;
    for (const auto& entry : *index.entries()) listed.push_back(entry.id);
    EXPECT_EQ(listed, ids(records));
    for (const auto& search : {"zebra", "zebra crossing", "app", "call", "", "café"}) {
        for (const auto& source : std::vector<std::optional<TranscriptSource>>{std::nullopt, TranscriptSource::note}) {
            const auto reference = pages::filterHistory(records, {search, source, 0}, calendar);
            EXPECT_EQ(ids(index, index.matching(search, source)), ids(reference)) << "search \"" << search << "\"";
        }
    }
    // One by its text, one by its raw text, one by its application name, and the two new records;
    // the varied set must therefore hold no zebra of its own.
    EXPECT_EQ(index.matching("zebra", std::nullopt).size(), 5u);
}

TEST_F(HistorySearchTest, OneCharacterSearchesMatchTheReferenceInEveryField) {
    // Characters only in the raw text or the application name, in records of
    // a few and of many distinct characters (a Greek alphabet, Japanese), and
    // characters whose bytes a record holds apart ("é" and "ü" share a lead).
    store.add({"Ein Grüß aus Zürich", "ein grüss aus zürich", berlinTime(3, 9, 50)});
    store.add({"plain words", "um naïve plain words", berlinTime(3, 9, 51)});
    store.add({"from a note", "", berlinTime(3, 9, 52), 0, "en", "note", std::string("Ärzte App")});
    store.add({"αβγδεζηθικλμνξοπρστυφχψω and café", "", berlinTime(3, 9, 53)});
    store.add({"日本語の文章を書いてみましたが、長い記録には多くの違う文字があります。", "", berlinTime(3, 9, 54)});
    // In UTF-8 é is C3 A9. This row has C3 in ß and A9 in © (C2 A9) but no é, so looking for the
    // two bytes anywhere in a record would find it wrongly.
    store.add({"ß¿ÇçØ ©®ñ in one row", "", berlinTime(3, 9, 55)});
    store.context().save();
    const auto records = store.newestFirst();
    pages::HistorySearchIndex index;
    index.load(store.context());
    for (const std::string search : {"ü", "Ü", "ä", "ï", "é", "É", "ω", "Ω", "σ", "ς", "α", "本", "字", "。", "ß", "ç",
                                     "ø", "©", "ñ", "ż", "😀", "\u00A0", "ı", "İ"}) {
        const auto reference = pages::filterHistory(records, {search, std::nullopt, 0}, calendar);
        EXPECT_EQ(ids(index, index.matching(search, std::nullopt)), ids(reference)) << "search \"" << search << "\"";
    }
    EXPECT_EQ(index.matching("ä", std::nullopt).size(), 1u);  // only in the application name
    EXPECT_EQ(index.matching("ï", std::nullopt).size(), 1u);  // only in the raw text
    EXPECT_EQ(index.matching("字", std::nullopt).size(), 1u);
    EXPECT_EQ(index.matching("ω", std::nullopt).size(), 1u);
}

TEST_F(HistorySearchTest, ModelFiltersAsTheReferenceWithSourcesAndRanges) {
    pages::HistoryModel model(store.context(), searchDates(), {});
    ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
    const auto records = store.newestFirst();
    const std::vector<std::optional<TranscriptSource>> sources{std::nullopt, TranscriptSource::dictation,
                                                               TranscriptSource::live, TranscriptSource::note,
                                                               TranscriptSource::file};
    for (const auto& source : sources) {
        for (const int days : {0, 1, 7, 30}) {
            // One model goes through 5 sources, 4 ranges and 48 searches without a reset, 960
            // states, so anything left over from the state before would show.
            model.setSourceFilter(source);
            model.setRangeDays(days);
            for (const auto& search : kSearches) {
                model.setSearch(search);
                const pages::HistoryFilter filter{search, source, days};
                const auto reference = pages::filterHistory(records, filter, calendar);
                ASSERT_EQ(identities(model.filtered()), identities(reference))
                    << "search \"" << search << "\", days " << days;
                // selectedID() is read after the search, because setSearch() may have moved the
                // selection; the selection rule is then applied to the reference list.
                const auto expectedShown = pages::selectedHistoryRecord(reference, model.selectedID());
                EXPECT_EQ(model.selected(), expectedShown) << "search \"" << search << "\"";
            }
        }
    }
}

TEST_F(HistorySearchTest, SearchFollowsASavedEditAndANewRecord) {
    pages::HistoryModel model(store.context(), searchDates(), {});
    ASSERT_TRUE(pagestest::waitUntil([&] { return model.ready(); }));
    // Shows first that no record holds the phrase, so the later counts of 1 and 2 come from this
    // test's own changes.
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
    // The edited record and the new one. The reference below reads the store again, as a list
    // taken earlier would lack the new record.
    EXPECT_EQ(model.filtered().size(), 2u);
    const auto reference = pages::filterHistory(store.newestFirst(), {"zebra crossing", std::nullopt, 0}, calendar);
    EXPECT_EQ(identities(model.filtered()), identities(reference));
}
