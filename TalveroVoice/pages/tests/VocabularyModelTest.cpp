/*
 * Tests the vocabulary page's text rules, then its two models over a fixture store.
 * VocabularyModel and VocabularyEditorModel share the store's context: the first lists, adds,
 * switches, removes and searches, and the second changes one entry, whose new values then show in
 * the list. Input meets two trims: canAdd and canSave ignore blanks only, while addEntry and save
 * drop line breaks too, so a field holding only line breaks passes the first check and is then
 * refused.
 */
#include "talvero/pages/VocabularyModel.h"
#include "talvero/pages/VocabularyText.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

namespace vocabulary_model_tests {

using talvero::pages::VocabularyEditorModel;
using talvero::pages::VocabularyModel;
namespace pages = talvero::pages;

TEST(VocabularyText, Trims) {
    const struct {
        std::string input, whitespaceTrimmed, blankTrimmed;
    } cases[] = {
        {"  Talvero  ", "Talvero", "Talvero"},
        {"\t\u00A0Maren\u2003", "Maren", "Maren"},
        {"\nMaren\r\n", "Maren", "\nMaren\r\n"},
        {"\u2028\u2029\u0085\v\f", "", "\u2028\u2029\u0085\v\f"},
        {"a b", "a b", "a b"},
        {"", "", ""},
    };
    // trimmedBlanks stops at a line break, so a term with line breaks around it comes back whole,
    // while the other trim takes them off. Tab, no-break space and em space are blanks to both;
    // U+2028, U+2029, U+0085, \v and \f are not blanks to trimmedBlanks. A space inside the text
    // stays.
    for (const auto& c : cases) {
        EXPECT_EQ(pages::trimmedWhitespaceAndNewlines(c.input), c.whitespaceTrimmed) << c.input;
        EXPECT_EQ(pages::trimmedBlanks(c.input), c.blankTrimmed) << c.input;
    }
}

TEST(VocabularyText, DuplicatesAndSearch) {
    EXPECT_TRUE(pages::sameTermIgnoringCase("Talvero", "tALVERO"));
    // Case folding turns ß into ss, which a letter-by-letter comparison would miss.
    EXPECT_TRUE(pages::sameTermIgnoringCase("Straße", "STRASSE"));
    EXPECT_FALSE(pages::sameTermIgnoringCase("Café", "Cafe"));  // accents count
    const struct {
        std::string term, search, locale;
        bool matches;
    } cases[] = {
        {"Kubernetes", "NET", "en_US", true},
        {"Kubernetes", "", "en_US", true},
        {"Café au lait", "CAFE\u0301", "en_US", true},  // NFC forms compared
        {"Café", "cafe", "en_US", false},
        {"New York", " ", "en_US", true},
        {"Talvero", " ", "en_US", false},
        {"İstanbul", "i̇stanbul", "en_US", true},
        {"ISTANBUL", "ı", "tr_TR", true},
        {"ISTANBUL", "ı", "en_US", false},
    };
    // The locale decides the lower case of I: ı in Turkish, i in English, so ISTANBUL holds ı only
    // under tr_TR. In English İ becomes i and a combining dot, which is how that search is
    // spelled. An empty search matches, but a single space has to be found in the term.
    for (const auto& c : cases) {
        EXPECT_EQ(pages::termMatchesSearch(c.term, c.search, c.locale), c.matches) << c.term << " / " << c.search;
    }
}

class VocabularyModelTest : public ::testing::Test {
protected:
    // Inserts straight into the store, past the model's trimming and duplicate check. The minute
    // sets createdAt, which orders the list newest first, so a higher minute comes earlier.
    VocabularyModel::EntryPtr add(const std::string& term, const std::string& replacement, int minute) {
        talvero::VocabularyEntry::Values values;
        values.id = talvero::Uuid::random();
        values.term = term;
        values.replacement = replacement;
        values.createdAt = tvtest::berlinTime(0, 10, minute);
        auto entry = std::make_shared<talvero::VocabularyEntry>(std::move(values));
        store.context().insert(entry);
        store.context().save();
        return entry;
    }
    std::vector<std::string> terms(const std::vector<VocabularyModel::EntryPtr>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e->term.get());
        return out;
    }

