/*
 * Checks how one candidate term is weighed against the words it would displace: times become a
 * frame window, both texts are scored, the term gets a boost, and the higher total wins. The
 * helpers supply a one-letter-per-token vocabulary and frames where each class scores the same, so
 * outcomes follow from window sizes, boosts and gates rather than from audio. Several tests share
 * the words of comparisonWords and the span {2, 3} over them. Two further tests cover the earlier
 * text search that proposes terms, once linearly and once through a tree.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace ombrisonic {
namespace {

using VR = VocabularyRescorer;

// One past the highest vocabulary id, so the blank cannot collide with a token and a frame needs
// 30 classes.
constexpr std::int64_t comparisonBlank = 29;

std::shared_ptr<const CtcTokenizer> comparisonTokenizer() {
    std::unordered_map<std::string, std::int64_t> vocab{{"<unk>", 0}, {"\u2581", 1}, {"'", 28}};
    // 'a' gets 2 and 'z' gets 2 + 25 = 27, just below the apostrophe at 28.
    for (char c = 'a'; c <= 'z'; ++c) vocab[std::string(1, c)] = 2 + (c - 'a');
    return std::make_shared<const CtcTokenizer>(BpeTokenizer(vocab, {}, {}));
}

std::vector<std::int64_t> comparisonIds(const std::string& text) {
    return comparisonTokenizer()->bpeTokenizer().encode(text, false, true);
}

// Every frame the same: every class at -1.
CtcLogProbs comparisonFlat(std::int64_t frames) {
    return CtcLogProbs(static_cast<std::size_t>(frames), std::vector<float>(comparisonBlank + 1, -1.0f));
}

// Builds a candidate without the search, so times, indices and similarity need not agree with the
// texts; tests use that to drive one gate at a time.
VR::CTCMatchCandidate comparisonCandidate(std::string phrase, std::string term, std::vector<std::int64_t> indices,
                                          double start, double end, float similarity) {
    VR::CTCMatchCandidate c;
    c.originalPhrase = std::move(phrase);
    c.vocabTerm = std::move(term);
    // Encodes the member, because the parameter has been moved from by now.
    c.vocabTokens = comparisonIds(c.vocabTerm);
    // The size must be read before indices is moved from.
    c.spanLength = static_cast<std::int64_t>(indices.size());
    c.spanIndices = std::move(indices);
    c.spanStartTime = start;
    c.spanEndTime = end;
    c.similarity = similarity;
    return c;
}

// Words 0.5-0.7 alpha, 0.7-0.9 beta, 1.0-1.2 alfa, 1.2-1.5 gama.
std::vector<VR::WordTiming> comparisonWords(float confidence = 0.9f) {
    return {{"alpha", 0.5, 0.7, std::nullopt, confidence}, {"beta", 0.7, 0.9, std::nullopt, confidence},
            {"alfa", 1.0, 1.2, std::nullopt, confidence}, {"gama", 1.2, 1.5, std::nullopt, confidence}};
}

// The expected frames follow from cutting each figure to whole frames before the margin is
// applied: 1.0 / 0.08 = 12.5 gives 12, 1.5 / 0.08 = 18.75 gives 18, and 0.2 / 0.08 = 2.5 gives a
// margin of 2, hence 10 to 20. Adding the seconds first would give 1.7 / 0.08, or 21.
TEST(RescorerComparison, MarginWindowAndProtectedNeighbour) {
    const auto words = comparisonWords();
    const auto candidate = comparisonCandidate("alfa gama", "Alpha Beta Gamma", {2, 3}, 1.0, 1.5, 0.7f);
    EXPECT_EQ(VR::acousticFrameWindow(candidate, words, {}, 1000, 0.08, 0.2), (VR::FrameWindow{10, 20, false}));
    // "alpha beta" opens the term, sits just before the span and is not what the span says.
    const VR::OccurrencesByText before{{"alpha beta", {{0, 2}}}};
    // The neighbour takes the left margin away: the start moves from 10 to 12 and the flag reports
    // it. The right margin stays.
    EXPECT_EQ(VR::acousticFrameWindow(candidate, words, before, 1000, 0.08, 0.2), (VR::FrameWindow{12, 20, true}));
    // A margin of 0.05 s is less than a frame and drops to 0, so the start is 12 without the
    // neighbour and the flag stays false.
    EXPECT_EQ(VR::acousticFrameWindow(candidate, words, before, 1000, 0.08, 0.05), (VR::FrameWindow{12, 18, false}));
    // The whole term already spoken inside the span: nothing to score.
    const VR::OccurrencesByText inside{{"alpha beta gamma", {{2, 4}}}};
    EXPECT_EQ(VR::acousticFrameWindow(candidate, words, inside, 1000, 0.08, 0.2), (VR::FrameWindow{10, 10, false}));
    // The end is cut to the 15 frames that exist.
    EXPECT_EQ(VR::acousticFrameWindow(candidate, words, {}, 15, 0.08, 0.2), (VR::FrameWindow{10, 15, false}));
}

TEST(RescorerComparison, UnusableTimesGiveAnEmptyWindow) {
    const auto words = comparisonWords();
    auto candidate = comparisonCandidate("alfa gama", "Alpha Beta Gamma", {2, 3}, 1.0, 1.5, 0.7f);
    // NaN needs its own care: NaN <= 0 is false, so a plain sign check would let it through.
    for (const double duration : {0.0, -0.08, std::nan("")})
        EXPECT_EQ(VR::acousticFrameWindow(candidate, words, {}, 1000, duration, 0.2), (VR::FrameWindow{0, 0, false}));
    candidate.spanEndTime = std::numeric_limits<double>::infinity();
    EXPECT_EQ(VR::acousticFrameWindow(candidate, words, {}, 1000, 0.08, 0.2), (VR::FrameWindow{0, 0, false}));
    // Finite, but 1e300 / 0.08 does not fit a 64-bit integer, and converting such a double is
    // undefined in C++. A finiteness check alone is not enough.
    candidate.spanEndTime = 1e300;
    EXPECT_EQ(VR::acousticFrameWindow(candidate, words, {}, 1000, 0.08, 0.2), (VR::FrameWindow{0, 0, false}));

    // An empty vocabulary will do, since compareCTCScores takes its term from the candidate.
    const VR rescorer(comparisonBlank, CustomVocabularyContext({}), VR::Config{}, comparisonTokenizer());
    const auto logProbs = comparisonFlat(100);
    const auto result = rescorer.compareCTCScores(candidate, words, {}, logProbs, 0.0, 3.0f, 0.2);
    EXPECT_FALSE(result.shouldReplace);
    EXPECT_TRUE(std::isinf(result.originalScore));
    EXPECT_FALSE(result.rawVocabularyCTCScore.has_value());
    EXPECT_FALSE(result.sourceFrameRange.has_value());
}

// The 0.5 s margin matters: it gives 6 frames a side and a window from 6 to 24. At 0.2 s the
// window would have 10 frames, too few for the term's 14 letters at one token each.
TEST(RescorerComparison, RangesAndDecision) {
    const auto words = comparisonWords();
    const VR rescorer(comparisonBlank, CustomVocabularyContext({}), VR::Config{}, comparisonTokenizer());
    const auto logProbs = comparisonFlat(1000);
    const auto candidate = comparisonCandidate("alfa gama", "Alpha Beta Gamma", {2, 3}, 1.0, 1.5, 0.7f);
    const auto result = rescorer.compareCTCScores(candidate, words, {}, logProbs, 0.08, 3.0f, 0.5);
    EXPECT_TRUE(result.comparisonWasPerformed);
    // The span's own frames, without margin. The end is rounded up here, 18.75 to 19, whereas the
    // scoring window cuts it to 18.
    EXPECT_EQ(result.sourceFrameRange, (VR::IndexRange{12, 19}));
    // Flat frames give every token -1 a frame: the term is worth its boost over the words.
    EXPECT_TRUE(result.shouldReplace);
    EXPECT_TRUE(result.rawVocabularyCTCScore && result.rawOriginalCTCScore && result.effectiveBoost);
    EXPECT_TRUE(result.acousticFrameRange.has_value());
    EXPECT_TRUE(std::regex_match(result.reason,
                                 std::regex(R"(CTC-vs-CTC \(multi-word\): 'Alpha Beta Gamma'=-?\d+\.\d\d > 'alfa gama'=-?\d+\.\d\d)")))
        << result.reason;

    // The same term already spoken over the span: the term is not scored and the words stay.
    const VR::OccurrencesByText inside{{"alpha beta gamma", {{2, 4}}}};
    // A comparison with an empty term window still counts as performed; the absent raw score and
    // frame range tell it apart.
    const auto blocked = rescorer.compareCTCScores(candidate, words, inside, logProbs, 0.08, 3.0f, 0.2);
    EXPECT_TRUE(blocked.comparisonWasPerformed);
    EXPECT_FALSE(blocked.shouldReplace);
    EXPECT_FALSE(blocked.rawVocabularyCTCScore.has_value());
    EXPECT_FALSE(blocked.acousticFrameRange.has_value());

    // Fewer frames than tokens.
    const auto shortWindow = rescorer.compareCTCScores(candidate, words, {}, comparisonFlat(12), 0.08, 3.0f, 0.0);
    // With no margin the window starts at frame 12, just where these 12 frames end, so nothing is
    // left to score.
    EXPECT_FALSE(shortWindow.rawVocabularyCTCScore.has_value());
    EXPECT_FALSE(shortWindow.shouldReplace);
}

// The term has to be strictly better. Flat frames put both sides at -1.00 and a base weight of 0
// adds no boost, so this is a tie.
TEST(RescorerComparison, EqualScoresKeepTheWords) {
    dltest::LogCapture logs;
    const std::vector<VR::WordTiming> words{{"kuber", 1.0, 1.5, std::nullopt, 0.5f}};
    const VR rescorer(comparisonBlank, CustomVocabularyContext({}), VR::Config{}, comparisonTokenizer(),
                      VR::Options{true, false, 3});
    const auto candidate = comparisonCandidate("kuber", "kuber", {0}, 1.0, 1.5, 1.0f);
    const auto result = rescorer.compareCTCScores(candidate, words, {}, comparisonFlat(100), 0.08, 0.0f, 0.2);
    EXPECT_FALSE(result.shouldReplace);
    EXPECT_EQ(result.reason, "CTC-vs-CTC: 'kuber'=-1.00 <= 'kuber'=-1.00");
    EXPECT_TRUE(logs.contains("  'kuber' vs 'kuber' (sim=1.00, span=1)"));
    EXPECT_TRUE(logs.contains("    TDT span: [1.00-1.50s]"));
    EXPECT_TRUE(logs.contains("    CTC('kuber'): -1.00"));
    // Six tokens are the five letters and the word boundary.
    EXPECT_TRUE(logs.contains("    CTC('kuber' [boundary]): -1.00 + cbw=effective=0.00 (base=0.0, tokens=6) = -1.00"));
    EXPECT_TRUE(logs.contains("    -> KEEP (vocab <= original)"));
}

// The possessive joins the term before scoring, so the reason names 'smyth's'. The capital appears
// in the replacement text alone.
TEST(RescorerComparison, PossessiveAndCapitalReachTheReplacement) {
    const std::vector<VR::WordTiming> words{{"Smith's", 1.0, 1.5, std::nullopt, 0.5f}};
    const VR rescorer(comparisonBlank, CustomVocabularyContext({}), VR::Config{}, comparisonTokenizer());
    const auto candidate = comparisonCandidate("Smith's", "smyth", {0}, 1.0, 1.5, 0.8f);
    const auto result = rescorer.compareCTCScores(candidate, words, {}, comparisonFlat(100), 0.08, 3.0f, 0.2);
    EXPECT_EQ(result.replacement, "Smyth's");
    EXPECT_TRUE(result.reason.starts_with("CTC-vs-CTC: 'smyth's'=")) << result.reason;
}

TEST(RescorerComparison, BoostGates) {
    const auto logProbs = comparisonFlat(100);
    const VR rescorer(comparisonBlank, CustomVocabularyContext({}), VR::Config{}, comparisonTokenizer());
    // Similarity 0.7, forms far from the words, every word confidently recognised: no positive boost.
    auto candidate = comparisonCandidate("zzz qqq", "abcdefgh", {0, 1}, 1.0, 1.4, 0.7f);
    std::vector<VR::WordTiming> confident{{"zzz", 1.0, 1.2, std::nullopt, 0.995f}, {"qqq", 1.2, 1.4, std::nullopt, 0.995f}};
    // Compares the optional itself, so an absent boost would fail too.
    EXPECT_EQ(rescorer.compareCTCScores(candidate, confident, {}, logProbs, 0.08, 3.0f, 0.1).effectiveBoost, 0.0f);
    // One less certain word opens the gate, which puts the limit above 0.98 and no higher than
    // 0.995.
    confident[1].minConfidence = 0.98f;
    EXPECT_GT(*rescorer.compareCTCScores(candidate, confident, {}, logProbs, 0.08, 3.0f, 0.1).effectiveBoost, 3.0f);
    VR::Config ungated;
    ungated.confidentWordBiasGate = false;
    // Back to the confidence that gave 0 above, so the switched-off gate is the one difference.
    confident[1].minConfidence = 0.995f;
    const VR open(comparisonBlank, CustomVocabularyContext({}), ungated, comparisonTokenizer());
    EXPECT_GT(*open.compareCTCScores(candidate, confident, {}, logProbs, 0.08, 3.0f, 0.1).effectiveBoost, 0.0f);

    // Span words of punctuation only do not count; a span of nothing else is not confident.
    std::vector<VR::WordTiming> marks{{"...", 1.0, 1.2, std::nullopt, std::nullopt}, {"zzz", 1.2, 1.4, std::nullopt, 0.995f}};
    EXPECT_TRUE(VR::spanWordsAreConfident(candidate, marks));
    // This word keeps its confidence of 0.995, so the new answer comes from its text.
    marks[1].word = "!!";
    EXPECT_FALSE(VR::spanWordsAreConfident(candidate, marks));

    // A similarity of 1.0 is enough whatever the texts say. At 0.5 the texts decide: 'jon's'
    // without its possessive is one edit from 'john', 'jan' is two.
    EXPECT_TRUE(VR::isNearExactMatch(comparisonCandidate("x", "y", {0}, 0, 1, 1.0f)));
    EXPECT_TRUE(VR::isNearExactMatch(comparisonCandidate("jon's", "John", {0}, 0, 1, 0.5f)));
    EXPECT_FALSE(VR::isNearExactMatch(comparisonCandidate("jan", "John", {0}, 0, 1, 0.5f)));
    EXPECT_TRUE(VR::isHighSimilarityMatch(comparisonCandidate("kubernetis", "Kubernetes", {0}, 0, 1, 0.5f)));
    EXPECT_FALSE(VR::isHighSimilarityMatch(comparisonCandidate("cube", "Kubernetes", {0}, 0, 1, 0.5f)));
}

TEST(RescorerComparison, AdjacentNeighbourClampsTheBoost) {
    const auto words = comparisonWords();
    const VR rescorer(comparisonBlank, CustomVocabularyContext({}), VR::Config{}, comparisonTokenizer());
    const VR::OccurrencesByText before{{"alpha beta", {{0, 2}}}};
    const auto candidate = comparisonCandidate("alfa gama", "Alpha Beta Gamma", {2, 3}, 1.0, 1.5, 0.7f);
    const auto result = rescorer.compareCTCScores(candidate, words, before, comparisonFlat(1000), 0.08, 3.0f, 0.2);
    EXPECT_EQ(result.effectiveBoost, 0.0f);
    auto exact = candidate;
    // A similarity of 1.0 lifts the clamp although window and neighbour are unchanged.
    exact.similarity = 1.0f;
    EXPECT_GT(*rescorer.compareCTCScores(exact, words, before, comparisonFlat(1000), 0.08, 3.0f, 0.2).effectiveBoost, 0.0f);
}

// The span's words cannot be encoded, so no comparison takes place. The term still gets a raw
// score because the candidate carries its own vocabTokens.
TEST(RescorerComparison, WithoutTokenizer) {
    dltest::LogCapture logs;
    const auto words = comparisonWords();
    const VR rescorer(comparisonBlank, CustomVocabularyContext({}), VR::Config{}, nullptr, VR::Options{true, false, 3});
    const auto result = rescorer.compareCTCScores(comparisonCandidate("alfa gama", "Alpha Beta Gamma", {2, 3}, 1.0, 1.5, 0.7f),
                                                  words, {}, comparisonFlat(1000), 0.08, 3.0f, 0.5);
    EXPECT_FALSE(result.comparisonWasPerformed);
    EXPECT_EQ(result.reason, "No tokenizer available");
    EXPECT_EQ(result.replacement, "Alpha Beta Gamma");
    EXPECT_TRUE(result.rawVocabularyCTCScore.has_value());
    EXPECT_TRUE(logs.contains("  [WARN] No tokenizer - skipping CTC comparison for 'alfa gama'"));
}

TEST(RescorerComparison, CandidateSearchLinear) {
    const VR rescorer(comparisonBlank,
                      CustomVocabularyContext({CustomVocabularyTerm("database"), CustomVocabularyTerm("abc"),
                                               CustomVocabularyTerm("New York City"),
                                               CustomVocabularyTerm("datum", std::nullopt, std::nullopt, std::nullopt,
                                                                    std::nullopt, 0.9f),
                                               CustomVocabularyTerm("!!!")}),
                      VR::Config{}, comparisonTokenizer());
    // An empty first word yields nothing, even with a floor of 0.
    EXPECT_TRUE(rescorer.findCandidateTerms("", {"base"}, std::nullopt, 0.0f).empty());
    // 'data' + 'base' spells 'database' exactly, hence 1.0 at span 2. 'data' is two edits from the
    // five letters of 'datum', 0.6, which passes the general floor of 0.5 but not the term's own.
    const auto data = rescorer.findCandidateTerms("data", {"base"}, std::nullopt, 0.5f);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data[0].term.text(), "database");
    EXPECT_FLOAT_EQ(data[0].similarity, 1.0f);
    EXPECT_EQ(data[0].spanLength, 2);
    for (const auto& match : data) EXPECT_NE(match.term.text(), "datum");  // sim 0.6 is below its own 0.9
    // Three one-letter words never make a three-word concatenation.
    for (const auto& match : rescorer.findCandidateTerms("a", {"b", "c"}, std::nullopt, 0.0f)) {
        // Joined, the three letters would be a perfect hit, and the floor is 0, so similarity
        // cannot be what keeps them out.
        if (match.term.text() == "abc") {
            EXPECT_NE(match.spanLength, 3);
        }
        if (match.term.text() == "New York City") {
            EXPECT_GE(match.spanLength, 2);
        }
    }
    // Ties: longer span first, then collection order.
    const auto ny = rescorer.findCandidateTerms("new", {"york", "city"}, std::nullopt, 0.0f);
    ASSERT_FALSE(ny.empty());
    EXPECT_EQ(ny[0].term.text(), "New York City");
    EXPECT_EQ(ny[0].spanLength, 3);
    // Starting at 1 keeps i - 1 valid; ordered neighbours prove the order of the whole list.
    for (std::size_t i = 1; i < ny.size(); ++i) {
        EXPECT_GE(ny[i - 1].similarity, ny[i].similarity);
        if (ny[i - 1].similarity == ny[i].similarity) {
            EXPECT_GE(ny[i - 1].spanLength, ny[i].spanLength);
        }
    }
}

// The second option selects the tree. Its hits must still pass the floor: 'kubernetis' is one edit
// in ten letters from its term, 0.9.
TEST(RescorerComparison, CandidateSearchTree) {
    const VR tree(comparisonBlank,
                  CustomVocabularyContext({CustomVocabularyTerm("kubernetes"), CustomVocabularyTerm("New York"),
                                           CustomVocabularyTerm("postgres", std::nullopt, std::nullopt, std::nullopt,
                                                                std::nullopt, 0.3f)}),
                  VR::Config{}, comparisonTokenizer(), VR::Options{false, true, 3});
    const auto found = tree.findCandidateTerms("kubernetis", {}, std::nullopt, 0.5f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FLOAT_EQ(found[0].similarity, 0.9f);
    // Phrases are offered to every term; the two-word concatenation too.
    const auto phrase = tree.findCandidateTerms("new", {"york"}, std::nullopt, 0.5f);
    ASSERT_FALSE(phrase.empty());
    EXPECT_EQ(phrase[0].term.text(), "New York");
    EXPECT_EQ(phrase[0].spanLength, 2);
    // A wider radius from the lower search threshold reaches a far term with a low floor of its own.
    EXPECT_TRUE(tree.findCandidateTerms("pstgrs", {}, std::nullopt, 0.9f).empty());
    // 'pstgrs' lacks two of the eight letters of 'postgres', so its similarity is 0.75, above the
    // term's own floor of 0.3. A threshold of 0.9 does not reach two edits away; 0.3 as the search
    // threshold does, while the general floor stays at 0.9.
    EXPECT_FALSE(tree.findCandidateTerms("pstgrs", {}, 0.3f, 0.9f).empty());
}

}  // namespace
}  // namespace ombrisonic
