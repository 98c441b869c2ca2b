// German sentences through the flat interface, one span per written-to-spoken
// class of the German chain where it reads naturally.

#include "tn_golden_de.h"

namespace {

TEST(GermanSentence, ClassesRewriteTheirSpans) {
    textnorm::test_support::expect_sentences("de", textnorm::test_support::kGermanSentenceGolden);
}

}  // namespace