    // Declared before the model, which is built from the store's context and a clock that reads
    // clockMinute; members are made in this order and destroyed in reverse.
    tvtest::TranscriptFixtureStore store;
    // Starts after the minutes the tests pass to add() and moves on with each reading, 10:30 and
    // then 10:31, so entries the model makes do not share a time and their order is fixed.
    int clockMinute = 30;
    VocabularyModel model{store.context(), "en_US", [this] { return tvtest::berlinTime(0, 10, clockMinute++); }};
};

TEST_F(VocabularyModelTest, AddTrimsRefusesDuplicatesByCaseAndListsNewestFirst) {
    EXPECT_EQ(model.headerCountText(), "0 TERMS");
    model.newTerm = "  Talvero \n";
    model.newReplacement = "\ttalvero  ";
    ASSERT_TRUE(model.canAdd());
    EXPECT_TRUE(model.addEntry());
    EXPECT_TRUE(model.newTerm.empty());
    EXPECT_TRUE(model.newReplacement.empty());
    ASSERT_EQ(model.entries().size(), 1u);
    EXPECT_EQ(model.entries()[0]->term.get(), "Talvero");
    EXPECT_EQ(model.entries()[0]->replacement.get(), "talvero");
    EXPECT_TRUE(model.entries()[0]->isEnabled.get());

    model.newTerm = "TALVERO";
    model.newReplacement = "x";
    EXPECT_FALSE(model.addEntry());  // a duplicate by case: nothing added, both fields kept
    EXPECT_EQ(model.newTerm, "TALVERO");
    EXPECT_EQ(model.newReplacement, "x");
    // The notice quotes the stored spelling, not the one typed.
    EXPECT_EQ(model.addNotice(), "\"Talvero\" is already in your vocabulary. Edit that entry to change it.");

    model.newTerm = "Maren";
    model.newReplacement = "";
    EXPECT_TRUE(model.addEntry());
    EXPECT_FALSE(model.entries()[0]->hasReplacement());  // "casing only"
    EXPECT_EQ(terms(model.entries()), (std::vector<std::string>{"Maren", "Talvero"}));
    EXPECT_EQ(model.headerCountText(), "2 TERMS");

    // Stored for good: a fresh model over the same store sees both.
    VocabularyModel again(store.context(), "en_US");
    EXPECT_EQ(terms(again.entries()), (std::vector<std::string>{"Maren", "Talvero"}));
}

