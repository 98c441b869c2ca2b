// English sentences and expressions through the flat interface, one span per
// written-to-spoken class of the full English chain.

#include "tn_golden_en.h"
#include "tn_sentence_table.h"

namespace {

using textnorm::test_support::take;

TEST(EnglishSentence, ClassesRewriteTheirSpans) {
    textnorm::test_support::expect_sentences("en", textnorm::test_support::kEnglishSentenceGolden);
}

TEST(EnglishExpression, OneExpressionChain) {
    EXPECT_EQ(take(ruvo_tn_normalize("$1,000")), "one thousand dollars");
    EXPECT_EQ(take(ruvo_tn_normalize("1,000 km")), "one thousand kilometers");
    EXPECT_EQ(take(ruvo_tn_normalize("1.5")), "one point five");
    EXPECT_EQ(take(ruvo_tn_normalize("Chapter XIV")), "Chapter fourteen");
    // No address class in the one-expression chain.
    EXPECT_EQ(take(ruvo_tn_normalize("123 Main St")), "123 Main St");
}

}  // namespace
