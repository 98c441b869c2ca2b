// The grammar path against the rule path: the rule path's English, German, Spanish, Hindi,
// French, Japanese and Chinese sentence tables through ruvo_tn_fst must give the same spoken
// text, except for the rows
// listed below with the reason they differ.

#include "tn_golden_de.h"
#include "tn_golden_en.h"
#include "tn_golden_es.h"
#include "tn_golden_hi.h"
#include "tn_golden_fr.h"
#include "tn_golden_ja.h"
#include "tn_golden_zh.h"
#include "tn_sentence_table.h"

#include <map>
#include <span>
#include <string>

namespace {

using textnorm::test_support::take;

// Rows whose input holds a class the grammars do not read (yet), or read on purpose otherwise.
const std::map<std::string, std::string>& englishDifferences() {
    static const std::map<std::string, std::string> rows{
        {"Solve 2+2=4 now", "math expressions: no grammar class"},
        {"Visit St. Louis soon", "\"St. <Name>\" is a rule of the whitelist class, not a row of its table"},
        {"He lives at 123 Main St", "street addresses: no grammar class"},
        {"A 2.5-inch screen", "hyphenated measures: no grammar class"},
    };
    return rows;
}

// Every row through the grammars: the same text, or listed as different (and
// then really different, so a row that agrees again leaves the list); every
// listed row is a row of the table.
void expectAgreement(const char* lang, std::span<const textnorm::test_support::SentenceCase> table,
                     const std::map<std::string, std::string>& differences) {
    for (const auto& row : table) {
        const std::string fst = take(ruvo_tn_fst(row.input, lang));
        if (differences.count(row.input) != 0) {
            EXPECT_NE(fst, row.expected) << "listed as different but agrees: " << row.input;
        } else {
            EXPECT_EQ(fst, row.expected) << row.input;
        }
    }
    for (const auto& [input, reason] : differences) {
        bool found = false;
        for (const auto& row : table) found = found || input == row.input;
        EXPECT_TRUE(found) << input << " (" << reason << ")";
    }
}

TEST(FstAgreement, EnglishSentenceTable) {
    expectAgreement("en", textnorm::test_support::kEnglishSentenceGolden, englishDifferences());
}

// Every German row agrees.
TEST(FstAgreement, GermanSentenceTable) {
    expectAgreement("de", textnorm::test_support::kGermanSentenceGolden, {});
}

// Every Spanish row agrees.
TEST(FstAgreement, SpanishSentenceTable) {
    expectAgreement("es", textnorm::test_support::kSpanishSentenceGolden, {});
}

// Every Hindi row agrees.
TEST(FstAgreement, HindiSentenceTable) {
    expectAgreement("hi", textnorm::test_support::kHindiSentenceGolden, {});
}

// Every French row agrees.
TEST(FstAgreement, FrenchSentenceTable) {
    expectAgreement("fr", textnorm::test_support::kFrenchSentenceGolden, {});
}

// Every Japanese row agrees.
TEST(FstAgreement, JapaneseSentenceTable) {
    expectAgreement("ja", textnorm::test_support::kJapaneseSentenceGolden, {});
}

// Every Chinese row agrees.
TEST(FstAgreement, ChineseSentenceTable) {
    expectAgreement("zh", textnorm::test_support::kChineseSentenceGolden, {});
}

struct BothPathsRow {
    const char* lang;
    const char* input;
    const char* spoken;
};

// Decades, times with seconds or a zone, and addresses: the grammars and the rule
// path read them alike.
TEST(FstAgreement, DecadesTimesAndAddressesReadAlike) {
    const BothPathsRow rows[] = {
        {"en", "the 1990s", "the nineteen nineties"},
        {"en", "in the '80s", "in the eighties"},
        {"en", "the 2010s", "the twenty tens"},
        {"en", "1900s", "nineteen hundreds"},
        {"en", "Music of the 80s", "Music of the eighties"},
        {"en", "10:30:15", "ten hours thirty minutes and fifteen seconds"},
        {"en", "5:30 pm EST", "five thirty PM EST"},
        {"en", "10:30 am", "ten thirty AM"},
        {"en", "jane@example.com", "jane at example dot com"},
        {"en", "https://www.example.com/path", "HTTPS colon slash slash WWW dot example dot com slash path"},
        {"en", "Mail Jane.Doe@Example.co.uk today", "Mail jane dot doe at example dot co dot UK today"},
        {"de", "jana@beispiel.de", "j a n a at b e i s p i e l Punkt d e"},
        {"de", "www.beispiel.de", "w w w Punkt b e i s p i e l Punkt d e"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(take(ruvo_tn_fst(row.input, row.lang)), row.spoken) << row.lang << ": " << row.input;
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang(row.input, row.lang)), row.spoken) << row.lang << ": " << row.input;
    }
}

}  // namespace
