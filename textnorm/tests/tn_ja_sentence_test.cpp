// Japanese sentences through the flat interface, one span per written-to-spoken
// class of the Japanese chain where it reads naturally.

#include "tn_golden_ja.h"

namespace {

TEST(JapaneseSentence, ClassesRewriteTheirSpans) {
    textnorm::test_support::expect_sentences("ja", textnorm::test_support::kJapaneseSentenceGolden);
}

}  // namespace
