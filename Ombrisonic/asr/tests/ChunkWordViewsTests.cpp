/*
 * Checks how ChunkProcessor reads words out of decoded tokens: which ids count as case variants,
 * word starts or punctuation, which repeated words go where two chunks overlap, and which key a
 * word is compared by. Small hand-made vocabularies map ids to text, and the expected ids or
 * strings are written out beside them. The functions on vocabulary and text are static; dropping
 * repeats needs a processor, whose overlap sets how far apart two copies may lie.
 */
#include "ombrisonic/asr/ChunkProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace chunk_word_views_tests {

using Vocabulary = ChunkProcessor::Vocabulary;
using Ids = ChunkProcessor::TokenIdSet;
// Kept as its own string because a hex escape takes in following hex digits: written as one
// literal, the e of "end" would become part of the last byte.
const std::string kMarker = "\xe2\x96\x81";

WindowToken tok(int id, std::int64_t frame) {
    return {id, frame, 0.9f, 1};
}

TEST(ChunkWordViews, CaseFoldMapPrefersTheLowerCaseId) {
    EXPECT_EQ(ChunkProcessor::caseFoldedTokenMap({{5, "the"}, {9, "The"}, {12, "THE"}}),
              (ChunkProcessor::CaseFoldMap{{5, 5}, {9, 5}, {12, 5}}));
    // With no lower-case spelling to prefer, 9 stands for both.
    EXPECT_EQ(ChunkProcessor::caseFoldedTokenMap({{9, "The"}, {12, "THE"}}),
              (ChunkProcessor::CaseFoldMap{{9, 9}, {12, 9}}));
    // No two tokens differ by case alone, so there is no map at all rather than one of identities.
    EXPECT_EQ(ChunkProcessor::caseFoldedTokenMap({{1, "a"}, {2, "b"}}), std::nullopt);
    EXPECT_EQ(ChunkProcessor::caseFoldedTokenMap({}), std::nullopt);
}

TEST(ChunkWordViews, BoundaryAndPunctuationSets) {
    // Id 3 continues a word and is in neither set. Punctuation starts a word even without the
    // marker, as 4 and 8 show.
    const Vocabulary vocabulary{{1, kMarker + "hello"}, {2, " hello"}, {3, "lo"},         {4, ","},
                                {5, kMarker + ","},     {6, kMarker},  {7, ""},           {8, "\xe2\x80\x94"}};
    EXPECT_EQ(ChunkProcessor::wordBoundaryTokenIds(vocabulary), (Ids{1, 2, 4, 5, 6, 8}));
    EXPECT_EQ(ChunkProcessor::punctuationOnlyTokenIds(vocabulary), (Ids{4, 5, 6, 8}));
    EXPECT_EQ(ChunkProcessor::wordBoundaryTokenIds({}), std::nullopt);
    EXPECT_EQ(ChunkProcessor::punctuationOnlyTokenIds({}), std::nullopt);
}

struct RepeatCase {
    const char* name;
    std::vector<WindowToken> tokens;
    std::vector<int> keptIds;
};

TEST(ChunkWordViews, CaseVariantRepeats) {
    const ChunkProcessor processor;  // 2 s overlap: 25 frames
    const Vocabulary vocabulary{{1, kMarker + "the"}, {2, kMarker + "The"}, {3, kMarker + "THE"},
                                {4, kMarker + "end"}, {5, "."},             {6, kMarker + "End"},
                                {7, kMarker + "3rd"}, {8, kMarker + "3RD"}, {9, kMarker + ","}};
    const RepeatCase cases[] = {
        {"capitalised copy dropped", {tok(1, 100), tok(2, 110)}, {1}},
        {"earlier capitalised copy dropped", {tok(2, 100), tok(1, 110)}, {1}},
        {"neither lower case: the later copy goes", {tok(3, 100), tok(2, 110)}, {3}},
        {"beyond the overlap both stay", {tok(1, 100), tok(2, 126)}, {1, 2}},
        {"a sentence end separates them", {tok(4, 100), tok(5, 101), tok(6, 105)}, {4, 5, 6}},
        {"a core not starting with a letter stays", {tok(7, 100), tok(8, 105)}, {7, 8}},
        {"exact repeats stay", {tok(1, 100), tok(1, 105)}, {1, 1}},
        {"a punctuation word is the reference in between", {tok(1, 100), tok(9, 102), tok(2, 105)}, {1, 9, 2}},
    };
    for (const RepeatCase& c : cases) {
        std::vector<int> ids;
        // Only ids are compared, in order, so a case shows which copy survived.
        for (const auto& t : processor.removeCaseVariantRepeats(c.tokens, vocabulary)) ids.push_back(t.tokenId);
        EXPECT_EQ(ids, c.keptIds) << c.name;
    }
}

TEST(ChunkWordViews, WordKeysFoldCaseDiacriticsAndWidth) {
    const Vocabulary vocabulary{{1, kMarker + "Caf\xc3\xa9"}, {2, "s!"}, {3, "\xef\xbc\xa1"}};  // full-width A
    EXPECT_EQ(ChunkProcessor::wordKey({1, 2}, vocabulary), "cafes");
    // An id missing from the vocabulary still gets a key of its own.
    EXPECT_EQ(ChunkProcessor::wordKey({4711}, vocabulary), "#4711");
    EXPECT_EQ(ChunkProcessor::wordKey({3}, vocabulary), "a");
    EXPECT_EQ(ChunkProcessor::bareWordText(kMarker + "it's,"), "its");
    EXPECT_EQ(ChunkProcessor::bareWordText(""), "");
}

}  // namespace chunk_word_views_tests
}  // namespace ombrisonic
