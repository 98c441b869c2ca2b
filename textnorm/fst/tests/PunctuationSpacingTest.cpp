// Punctuation spacing of the final text on the real grammars: marks that pass
// through as plain text take the input's spacing; a hyphen inside a token's
// spoken words is the verbalizer's and is left as written.

#include <gtest/gtest.h>

#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

TEST(PunctuationSpacing, HyphenInsideSpokenWordsIsNotInputPunctuation) {
    struct Row {
        const char* lang;
        const char* input;
        const char* spoken;
    };
    const Row rows[] = {
        // The input's "-" is a sign, spoken as a word; the output's "-" joins number words.
        {"fr", "Il a -42 ans", "Il a moins quarante-deux ans"},
        {"fr", "Il a - 42 ans", "Il a - quarante-deux ans"},
        {"fr", "-42", "moins quarante-deux"},
        {"fr", "de -21 a -77 degres", "de moins vingt et un a moins soixante-dix-sept degres"},
        {"fr", "J'ai 42 ans - 3 de plus", "J'ai quarante-deux ans - trois de plus"},
        {"fr", "Porte-monnaie: 42 euros.", "Porte-monnaie: quarante-deux euros."},
        {"de", "Es sind -42 Grad", "Es sind minus zweiundvierzig Grad"},
        {"en", "It was -42 , then 21 - 7", "It was minus forty two , then twenty one to seven"},
        // Real punctuation around tokens keeps the input's spacing.
        {"fr", "(42) ans !", "(quarante-deux) ans !"},
        {"fr", "le 42 -- ou 43 ?", "le quarante-deux -- ou quarante-trois ?"},
        {"en", "Call me at 5:30 , ok?", "Call me at five thirty , ok?"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(normalize_lang(row.input, row.lang).value_or("<none>"), row.spoken)
            << row.lang << ": " << row.input;
    }
}

}  // namespace
}  // namespace textnorm::fst
