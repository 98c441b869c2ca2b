#pragma once
// The German written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the German chain. The grammar path runs it too
// (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kGermanSentenceGolden[] = {
    {"Am 5. Januar 2024 um 9:30 Uhr", "Am fünften Januar zweitausendvierundzwanzig um neun Uhr dreißig"},
    {"Das kostet \u20AC2,50.", "Das kostet zwei Euro und fünfzig Cent."},
    {"Er lief 5 km am 1. Tag.", "Er lief fünf Kilometer am ersten Tag."},
    {"Ruf 030 1234567 an", "Ruf null drei null, eins zwei drei vier fünf sechs sieben an"},
    {"z.B. heute", "zum Beispiel heute"},
    {"Es waren 1.000 Leute und 3,14 Prozent", "Es waren eintausend Leute und drei Komma eins vier Prozent"},
    {"Schreib an info@firma.de bitte", "Schreib an i n f o at f i r m a Punkt d e bitte"},
    // The full stop before the number stays with the word before it.
    {"Ruf an. 030 1234567", "Ruf an. null drei null, eins zwei drei vier fünf sechs sieben"},
};

}  // namespace textnorm::test_support
