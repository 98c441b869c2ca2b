#pragma once
// The Japanese written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the Japanese chain. The grammar path runs it too
// (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kJapaneseSentenceGolden[] = {
    {"Dr. Tanaka paid \u00A51,000 for 5 km", "dokutaa Tanaka paid sen en for go kiromeetoru"},
    {"Meet at 9:30 on 2024-03-15.",
     "Meet at ku ji san juppun on ni sen ni juu yon nen san gatsu juu go nichi."},
    {"Call 03-1234-5678 now", "Call zero san, ichi ni san yon, go roku nana hachi now"},
    {"the 3rd of 12 items", "the dai san of juu ni items"},
    {"It costs 500\u5186 today", "It costs go hyaku en today"},
    {"See you June 3, next year", "See you roku gatsu mikka, next year"},
    {"in the 1990s we had 1.5 kg", "in the sen kyuu hyaku kyuu juu nen dai we had ichi ten go kiroguramu"},
    {"$3.50, please", "san doru go juu sento, please"},
    {"call +81 3-1234-5678.", "call purasu hachi ichi, san, ichi ni san yon, go roku nana hachi."},
};

}  // namespace textnorm::test_support
