/*
 * Pins the fixed word tables of the written-to-spoken classes: their sizes, the form of their keys
 * and the lookups built on them. Whitelist and address tables go through one helper that counts
 * rows and rejects empty or repeated keys, then sample lookups show which spellings match. The
 * electronic sets are behind speak_word, whose cases record which rule wins. Unit tables are
 * tested by direct lookup and by the candidates found at the end of a text. Adding or removing a
 * row means changing its count here.
 */
#include "textnorm/tn/de/whitelist.h"
#include "textnorm/tn/en/address.h"
#include "textnorm/tn/en/electronic.h"
#include "textnorm/tn/en/whitelist.h"
#include "textnorm/tn/es/whitelist.h"
#include "textnorm/tn/fr/measure.h"
#include "textnorm/tn/fr/whitelist.h"
#include "textnorm/tn/hi/whitelist.h"
#include "textnorm/tn/ja/whitelist.h"
#include "textnorm/tn/zh/measure.h"
#include "textnorm/tn/zh/whitelist.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace textnorm::tn {
namespace {

// Works for any table with size() whose rows have a string-like key. The set holds views into the
// table's own text, so the table must outlive the call.
template <class Rows>
void expectUniqueKeys(const Rows& rows, std::size_t size) {
    EXPECT_EQ(rows.size(), size);
    std::set<std::string_view> keys;
    for (const auto& row : rows) {
        EXPECT_FALSE(row.key.empty());
        // insert gives false in second for a key already present, so a repeat fails and is named.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    }
}

// The counts take in repeated rows as well, so a key overwritten by a copy of another passes the
// size test and is caught only by the set.
TEST(WhitelistTables, SizesAndUniqueKeys) {
    expectUniqueKeys(de::whitelist::WHITELIST, 25);
    expectUniqueKeys(en::whitelist::WHITELIST, 37);
    expectUniqueKeys(es::whitelist::WHITELIST, 43);
    expectUniqueKeys(fr::whitelist::WHITELIST, 23);
    expectUniqueKeys(hi::whitelist::WHITELIST, 21);
    expectUniqueKeys(ja::whitelist::WHITELIST, 19);
    expectUniqueKeys(zh::whitelist::WHITELIST, 19);
}

struct WhitelistCase {
    // A plain function pointer, so one suite can run the parse function of several languages.
    std::optional<std::string> (*parse)(std::string_view);
    const char* span;
    const char* spoken;  // nullptr: no result
};

class WhitelistLookup : public ::testing::TestWithParam<WhitelistCase> {};

TEST_P(WhitelistLookup, ExactMatchAfterTrimming) {
    const auto result = GetParam().parse(GetParam().span);
    // Null is handled apart, because comparing a found string with a null const char* would read
    // through the null pointer.
    if (GetParam().spoken == nullptr) {
        EXPECT_FALSE(result) << GetParam().span;
    } else {
        // An empty optional is unequal to any text, so a missing result fails here without being
        // dereferenced.
        EXPECT_EQ(result, GetParam().spoken) << GetParam().span;
    }
}

// The whole trimmed span has to match: "Prof." inside a no-break space and a tab is found, "Prof.
// Smith" is not. Letter case counts, and the rows differ by language: English has "tv" but not
// "TV", French reads both "No" and "no", Spanish reads "No" but not "no".
INSTANTIATE_TEST_SUITE_P(
    Cases, WhitelistLookup,
    ::testing::Values(WhitelistCase{de::whitelist::parse, "Dr.", "Doktor"},
                      WhitelistCase{de::whitelist::parse, "Dr", "Doktor"},
                      WhitelistCase{de::whitelist::parse, "dr.", nullptr},
                      WhitelistCase{de::whitelist::parse, "GmbH", "Gesellschaft mit beschränkter Haftung"},
                      WhitelistCase{en::whitelist::parse, " Prof. ", "professor"},
                      WhitelistCase{en::whitelist::parse, "\u00A0Prof.\t", "professor"},
                      WhitelistCase{en::whitelist::parse, "Prof. Smith", nullptr},
                      WhitelistCase{en::whitelist::parse, "tv", "TV"},
                      WhitelistCase{en::whitelist::parse, "ssn", "SSN"},
                      WhitelistCase{en::whitelist::parse, "TV", nullptr},
                      WhitelistCase{en::whitelist::parse, "401(k)", "four oh one k"},
                      WhitelistCase{en::whitelist::parse, "lbs.", "pounds"},
                      WhitelistCase{fr::whitelist::parse, "No", "numero"},
                      WhitelistCase{fr::whitelist::parse, "no", "numero"},
                      WhitelistCase{fr::whitelist::parse, "c.-\u00E0-d.", "c'est-a-dire"},
                      WhitelistCase{es::whitelist::parse, "No.", "número"},
                      WhitelistCase{es::whitelist::parse, "No", "número"},
                      WhitelistCase{es::whitelist::parse, "no", nullptr},
                      WhitelistCase{es::whitelist::parse, "S.A.", "sociedad anónima"},
                      WhitelistCase{hi::whitelist::parse, "Shri", "shri"},
                      WhitelistCase{hi::whitelist::parse, "Smt.", "shreemati"},
                      WhitelistCase{ja::whitelist::parse, "Inc.", "kabushiki gaisha"},
                      WhitelistCase{zh::whitelist::parse, "Co.", "gongsi"},
                      WhitelistCase{zh::whitelist::parse, "Ltd.", "youxian gongsi"}));

// Suffixes match in either case ("St", "ST"), directions and states only in their written
// capitals. A full stop is not dropped, so "Dr." and "N." find nothing.
TEST(AddressTables, KeyPreparationPerTable) {
    using namespace en::address;
    expectUniqueKeys(SUFFIX, 16);
    expectUniqueKeys(DIRECTIONAL, 8);
    expectUniqueKeys(STATE, 50);
    EXPECT_EQ(lookup_suffix("St"), "Street");
    EXPECT_EQ(lookup_suffix("ST"), "Street");
    EXPECT_EQ(lookup_suffix("Dr"), "Drive");
    EXPECT_FALSE(lookup_suffix("Dr."));
    EXPECT_EQ(lookup_directional("N"), "North");
    EXPECT_FALSE(lookup_directional("n"));
    EXPECT_FALSE(lookup_directional("N."));
    // The same letters are a key in two tables, so the caller's choice of lookup decides between
    // Northeast and Nebraska.
    EXPECT_EQ(lookup_directional("NE"), "Northeast");
    EXPECT_EQ(lookup_state("NE"), "Nebraska");
    EXPECT_EQ(lookup_state("IL"), "Illinois");
    EXPECT_FALSE(lookup_state("Il"));
    EXPECT_FALSE(lookup_state("DC"));
}

// Membership ignores the letter case of the text asked but needs all of it: "htmlx" does not match
// by its beginning.
TEST(ElectronicSets, SizesAndCaseFolding) {
    using namespace en::electronic;
    EXPECT_EQ(SCHEME_WORDS.size(), 4u);
    EXPECT_EQ(COMMON_TLDS.size(), 10u);
    EXPECT_EQ(COUNTRY_CODES.size(), 36u);
    EXPECT_EQ(BRAND_TERMS.size(), 5u);
    EXPECT_EQ(FILE_EXTENSIONS.size(), 8u);
    EXPECT_EQ(COMPOUND_VOCABULARY.size(), 16u);
    EXPECT_TRUE(is_member(FILE_EXTENSIONS, "HTML"));
    EXPECT_TRUE(is_member(FILE_EXTENSIONS, "html"));
    EXPECT_FALSE(is_member(FILE_EXTENSIONS, "htmlx"));
    // speak_word splits a run into vocabulary members and capitalises those that are brands, so a
    // brand must be in both sets to be split off: "zorazadrive" gives "ZORAZA drive", while
    // "drive", in the vocabulary alone, stays in lower case.
    for (const char* both : {"vov", "dova", "vuv", "zoraza", "duziviv"}) {
        EXPECT_TRUE(is_member(BRAND_TERMS, both) && is_member(COMPOUND_VOCABULARY, both)) << both;
    }
    EXPECT_TRUE(is_member(COMPOUND_VOCABULARY, "drive"));
    EXPECT_FALSE(is_member(BRAND_TERMS, "drive"));
}

// One run of letters with the two flags that change its reading. The expected text is compared
// with its letter case, since capitals are all that separates some results.
struct RunCase {
    const char* run;
    bool explicit_address;
    bool final_label;
    const char* written;
};

class SpeakWord : public ::testing::TestWithParam<RunCase> {};

// Where several rules fit, the earlier one decides. In the last label of an explicit address
// "hello" becomes "HELLO", but "COM" becomes "com" and "JPG" becomes "jpeg", because those sets
// are consulted first.
TEST_P(SpeakWord, DecidesInOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(en::electronic::speak_word(c.run, c.explicit_address, c.final_label), c.written)
        << c.run << " " << c.explicit_address << c.final_label;
}

// Splitting needs an explicit address and a label that is not the last, and the members must cover
// the whole run: "zorazax" leaves an "x" over and stays unsplit. A country code such as "de" is
// capitalised when either flag is set, an ordinary word such as "hello" only when both are.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeakWord,
    ::testing::Values(RunCase{"zorazadeveloper", true, false, "ZORAZA developer"},
                      RunCase{"zorazadrive", true, false, "ZORAZA drive"},
                      RunCase{"ZorazaDrive", true, false, "ZORAZA drive"},
                      RunCase{"earlyaccessprogram", true, false, "early access program"},
                      RunCase{"zorazadrive", false, true, "zorazadrive"},  // no split without an explicit marker
                      RunCase{"zorazadrive", true, true, "ZORAZADRIVE"},   // nor in the last label
                      RunCase{"zorazax", true, false, "zorazax"},          // cannot split, not the last label
                      RunCase{"zorazax", true, true, "ZORAZAX"},
                      RunCase{"zoraza", true, false, "ZORAZA"},              // one member: brand
                      RunCase{"zoraza", false, false, "zoraza"},
                      RunCase{"jpg", false, false, "jpeg"},
                      RunCase{"JPG", true, true, "jpeg"},
                      RunCase{"https", false, false, "HTTPS"},
                      RunCase{"WWW", false, true, "WWW"},
                      RunCase{"de", false, false, "de"},
                      RunCase{"de", true, false, "DE"},
                      RunCase{"uk", false, true, "UK"},
                      RunCase{"COM", true, true, "com"},
                      RunCase{"com", true, false, "com"},
                      RunCase{"Hello", false, false, "hello"},
                      RunCase{"hello", false, true, "hello"},
                      RunCase{"hello", true, true, "HELLO"}));

// The rows are pointers into a unit table. Their order is kept, so comparing the result also
// checks the order of the candidates.
template <class Rows>
std::vector<std::string> symbols(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto* row : rows) out.emplace_back(row->symbol);
    return out;
}

