/*
 * Checks how text is cut into chunks for synthesis: the token budget that frames and speed allow,
 * the sentence ranges, their grouping under a policy, and the final chunks with their pause
 * overrides. Ranges are half-open and count grapheme clusters, whereas override offsets count
 * Unicode scalars, so the last tests watch the change between the two. The soft limit steers
 * grouping; the hard limit of 510 Characters cuts even inside a sentence.
 */
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/kokoro/KokoroAneChunkPolicy.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

namespace C = KokoroAneChunking;
using Policy = KokoroAneChunkPolicy;

// The length must be at least 1, because the subtraction is unsigned.
std::string sentenceOf(std::size_t length) {  // "aaa…a." of the given length
    return std::string(length - 1, 'a') + ".";
}

// Runs the chunker with the real hard limit and reduces the result to plain pairs, which compare
// directly with the tables below.
std::vector<std::pair<std::size_t, std::size_t>> rangesOf(const std::string& text, Policy policy, int soft) {
    const auto characters = graphemeClusters(text);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& r : C::chunkRanges(characters, policy, soft, C::maxChunkCharacters)) out.emplace_back(r.start, r.end);
    return out;
}

// The budget scales with speed, so half speed turns 70 into 35. It never drops below 1 in these
// rows, even for no frames or for a speed that is zero, NaN, infinite or vanishingly small.
TEST(KokoroAneChunkPolicyTest, TokenBudgetForFrames) {
    const struct {
        int frames;
        float speed;
        int budget;
    } cases[] = {{200, 1.0f, 70},
                 {200, 0.5f, 35},
                 {120, 1.0f, 38},
                 {25, 1.0f, 1},
                 {200, 0.0f, 1},
                 {200, std::nanf(""), 1},
                 {200, std::numeric_limits<float>::infinity(), 1},
                 {0, 1.0f, 1},
                 {200, std::numeric_limits<float>::denorm_min(), 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(KokoroAneManager::tokenBudgetForFrames(c.frames, c.speed), c.budget) << c.frames << " " << c.speed;
    }
}

TEST(KokoroAneChunkPolicyTest, SentencesKeepTheirClosingPunctuation) {
    const auto characters = graphemeClusters("Hi!!! \u201cYes.\u201d no? x");
    std::vector<std::string> sentences;
    // A run of terminators and a closing quote stay with their sentence, the blank after it opens
    // the next one, and trailing text without a terminator still forms a range.
    for (const auto& r : C::sentenceRanges(0, characters.size(), C::sentenceTerminators(), characters)) {
        std::string s;
        for (auto i = r.start; i < r.end; ++i) s += characters[i];
        sentences.push_back(s);
    }
    EXPECT_EQ(sentences, (std::vector<std::string>{"Hi!!!", " \u201cYes.\u201d", " no?", " x"}));
    const auto plain = graphemeClusters("no end here");
    const auto whole = C::sentenceRanges(0, plain.size(), C::sentenceTerminators(), plain);
    // Text with no terminator is one sentence that covers everything.
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0], (CharacterRange{0, plain.size()}));
}

TEST(KokoroAneChunkPolicyTest, PoliciesGroupSentences) {
    // Three sentences of 30 and two blanks make 92 Characters, with the blanks at 30 and 61.
    const auto three = sentenceOf(30) + " " + sentenceOf(30) + " " + sentenceOf(30);
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    // With a soft limit of 70, two sentences and their blank take 61 and fit, while the third
    // would bring 92, so packed cuts there. The blank at a cut belongs to neither chunk. 600
    // letters without a blank are cut hard at 510.
    const struct {
        std::string text;
        Policy policy;
        int soft;
        R ranges;
    } cases[] = {
        {three, Policy::packed, 70, R{{0, 61}, {62, 92}}},
        {three, Policy::firstSentenceThenPacked, 70, R{{0, 30}, {31, 92}}},
        {three, Policy::sentencePerChunk, 70, R{{0, 30}, {31, 61}, {62, 92}}},
        {"  " + three + " ", Policy::packed, 100, R{{2, 94}}},  // within the budget: one trimmed chunk
        {"   \n ", Policy::packed, 70, R{}},
        {sentenceOf(100), Policy::packed, 70, R{{0, 100}}},  // one sentence may exceed the soft limit
        {std::string(600, 'a'), Policy::packed, 70, R{{0, 510}, {510, 600}}},
        {three, Policy::packed, 900, R{{0, 92}}},  // soft limit above the hard one is clamped
    };
    for (const auto& c : cases) EXPECT_EQ(rangesOf(c.text, c.policy, c.soft), c.ranges) << c.text;
}

TEST(KokoroAneChunkPolicyTest, LegacyChunksCutOnlyAboveOnePass) {
    // Seventy rounds of ten give exactly 700 Characters, with a blank at each index that ends in
    // 9.
    std::string long700;
    while (long700.size() < 700) long700 += "abcdefghi ";
    long700.resize(700);
    // With the third argument false, neither the sentence policy nor the soft limit of 1 has an
    // effect; only the 510 limit cuts. The blank at 509 is dropped, the second chunk starts at
    // 510, and its own trailing blank at 699 is trimmed, which leaves 189.
    const auto chunks = KokoroAneManager::textChunks(long700, std::nullopt, false, Policy::sentencePerChunk, 1);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].phonemes, long700.substr(0, 509));  // cut at the last blank within 510
    EXPECT_EQ(chunks[1].phonemes, long700.substr(510, 189));  // trimmed
    // Overrides that were not given stay absent, which differs from the empty table a chunk gets
    // when overrides exist but none falls inside it.
    EXPECT_FALSE(chunks[0].overrides);

    // 200 + 1 + 299 = 500 fits one pass, so the text stays whole although it has two sentences and
    // the soft limit is 10.
    const auto short500 = sentenceOf(200) + " " + sentenceOf(299);
    for (const auto policy : {Policy::packed, Policy::sentencePerChunk}) {
        const auto one = KokoroAneManager::textChunks(short500, std::nullopt, false, policy, 10);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].phonemes, short500);
    }
}

TEST(KokoroAneChunkPolicyTest, OverridesAreRebasedPerChunk) {
    const auto text = sentenceOf(60) + " " + sentenceOf(59) + " " + sentenceOf(10);
    const KokoroAnePauses::Overrides overrides{{5, "\u3002"}, {80, "\uff0c"}};
    // The sentences start at 0, 61 and 121. The override at 80 falls in the second and becomes 80
    // - 61 = 19.
    const auto chunks = KokoroAneManager::textChunks(text, overrides, true, Policy::sentencePerChunk, 62);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].overrides, (KokoroAnePauses::Overrides{{5, "\u3002"}}));
    EXPECT_EQ(chunks[1].overrides, (KokoroAnePauses::Overrides{{19, "\uff0c"}}));
    EXPECT_EQ(chunks[2].overrides, KokoroAnePauses::Overrides{});
    // Offsets count scalars: a two-scalar Character before the range moves the base.
    const auto marked = std::string("e\u0301") + ". " + sentenceOf(5);
    // The second sentence starts at scalar 4 but at Character 3. Offset 5 must therefore become 1;
    // a base counted in Characters would give 2.
    const auto rebased = KokoroAneManager::textChunks(marked, KokoroAnePauses::Overrides{{5, ","}}, true,
                                                      Policy::sentencePerChunk, 62);
    ASSERT_EQ(rebased.size(), 2u);
    EXPECT_EQ(rebased[1].overrides, (KokoroAnePauses::Overrides{{1, ","}}));
}

}  // namespace
}  // namespace ombrisonic