TEST_F(VocabularyModelTest, ADuplicateSaysSoUntilTheTermIsEdited) {
    add("Müller", "", 1);
    add("Ærøskøbing", "Aeroskobing", 2);
    const struct {
        const char* typed;
        std::optional<std::string> notice;  // none: added
    } rows[] = {
        {"müller", "\"Müller\" is already in your vocabulary. Edit that entry to change it."},
        {"  MÜLLER\n", "\"Müller\" is already in your vocabulary. Edit that entry to change it."},
        {"ærøskøbing", "\"Ærøskøbing\" is already in your vocabulary. Edit that entry to change it."},
        {"Muller", std::nullopt},  // accents count
        {"Müllers", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        int changes = 0;
        const auto counted = QObject::connect(&model, &talvero::pages::ViewModel::changed, [&] { ++changes; });
        model.termEdited(row.typed);
        EXPECT_EQ(model.addEntry(), !row.notice.has_value());
        EXPECT_EQ(model.addNotice(), row.notice);
        EXPECT_GE(changes, 1);  // the page hears of it
        if (row.notice) {
            EXPECT_EQ(model.newTerm, row.typed);  // kept, to be changed
            // One more letter, as in müllerx, drops the notice at once, before another add is
            // tried.
            model.termEdited(std::string(row.typed) + "x");
            EXPECT_EQ(model.addNotice(), std::nullopt);
        }
        // The slot writes to this row's changes, which ends with the row, so the connection must
        // not outlive it.
        QObject::disconnect(counted);
    }
}

TEST_F(VocabularyModelTest, BlankTermsEnableNothingOrDoNothing) {
    const struct {
        std::string term;
        bool canAdd;
    } cases[] = {{"", false}, {" \t\u00A0", false}, {"\n\n", true}, {" a ", true}};
    for (const auto& c : cases) {
        model.newTerm = c.term;
        EXPECT_EQ(model.canAdd(), c.canAdd) << c.term;
    }
    // Nothing is left of this after the full trim, so no entry is made.
    model.newTerm = "\n\r\n";
    EXPECT_FALSE(model.addEntry());
    EXPECT_TRUE(model.entries().empty());
}

TEST_F(VocabularyModelTest, SearchCountsAndOneBlank) {
    add("New York", "", 1);
    add("Kubernetes", "", 2);
    add("kubectl", "cube control", 3);
    add("Maren", "", 4);
    add("Talvero", "", 5);
    model.search = "KUB";
    EXPECT_EQ(terms(model.filteredEntries()), (std::vector<std::string>{"kubectl", "Kubernetes"}));
    // The header counts the whole vocabulary, while matchCountText follows the search.
    EXPECT_EQ(model.headerCountText(), "5 TERMS");
    EXPECT_EQ(model.matchCountText(), "2");
    model.search = " ";
    // The single space is searched for as typed; trimmed to an empty search it would list all
    // five.
    EXPECT_EQ(terms(model.filteredEntries()), (std::vector<std::string>{"New York"}));
    model.search = "control";  // only in a replacement
    EXPECT_EQ(model.matchCountText(), "0");
}

TEST_F(VocabularyModelTest, SwitchDeleteAndEditor) {
    auto maren = add("Maren", "", 1);
    auto talvero = add("Talvero", "talvero", 2);
    model.setEnabled(maren, false);
    EXPECT_FALSE(maren->isEnabled.get());
    EXPECT_EQ(terms(model.entries()), (std::vector<std::string>{"Talvero", "Maren"}));  // stays in place

    model.edit(talvero);
    EXPECT_EQ(model.editingEntry(), talvero);
    VocabularyEditorModel editor(store.context(), talvero);
    editor.load();
    EXPECT_EQ(editor.term, "Talvero");
    EXPECT_EQ(editor.replacement, "talvero");
    editor.term = "\n\n";
    EXPECT_TRUE(editor.canSave());
    EXPECT_FALSE(editor.save());  // the sheet stays; nothing written
    EXPECT_EQ(talvero->term.get(), "Talvero");
    editor.term = " Maren ";  // a duplicate is allowed when editing
    // Trimmed to an empty replacement when saved.
    editor.replacement = " ";
    EXPECT_TRUE(editor.save());
    model.endEditing();
    EXPECT_EQ(terms(model.entries()), (std::vector<std::string>{"Maren", "Maren"}));
    EXPECT_EQ(talvero->replacement.get(), "");

    // Both entries now read Maren, and removal goes by the entry passed in and not by its term, so
    // just one goes.
    model.remove(maren);
    EXPECT_EQ(model.entries().size(), 1u);
    EXPECT_EQ(model.headerCountText(), "1 TERM");
}

TEST(VocabularyHeaderTest, TheCountIsInTheLocalesDigitsAndSaysTermForOne) {
    const struct {
        std::size_t count;
        const char* locale;
        const char* text;
    } rows[] = {
        {0, "en_US", "0 TERMS"},         {1, "en_US", "1 TERM"},      {2, "en_US", "2 TERMS"},
        {1234, "en_US", "1,234 TERMS"}, {1234, "de_DE", "1.234 TERMS"}, {100000, "en_IN", "1,00,000 TERMS"},
    };
    // Only a count of 1 takes TERM; 0 takes the plural. Grouping follows the locale, so 100000
    // reads 1,00,000 in en_IN.
    for (const auto& row : rows) {
        EXPECT_EQ(VocabularyModel::headerCountText(row.count, row.locale), row.text) << row.count << " " << row.locale;
    }
}

}  // namespace vocabulary_model_tests