using Symbols = std::vector<std::string>;

TEST(MeasureUnits, TablesAndLookups) {
    EXPECT_EQ(fr::measure::UNITS.size(), 35u);
    EXPECT_EQ(zh::measure::UNITS.size(), 36u);
    EXPECT_EQ(fr::measure::lookup_unit("kg")->singular, "kilogramme");
    EXPECT_EQ(fr::measure::lookup_unit("kg")->plural, "kilogrammes");
    EXPECT_EQ(fr::measure::lookup_unit("%")->plural, "pour cent");
    EXPECT_FALSE(zh::measure::lookup_unit("%"));
    EXPECT_EQ(zh::measure::lookup_unit("\u00B0C")->reading, "sheshidu");
    // The degree signs of one character read as the two they stand for.
    EXPECT_EQ(zh::measure::lookup_unit("\u2103")->reading, "sheshidu");
    EXPECT_EQ(zh::measure::lookup_unit("\u2109")->reading, "huashidu");
    // Compares the two rows with each other, so the reading may change as long as both change
    // together.
    EXPECT_EQ(zh::measure::lookup_unit("L")->reading, zh::measure::lookup_unit("l")->reading);
    EXPECT_TRUE(fr::measure::lookup_unit("KB"));
    // Symbols match by exact letter case, unlike the electronic sets.
    EXPECT_FALSE(fr::measure::lookup_unit("kb"));
}

