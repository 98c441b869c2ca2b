#pragma once
// The English written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the full chain. The grammar path runs it too
// (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kEnglishSentenceGolden[] = {
    {"It costs $1.50 today.", "It costs one dollar fifty cents today."},
    {"Meet me at 7.30pm EST", "Meet me at seven thirty PM EST"},
    {"Chapter XIV begins", "Chapter fourteen begins"},
    {"Henry VIII had six wives", "Henry eighth had six wives"},
    {"It weighs 5 kg now", "It weighs five kilograms now"},
    {"Drive at 60km/h please", "Drive at sixty kilometers per hour please"},
    {"Pi is 3.14 roughly", "Pi is three point one four roughly"},
    {"Add 2 3/4 cups", "Add two and three quarters cups"},
    {"Solve 2+2=4 now", "Solve two plus two equals four now"},
    {"Open 9am-5pm daily", "Open nine AM to five PM daily"},
    {"She came 21st in the race", "She came twenty first in the race"},
    {"Ask Dr. Smith", "Ask doctor Smith"},
    {"Visit St. Louis soon", "Visit saint Louis soon"},
    {"We study R&D here", "We study R and D here"},
    {"He lives at 123 Main St", "He lives at one twenty three Main Street"},
    {"A 2.5-inch screen", "A two point five inch screen"},
    {"It was 7.5 pm then", "It was seven point five pm then"},
};

}  // namespace textnorm::test_support
