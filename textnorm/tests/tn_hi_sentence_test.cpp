// Hindi sentences and expressions through the flat interface, one span per
// written-to-spoken class of the Hindi chain where it reads naturally.

#include "tn_golden_hi.h"

namespace {

using textnorm::test_support::take;

TEST(HindiSentence, ClassesRewriteTheirSpans) {
    textnorm::test_support::expect_sentences("hi", textnorm::test_support::kHindiSentenceGolden);
}

TEST(HindiExpression, OneExpressionChain) {
    EXPECT_EQ(take(ruvo_tn_normalize_lang("1.5", "hi")), "ek dashmlav paanch");
    EXPECT_EQ(take(ruvo_tn_normalize_lang(" Rs ", "hi")), "rupaye");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("namaste", "hi")), "namaste");
}

}  // namespace
