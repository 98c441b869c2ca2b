/*
 * Checks how punctuation becomes silence, one step at a time. Spans are first found in the phoneme
 * text, then used to adjust token durations, and the silent frame ranges that result are blanked
 * in the prosody curves. A last test splits a long text at a pause. Token positions are one higher
 * than scalar positions because a pad token comes first.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAnePauses.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace P = KokoroAnePauses;

// Ids follow list order from 1, leaving 0 for the pad. A repeated symbol would keep its first id
// but still use up a number.
KokoroAneVocab vocabOf(const std::vector<std::string>& symbols) {
    std::unordered_map<std::string, std::int32_t> map;
    std::int32_t id = 1;
    for (const auto& s : symbols) map.emplace(s, id++);
    return KokoroAneVocab(std::move(map));
}

const KokoroAneVocab& testVocab() {
    static const KokoroAneVocab vocab = vocabOf({"a", "b", " ", ",", ".", "?", "!", "ə"});
    return vocab;
}

TEST(KokoroAnePausesTest, SpansOfPunctuationRuns) {
    const P::PauseTable table{{",", 8}, {".", 20}, {"?", 12}, {"!", 15}};
    // The comma and the space after it form one run: tokens 2 and 3, scalars 1 and 2. Ends are
    // exclusive.
    EXPECT_EQ(P::spans("a, b.", testVocab(), std::nullopt, table),
              (std::vector<P::Span>{{{2, 4}, 8, {1, 3}}, {{5, 6}, 20, {4, 5}}}));
    // Adjacent marks merge, and the longer pause wins: 15 over 12.
    EXPECT_EQ(P::spans("a?!", testVocab(), std::nullopt, table), (std::vector<P::Span>{{{2, 4}, 15, {1, 3}}}));
    // Unknown scalars neither count nor break a run; whitespace alone opens nothing.
    EXPECT_EQ(P::spans("a~, ~.b", testVocab(), std::nullopt, table),
              (std::vector<P::Span>{{{2, 5}, 20, {2, 6}}}));
    EXPECT_EQ(P::spans(" a", testVocab(), std::nullopt, table), std::vector<P::Span>{});
    EXPECT_TRUE(P::spans("a, b.", testVocab(), std::nullopt, {}).empty());
    // An override gives a letter the pause of the mark it stands for.
    const P::Overrides overrides{{1, "."}};
    EXPECT_EQ(P::spans("aəb", testVocab(), overrides, table), (std::vector<P::Span>{{{2, 3}, 20, {1, 2}}}));
}

TEST(KokoroAnePausesTest, DurationsLengthenAndShorten) {
    struct Row {
        std::vector<std::int32_t> durations;
        P::Span span;
        std::vector<std::int32_t> expected;
        std::vector<P::Range> silent;
    };
    // Take the first row: tokens 1 and 2 last 3 + 2 = 5 frames and should last 10, so the first
    // grows to 8. The run then covers frames 1 to 10, and one frame at each end stays audible,
    // leaving 2 up to 10. Shortening, as in the second row, silences nothing.
    const Row rows[] = {
        {{1, 3, 2, 1}, {{1, 3}, 10, {}}, {1, 8, 2, 1}, {{2, 10}}},
        {{1, 9, 7, 1}, {{1, 3}, 10, {}}, {1, 3, 7, 1}, {}},
        {{1, 1, 1}, {{1, 3}, 1, {}}, {1, 1, 1}, {}},  // two tokens target two frames
        {{1, 0, 0}, {{1, 3}, 1, {}}, {1, 2, 0}, {}},   // lengthened, but too short to silence
        {{1, 2}, {{1, 3}, 9, {}}, {1, 2}, {}},         // past the end: ignored
    };
    for (const auto& row : rows) {
        auto durations = row.durations;
        EXPECT_EQ(P::applyToDurations({row.span}, durations), row.silent);
        EXPECT_EQ(durations, row.expected);
    }
}

TEST(KokoroAnePausesTest, ProsodySilencedAtThePadsNoise) {
    const std::vector<std::int32_t> durations{2, 3, 1};  // total 6, factor 2
    std::vector<float> f0(12, 100.0f);
    // The nines lie outside the pads, so they would shift the median if inner frames were counted.
    std::vector<float> n{0.1f, 0.3f, 0.2f, 0.4f, 9, 9, 9, 9, 9, 9, 0.5f, 0.6f};
    P::applyToProsody(f0, n, {{2, 4}}, durations);
    // Edges: first 4 and last 2 values {0.1, 0.3, 0.2, 0.4, 0.5, 0.6}; upper median 0.4.
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(f0[i], 0.0f);
        EXPECT_FLOAT_EQ(n[i], 0.4f);
    }
    EXPECT_EQ(f0[3], 100.0f);
    EXPECT_EQ(f0[8], 100.0f);

    // The durations add up to 110 frames, and 221 values are no whole multiple of that. The check
    // comes before any write, so the curve is left untouched.
    std::vector<float> bad(221, 1.0f);
    std::vector<float> badN(221, 1.0f);
    const std::vector<std::int32_t> sum110(11, 10);
    try {
        P::applyToProsody(bad, badN, {{0, 1}}, sum110);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_STREQ(e.what(), "KokoroAne stage 'prosody' returned unexpected shape (expected F0/N at a multiple of "
                               "110 frames, got F0 221, N 221).");
    }
    EXPECT_EQ(bad[0], 1.0f);
}

TEST(KokoroAnePausesTest, SplitAtTheMiddlePause) {
    auto spanEnding = [](std::int64_t end) { return P::Span{{}, 1, {end - 1, end}}; };
    // Both spans end two scalars from the middle of ten, and the earlier one wins. Overrides are
    // divided at the cut and renumbered: position 4 becomes 4 - 3 = 1 in the second half.
    const auto split = P::splitAtMiddlePause("aaaaaaaaaa", {spanEnding(3), spanEnding(7)}, P::Overrides{{1, ","}, {4, "."}});
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first.phonemes, "aaa");
    EXPECT_EQ(split->second.phonemes, "aaaaaaa");
    EXPECT_EQ(split->first.overrides, (P::Overrides{{1, ","}}));
    EXPECT_EQ(split->second.overrides, (P::Overrides{{1, "."}}));
    // A pause at the very end would leave an empty second half, so there is no split.
    EXPECT_FALSE(P::splitAtMiddlePause("aaaaaaaaaa", {spanEnding(10)}, std::nullopt));
    // The symbol takes two bytes in UTF-8, so this passes when the cut counts scalars and not
    // bytes.
    const auto plain = P::splitAtMiddlePause("əəəə", {spanEnding(1)}, std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->first.phonemes, "ə");
    EXPECT_FALSE(plain->second.overrides);
}

}  // namespace
}  // namespace ombrisonic
