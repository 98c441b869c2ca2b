// Spanish sentences through the flat interface, one span per written-to-spoken
// class of the Spanish chain where it reads naturally.

#include "tn_golden_es.h"

namespace {

TEST(SpanishSentence, ClassesRewriteTheirSpans) {
    textnorm::test_support::expect_sentences("es", textnorm::test_support::kSpanishSentenceGolden);
}

}  // namespace