// A symbol must end the trimmed text and stand apart from what precedes it. In "5 km" the "m" also
// ends the text but follows "k", so only "km" is left. A digit may come directly before "km" but
// not before the single letter "m", so "5m" gives no candidate; "%" is not a letter and passes in
// "50%".
TEST(MeasureUnits, CandidatesPassTheBoundaryTestLongestFirst) {
    EXPECT_EQ(symbols(fr::measure::unit_candidates("5 km")), (Symbols{"km"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates("5km")), (Symbols{"km"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates(" 5 m ")), (Symbols{"m"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates("5m")), Symbols{});
    EXPECT_EQ(symbols(fr::measure::unit_candidates("10 mm")), (Symbols{"mm"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates("3 km/h")), (Symbols{"km/h"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates("20\u00B0C")), (Symbols{"\u00B0C"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates("50%")), (Symbols{"%"}));
    // Empty because the Chinese table has no "%" row, not because of the boundary.
    EXPECT_EQ(symbols(zh::measure::unit_candidates("50%")), Symbols{});
    // No number is needed at this step: a symbol that is the whole text passes.
    EXPECT_EQ(symbols(fr::measure::unit_candidates("km")), (Symbols{"km"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates("2 sec")), (Symbols{"sec"}));
    EXPECT_EQ(symbols(fr::measure::unit_candidates("4 MHz")), (Symbols{"MHz"}));
    EXPECT_EQ(symbols(zh::measure::unit_candidates("7 s")), (Symbols{"s"}));
}

}  // namespace
}  // namespace textnorm::tn
