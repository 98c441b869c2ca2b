/*
 * Tests cover two ways to split a pinyin syllable into a base and a tone: normalize reads tone
 * marks, and parseDigitForm reads a final tone digit and returns nothing if the text lacks that
 * form. The last test fixes what makes two syllables equal.
 */
#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"

#include <gtest/gtest.h>

namespace mandarin_pinyin_normalizer_tests {

namespace N = ombrisonic::MandarinPinyinNormalizer;

struct NormalizeCase {
    std::string input;
    std::string base;
    std::int64_t tone;
};

TEST(MandarinPinyinNormalizer, NormalizeReadsToneMarks) {
    // Without a recognised mark the tone is 5, also for empty text. ü becomes v, the last of two
    // marks wins (āá gives 2), and capital Ǎ is left in the base.
    const std::vector<NormalizeCase> cases = {
        {"hǎo", "hao", 3},  {"lüè", "lve", 4},     {"lü", "lv", 5},         {"ma", "ma", 5},
        {"", "", 5},        {"hao3", "hao3", 5},   {"ḿ", "m", 2},            {"ňg", "ng", 3},
        {"Hǎo", "Hao", 3},  {"HǍO", "HǍO", 5},     {"āá", "aa", 2},          {"ha\u030Co", "hao", 3},
        {"nǚ", "nv", 3},    {"x y", "x y", 5},
    };
    for (const auto& c : cases) {
        const auto s = N::normalize(c.input);
        EXPECT_EQ(s.base, c.base) << c.input;
        EXPECT_EQ(s.tone, c.tone) << c.input;
        EXPECT_FALSE(s.erhua);
        EXPECT_FALSE(s.isErhuaSuffix);
    }
}

TEST(MandarinPinyinNormalizer, ParseDigitFormAcceptsLettersAndToneDigit) {
    // The form is checked, not the syllable, so xyz3 passes. Letters are lowercased here, while
    // normalize keeps the H of Hǎo.
    const std::vector<NormalizeCase> cases = {
        {"hao3", "hao", 3}, {"HAO3", "hao", 3}, {"lü4", "lv", 4}, {"lv4", "lv", 4},
        {"ma5", "ma", 5},   {"huar4", "huar", 4}, {"xyz3", "xyz", 3}, {"lu\u03084", "lv", 4},
    };
    for (const auto& c : cases) {
        const auto s = N::parseDigitForm(c.input);
        ASSERT_TRUE(s.has_value()) << c.input;
        EXPECT_EQ(*s, (N::Syllable{c.base, c.tone, false, false})) << c.input;
    }
}

TEST(MandarinPinyinNormalizer, ParseDigitFormRejectsMalformedText) {
    // hao0 and hao6 mark the limits of the tone digit, 1 to 5.
    for (const std::string input : {"hao0", "hao6", "hao", "3", "", "hǎo3", "hao 3", "hao-3", "huar", "hao３"}) {
        EXPECT_FALSE(N::parseDigitForm(input).has_value()) << input;
    }
}

TEST(MandarinPinyinNormalizer, SyllablesCompareBaseUnderCanonicalEquivalence) {
    EXPECT_EQ((N::Syllable{"\u00FC", 3, false, false}), (N::Syllable{"u\u0308", 3, false, false}));
    EXPECT_NE((N::Syllable{"ma", 3, false, false}), (N::Syllable{"ma", 3, true, false}));
    EXPECT_NE((N::Syllable{"ma", 3, false, false}), (N::Syllable{"ma", 3, false, true}));
    EXPECT_NE((N::Syllable{"ma", 3, false, false}), (N::Syllable{"ma", 2, false, false}));
}

}  // namespace mandarin_pinyin_normalizer_tests
