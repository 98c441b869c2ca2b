// Chinese sentences through the flat interface, one span per written-to-spoken
// class of the Chinese chain where it reads naturally.

#include "tn_golden_zh.h"

namespace {

TEST(ChineseSentence, ClassesRewriteTheirSpans) {
    textnorm::test_support::expect_sentences("zh", textnorm::test_support::kChineseSentenceGolden);
}

}  // namespace
