// French sentences and expressions through the flat interface, one span per
// written-to-spoken class of the French chain where it reads naturally.

#include "tn_golden_fr.h"

namespace {

using textnorm::test_support::take;

TEST(FrenchSentence, ClassesRewriteTheirSpans) {
    textnorm::test_support::expect_sentences("fr", textnorm::test_support::kFrenchSentenceGolden);
}

TEST(FrenchExpression, OneExpressionChain) {
    EXPECT_EQ(take(ruvo_tn_normalize_lang(" 2,5 kg ", "fr")), "deux virgule cinq kilogrammes");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("1.5", "fr")), "un virgule cinq");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("1 234", "fr")), "mille deux cent trente-quatre");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("bonjour", "fr")), "bonjour");
}

}  // namespace
