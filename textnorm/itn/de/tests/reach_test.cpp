// The German sentence chain bounds each converter's spans by its reach: the
// bound must never cut a reading short, or the sentence loop would write
// something else than it does without it.

#include "textnorm/itn_chains.h"
#include "textnorm/testing/ReachChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textnorm::de_reach_test {

using test_support::expect_reach_keeps_output;
using test_support::expect_reaches_cover;

// The longest and oddest readings of each converter (the custom rules,
// step 0, have none without rules).
const std::vector<test_support::ReachExample>& examples() {
    // The number in each row is the converter's position in de_sentence, so inserting or
    // reordering converters means renumbering the rows. Glued forms such as "dreiuhrzehnutc" and
    // hyphenated ones such as "fünf-und-zwanzig" matter because their word count differs from the
    // spaced form, and a reach that counts words could misjudge them. The static vector is built
    // on the first call and outlives it, which keeps the returned reference valid.
    static const std::vector<test_support::ReachExample> rows = {
        {1, "zum beispiel"}, {1, "und so weiter"}, {1, "das heißt"}, {1, "Doktor"}, {1, "Nummer"},
        {2, "fragezeichen"}, {2, "Anführungszeichen"}, {2, "gedankenstrich"},
        {3, "zehn uhr fünf minuten sieben sekunden"},
        {3, "viertel nach drei m e z abends"}, {3, "dreiuhrzehnutc"}, {3, "drei uhr zehn abends m e z"},
        {3, "halb drei"}, {3, "zehn vor drei"}, {3, "viertel vor sieben morgens"}, {3, "zwölf uhr zehnabends"},
        {4, "dritter märz neunzehnhundertneunundneunzig"}, {4, "erster januar zweitausendzwanzig"},
        {4, "vierundzwanzigsten dezember"}, {4, "neunzehnhundert achtziger"}, {4, "neunzehn achtzig"},
        {4, "januar zweitausend"}, {4, "erstermai"},
        {5, "fünf dollar und hundertfünfzig cent"}, {5, "zwei komma fünf millionen euro"},
        {5, "fünf euro neunundneunzig cent"}, {5, "zwei pfund und drei pence"},
        {5, "fünfzig cent"}, {5, "zwanzig fünfeuro"},
        {6, "einhundert kilometer pro stunde"}, {6, "zwei komma fünf kilogramm"}, {6, "fünf quadrat meter"},
        {6, "zehn meter pro sekunde"}, {6, "minus drei kilowattstunden"}, {6, "drei viertel liter"},
        {7, "schreib an name at host punkt de"}, {7, "meine adresse ist info eins at firma punkt de"},
        {7, "Schreib An Max Punkt Muster at Web Punkt DE"}, {7, "w w w punkt host punkt de"},
        {7, "x y doppelpunkt slash slash z"}, {7, "a punkt b unterstrich c"}, {7, "max punkt von at host punkt de"},
        {8, "der einundzwanzigste"}, {8, "zwanzigster"}, {8, "beim zwanzigstem"},
        {9, "drei hundert zwanzigstel"}, {9, "minus zwei drei viertel"}, {9, "drei viertel"}, {9, "ein halb"},
        {10, "eins komma null null eins tausend"}, {10, "minus zwei komma fünf"}, {10, "fünf millionen"},
        {11, "dreihundertfünfundzwanzigtausend"}, {11, "minus fünf"}, {11, "zwei millionen dreihunderttausend"},
        {11, "fünf-und-zwanzig"},
        {12, "null drei null eins zwei drei vier fünf sechs sieben acht neun"}, {12, "eine zwei drei vier fünf sechs sieben"},
    };
    return rows;
}

// Gives the baseline for the comparisons: the same converters in the same order with no bounds, so
// a difference in output can only come from a reach.
ItnChains unbounded() {
    // Takes a copy, because clearing the list on the shared built-in chains would remove the
    // bounds from the tests that check them.
    ItnChains chains = ItnChains::builtin();
    chains.de_sentence_reach.clear();
    return chains;
}

TEST(DeReach, EveryConverterHasOne) {
    const ItnChains& chains = ItnChains::builtin();
    // Converters and reaches are matched by index, so a converter added without its reach would
    // shift or shorten the pairing. The assertion stops the test here if the sizes differ.
    ASSERT_EQ(chains.de_sentence_reach.size(), chains.de_sentence.size());
    // Equal sizes do not rule out an empty entry, which tests false.
    for (const SpanReach& reach : chains.de_sentence_reach) EXPECT_TRUE(reach);
}

TEST(DeReach, ExamplesInASentenceStayWithinReach) {
    const ItnChains& chains = ItnChains::builtin();
    // Passes the bounded lists and the unbounded chains together, so each example can be tried
    // with and without its limit.
    test_support::expect_examples_within_reach("de", chains.de_sentence, chains.de_sentence_reach, unbounded(),
                                               examples());
}

// Complements the fixed examples with word mixes nobody picked by hand, where readings of
// different converters meet or overlap.
TEST(DeReach, RandomSentencesReadTheSame) {
    const ItnChains& chains = ItnChains::builtin();
    const ItnChains plain = unbounded();
    // Holds words from many converters, so that one phrase can run into the next, as "fünf" can
    // start an amount, a time or a measure. Near misses such as "eurozone", glued words, capitals,
    // punctuation and a Greek letter test where a reach may stop. When a converter learns new
    // words, add them here, or random sentences will not exercise them.
    const std::vector<std::string> vocabulary = {
        "zwanzig", "zweiundzwanzig", "fünf", "hundert", "tausend", "millionen", "und", "komma", "minus", "euro",
        "Euro", "dollar", "cent", "pfund", "kilometer", "pro", "stunde", "grad", "uhr", "halb", "drei", "viertel",
        "am", "erster", "januar", "dezember", "at", "punkt", "de", "ich", "habe", "zum", "beispiel", "null",
        "eurozone", "zwanzigeuro", "doktor", "Nummer", "weiter", "heißt", "vor", "nach", "dreiuhrzehn",
        "morgens", "m", "e", "z", "minuten", "sekunden", "der", "einundzwanzigste", "sieben", "acht", "eins",
        "zwei", "vier", "neun", "achtziger", "neunzehn", "liter", "meter", "quadrat", "zwanzigstel", "slash",
        "doppelpunkt", "host", "name", "schreib", "an", "fragezeichen", "x", ",", ".", "-", "(", "Σ"};
    for (const std::string& text : test_support::random_sentences(vocabulary, 150, 12, 20261217)) {
        // Checks the reaches directly against the converters. A reach that is too short could go
        // unnoticed in the final text if another converter happened to write the same words.
        expect_reaches_cover(chains.de_sentence, chains.de_sentence_reach, text);
        // Then compares whole sentences, where the choice between converters also counts.
        expect_reach_keeps_output("de", plain, text);
    }
}

}  // namespace textnorm::de_reach_test
