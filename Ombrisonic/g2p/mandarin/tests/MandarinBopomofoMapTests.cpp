/*
 * Checks both directions between a pinyin syllable with its tone and a phonetic label, each driven
 * by a table of inputs and expected results. The directions are not mirror images: encode writes
 * zhong 1 as ㄓ中1, while decode reads the spelled-out ㄓㄨㄥ4 and rejects 中1. The last test
 * spot-checks the punctuation set.
 */
#include "ombrisonic/g2p/mandarin/MandarinBopomofoMap.h"

#include <gtest/gtest.h>

namespace mandarin_bopomofo_map_tests {

namespace B = ombrisonic::MandarinBopomofoMap;

struct EncodeCase {
    std::string syllable;
    // Tones 0 and 6 are not errors: zhong with either encodes to ㄓ中, with no digit.
    std::int64_t tone;
    // The mark goes before the digit, so hua 1 gives ㄏ穵R1, but ge 4 turns into ㄍㄦ4 without an R.
    bool erhua;
    std::optional<std::string> expected;
};

TEST(MandarinBopomofoMap, Encode) {
    const std::vector<EncodeCase> cases = {
        {"zhong", 1, false, "ㄓ中1"}, {"zi", 3, false, "ㄗㄭ3"},   {"shi", 4, false, "ㄕ十4"},
        {"yi", 1, false, "ㄧ1"},      {"wo", 3, false, "我3"},      {"yu", 2, false, "ㄩ2"},
        {"jue", 2, false, "ㄐ月2"},   {"lv", 4, false, "ㄌㄩ4"},    {"dui", 4, false, "ㄉ为4"},
        {"liu", 2, false, "ㄌ又2"},   {"er", 2, false, "ㄦ2"},      {"hua", 1, true, "ㄏ穵R1"},
        {"ge", 4, true, "ㄍㄦ4"},     {"e", 2, true, "ㄜR2"},       {"zhong", 0, false, "ㄓ中"},
        {"zhong", 6, false, "ㄓ中"},  {"n", 2, false, "ㄋ2"},       {"ng", 2, false, std::nullopt},
        {"", 1, false, std::nullopt}, {"xuan", 2, false, "ㄒ元2"},  {"lun", 2, false, "ㄌ文2"},
        {"ri", 4, false, "ㄖ十4"},    {"yue", 4, false, "月4"},     {"ni", 3, false, "ㄋㄧ3"},
        {"hao", 3, false, "ㄏㄠ3"},   {"xyz", 3, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(B::encode(c.syllable, c.tone, c.erhua), c.expected) << c.syllable << c.tone;
    }
}

struct DecodeCase {
    std::string label;
    // A label with no tone reads as tone 1 (ㄓㄨㄥ gives zhong 1), ˊ reads as 2 and ˙ as 5, yet an
    // explicit 0 yields no value.
    std::optional<std::pair<std::string, std::int64_t>> expected;
};

TEST(MandarinBopomofoMap, Decode) {
    using P = std::pair<std::string, std::int64_t>;
    const std::vector<DecodeCase> cases = {
        {"ㄓㄨㄥ4", P{"zhong", 4}}, {"ㄓ1", P{"zhi", 1}},   {"ㄧ1", P{"yi", 1}},     {"ㄐㄩ1", P{"ju", 1}},
        {"ㄌㄩ4", P{"lv", 4}},      {"ㄉㄨㄥ1", P{"dong", 1}}, {"ㄨㄥ1", P{"weng", 1}}, {"ㄐㄩㄥ3", P{"jiong", 3}},
        {"ㄦ2", P{"er", 2}},        {"ㄉㄜˊ", P{"de", 2}},  {"ㄓㄨㄥ", P{"zhong", 1}}, {"ㄌㄧㄡ2", P{"liu", 2}},
        {"ㄉㄨㄟ4", P{"dui", 4}},   {"ㄙ3", P{"si", 3}},     {"ㄉㄜ˙", P{"de", 5}},
        {"ㄅ1", std::nullopt},      {"ㄓㄨㄥ0", std::nullopt}, {"中1", std::nullopt},  {"", std::nullopt},
        {"1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = B::decode(c.label);
        if (!c.expected) {
            EXPECT_FALSE(s.has_value()) << c.label;
            continue;
        }
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(s.has_value()) << c.label;
        EXPECT_EQ(s->base, c.expected->first) << c.label;
        EXPECT_EQ(s->tone, c.expected->second) << c.label;
        EXPECT_FALSE(s->erhua);
        EXPECT_FALSE(s->isErhuaSuffix);
    }
}

TEST(MandarinBopomofoMap, AllowedPunctuation) {
    const auto& set = B::allowedPunctuation();
    EXPECT_EQ(set.size(), 15u);
    for (const std::string p : {";", ",", "—", "…", "\"", "“", " "}) EXPECT_TRUE(set.contains(p)) << p;
    // The full-width comma is not a member, though the ASCII one is.
    EXPECT_FALSE(set.contains("，"));
}

}  // namespace mandarin_bopomofo_map_tests
