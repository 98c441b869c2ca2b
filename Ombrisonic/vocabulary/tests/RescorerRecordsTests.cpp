/*
 * Checks the record-handling side of VocabularyRescorer: boost scaling, merging tokens into words,
 * normalized term forms, choosing between rival replacements, and the evidence stored about
 * candidates. Most tests call static helpers with hand-built values, so they need no audio or
 * model; the last one goes through create, which reads a tokenizer from a fixture directory. Index
 * ranges are half-open, so {1, 3} means items 1 and 2. Missing or non-finite input is expected to
 * end as an empty optional, a last place in the order or a generic text, not as a usable number.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "TestSupport.h"


#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using VR = VocabularyRescorer;

TEST(RescorerRecords, AdaptiveCbw) {
    VR::Config config;
    // Above the reference count of 3 tokens the boost grows with the logarithm of the length: 4.5
    // * (1 + 0.3 * log2(tokens / 3)). For 6 tokens that is 4.5 * 1.3 = 5.85, and for 12 tokens 4.5
    // * 1.6 = 7.2. At 3 tokens or fewer, including 0, the base value comes back unchanged.
    const std::vector<std::pair<std::int64_t, float>> defaults{{0, 4.5f}, {1, 4.5f}, {3, 4.5f}, {4, 5.0603f}, {6, 5.85f},
                                                               {12, 7.2f}, {24, 8.55f}};
    for (const auto& [tokens, expected] : defaults) EXPECT_NEAR(config.adaptiveCbw(4.5f, tokens), expected, 1e-3) << tokens;
    // With a pivot of 4, shorter terms are scaled by the square of tokens / 4: 2 tokens give 4.5 *
    // 0.25 = 1.125 and 3 give 4.5 * 0.5625 = 2.53125. A count of 0 is handled like 1, so the boost
    // does not drop to zero. At 4 tokens the growth formula applies again.
    config.shortTermCbwTaperPivot = 4;
    const std::vector<std::pair<std::int64_t, float>> tapered{{0, 0.28125f}, {1, 0.28125f}, {2, 1.125f}, {3, 2.53125f},
                                                              {4, 5.0603f}};
    for (const auto& [tokens, expected] : tapered) EXPECT_NEAR(config.adaptiveCbw(4.5f, tokens), expected, 1e-3) << tokens;
    // The pivot is still 4 here, so this also shows that turning adaptation off disables the taper
    // as well as the growth.
    config.useAdaptiveThresholds = false;
    for (const std::int64_t tokens : {0, 2, 4, 30}) EXPECT_FLOAT_EQ(config.adaptiveCbw(4.5f, tokens), 4.5f);
    config = VR::Config{};
    config.referenceTokenCount = 0;  // treated as 1: finite growth
    // Dividing by a reference of 0 would make the ratio infinite, which isfinite would catch.
    EXPECT_TRUE(std::isfinite(config.adaptiveCbw(3.0f, 5)));
}

TEST(RescorerRecords, DefaultConfigFromEnvironmentOnce) {
    const auto& config = VR::Config::defaultConfig();
    // Comparing addresses rather than values shows that both calls return the same object, not two
    // equal copies.
    EXPECT_EQ(&config, &VR::Config::defaultConfig());
    EXPECT_EQ(config.referenceTokenCount, 3);
    EXPECT_TRUE(config.confidentWordBiasGate);
}

TEST(RescorerRecords, EnumerationStrings) {
    EXPECT_EQ(rescoring::candidateOriginFromString("spotterRescue"), VR::CandidateOrigin::spotterRescue);
    // Names are matched with their case, and an unknown or empty name gives an empty optional
    // instead of falling back to some default value.
    EXPECT_FALSE(rescoring::candidateOriginFromString("SpotterRescue").has_value());
    EXPECT_EQ(rescoring::toString(VR::CandidateOrigin::termCentricMultiWord), "termCentricMultiWord");
    EXPECT_EQ(rescoring::legacyApplicationOutcomeFromString("supersededByOverlap"),
              VR::LegacyApplicationOutcome::supersededByOverlap);
    EXPECT_FALSE(rescoring::legacyApplicationOutcomeFromString("").has_value());
}

TokenTiming recordsToken(std::string text, double start, double end, float confidence) {
    TokenTiming t;
    t.token = std::move(text);
    t.startTime = start;
    t.endTime = end;
    t.confidence = confidence;
    return t;
}

TEST(RescorerRecords, WordTimingsFromTokens) {
    // A merged word takes its start from the first piece, its end from the last and the lowest
    // confidence of its pieces: "Yo" and "rk" give 0.2 to 0.5 with min(0.8, 0.95) = 0.8. The range
    // {1, 3} points back at the two source tokens.
    const auto words = VR::wordTimingsFromTokens(
        {recordsToken("\u2581New", 0.0, 0.2, 0.9f), recordsToken("\u2581Yo", 0.2, 0.3, 0.8f), recordsToken("rk", 0.3, 0.5, 0.95f)});
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], (VR::WordTiming{"New", 0.0, 0.2, VR::IndexRange{0, 1}, 0.9f}));
    EXPECT_EQ(words[1], (VR::WordTiming{"York", 0.2, 0.5, VR::IndexRange{1, 3}, 0.8f}));

    // A blank between the pieces does not split the word, but it does cost the word its token
    // range: {1, 4} would include the blank, and no contiguous range covers the two pieces alone.
    const auto gap = VR::wordTimingsFromTokens({recordsToken("\u2581New", 0.0, 0.2, 0.9f), recordsToken("\u2581Yo", 0.2, 0.3, 0.8f),
                                                recordsToken("<blank>", 0.3, 0.3, 0.1f), recordsToken("rk", 0.3, 0.5, 0.95f)});
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_EQ(gap[1].word, "York");
    EXPECT_FALSE(gap[1].tokenRange.has_value());

    // Here the blank lies between words, so the range survives. It counts positions in the input
    // list with the blank included, hence {2, 4} and not {1, 3}.
    const auto before = VR::wordTimingsFromTokens({recordsToken("\u2581New", 0.0, 0.2, 0.9f), recordsToken("<blank>", 0.2, 0.2, 0.1f),
                                                   recordsToken("\u2581Yo", 0.2, 0.3, 0.8f), recordsToken("rk", 0.3, 0.5, 0.95f)});
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[1].tokenRange, (VR::IndexRange{2, 4}));

    // A lone marker ends "hi" and adds no text of its own, so "there" becomes a new word although
    // it carries no marker. That word starts at 0.3 with range {2, 3}, which leaves the marker's
    // own time and index out. "<pad>" is skipped like "<blank>".
    const auto loneMark = VR::wordTimingsFromTokens({recordsToken("hi", 0.0, 0.1, 0.5f), recordsToken("\u2581", 0.1, 0.2, 0.5f),
                                                     recordsToken("there", 0.3, 0.4, 0.7f), recordsToken("<pad>", 0.4, 0.4, 0.0f),
                                                     recordsToken("\u2581!", 0.4, 0.5, 0.2f)});
    ASSERT_EQ(loneMark.size(), 3u);
    EXPECT_EQ(loneMark[0], (VR::WordTiming{"hi", 0.0, 0.1, VR::IndexRange{0, 1}, 0.5f}));
    EXPECT_EQ(loneMark[1], (VR::WordTiming{"there", 0.3, 0.4, VR::IndexRange{2, 3}, 0.7f}));
    EXPECT_EQ(loneMark[2].word, "!");
    EXPECT_FALSE(loneMark[2].minConfidence.has_value());  // punctuation only

    // NaN must not take part in the minimum, since comparisons with it are false and the result
    // would depend on the order of the pieces. The 0.4 of the second piece is what remains.
    const auto nan = VR::wordTimingsFromTokens({recordsToken("\u2581ab", 0, 1, std::numeric_limits<float>::quiet_NaN()),
                                                recordsToken("c", 1, 2, 0.4f)});
    ASSERT_EQ(nan.size(), 1u);
    EXPECT_EQ(nan[0].minConfidence, 0.4f);
    EXPECT_TRUE(VR::wordTimingsFromTokens({recordsToken("<blank>", 0, 1, 1)}).empty());
}

TEST(RescorerRecords, NormalizedForms) {
    // The term's own form comes first and has no alias. "New  York" normalizes to that same text
    // and is dropped as a duplicate, while "new-york" keeps its hyphen and therefore counts as a
    // separate form of one word.
    const auto forms = VR::buildNormalizedForms("New York", {"NYC", "new-york", "New  York"});
    EXPECT_EQ(forms, (std::vector<VR::NormalizedForm>{{"new york", 2, std::nullopt}, {"nyc", 1, "NYC"}, {"new-york", 1, "new-york"}}));
    // A term made up of punctuation normalizes to nothing and gives no form, yet its aliases still
    // do.
    EXPECT_EQ(VR::buildNormalizedForms("!!", {"Bang"}), (std::vector<VR::NormalizedForm>{{"bang", 1, "Bang"}}));
    EXPECT_EQ(VR::buildNormalizedForms("O\u2019Neil", {}), (std::vector<VR::NormalizedForm>{{"oneil", 1, std::nullopt}}));

    // "AWS" and "aws" differ only in case, so each of them must offer the aliases of both. The
    // third term has the same text as an alias of the first, which tests sharing of forms between
    // terms.
    const CustomVocabularyContext vocabulary({CustomVocabularyTerm("AWS", std::nullopt, std::vector<std::string>{"amazon web services"}),
                                              CustomVocabularyTerm("aws", std::nullopt, std::vector<std::string>{"a w s"}),
                                              CustomVocabularyTerm("Amazon Web Services")});
    const VR rescorer(1, vocabulary, VR::Config{}, nullptr);
    for (const auto& term : {vocabulary.terms()[0], vocabulary.terms()[1]}) {
        std::vector<std::string> normalized;
        for (const auto& form : rescorer.normalizedForms(term)) normalized.push_back(form.normalized);
        EXPECT_EQ(normalized, (std::vector<std::string>{"aws", "amazon web services", "a w s"})) << term.text();
    }
    EXPECT_EQ(rescorer.vocabularyNormalizedSet().size(), 3u);  // shared forms counted once
    // A term the rescorer never saw is computed on the spot, with the aliases of its case variants.
    const auto forms2 = rescorer.normalizedForms(CustomVocabularyTerm("Aws"));
    ASSERT_EQ(forms2.size(), 3u);
    EXPECT_EQ(forms2[2].matchedAlias, "a w s");
}

// Builds a replacement for the selection tests. The similarity goes into both the replacement and
// its candidate so that the two copies agree. The span length is passed separately from the
// indices, and the ordering test relies on that: it gives spans of 2 or 3 with a single index.
VR::PendingReplacement recordsPending(float similarity, std::int64_t spanLength, std::vector<std::int64_t> indices,
                                 std::string term = "X") {
    VR::PendingReplacement p;
    p.similarity = similarity;
    p.candidate.vocabTerm = std::move(term);
    p.candidate.spanLength = spanLength;
    p.candidate.spanIndices = std::move(indices);
    p.candidate.similarity = similarity;
    return p;
}

TEST(RescorerRecords, SelectionBuckets) {
    struct Case {
        float a;
        std::int64_t aSpan;
        float b;
        std::int64_t bSpan;
        bool aFirst;
    };
    // The buckets are the similarity times 20, rounded: 0.86 gives 17.2 and 0.87 gives 17.4, both
    // 17, while 0.88 gives 17.6 and so 18. A higher bucket goes first whatever the span; within a
    // bucket the shorter span goes first, and the raw similarity decides only after that. NaN goes
    // behind every number, even 0.
    const std::vector<Case> cases{
        {0.86f, 1, 0.87f, 2, true},   // same bucket 17: shorter first
        {0.87f, 1, 0.88f, 1, false},  // buckets 17 and 18
        {0.88f, 3, 0.87f, 1, true},
        {0.90f, 1, 0.92f, 2, true},   // both bucket 18
        {0.924f, 1, 0.926f, 2, false},  // buckets 18 and 19
        {0.90f, 1, 0.91f, 1, false},  // same bucket and span: higher similarity
        {0.5f, 1, std::numeric_limits<float>::quiet_NaN(), 1, true},
        {std::numeric_limits<float>::quiet_NaN(), 1, 0.0f, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VR::PendingReplacement::precedes(recordsPending(c.a, c.aSpan, {0}), recordsPending(c.b, c.bSpan, {1})), c.aFirst)
            << c.a << " vs " << c.b;
    // Two NaN scores must not be ordered by a raw comparison. A sort comparator has to return
    // false for equivalent elements, or sorting with it is undefined behaviour.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(VR::PendingReplacement::precedes(recordsPending(nan, 1, {0}), recordsPending(nan, 1, {1})));
}

TEST(RescorerRecords, SelectionKeepsWordsApart) {
    // Both scores fall in bucket 17, so the one-word span is taken first and claims word 3. "Two"
    // also needs word 3 and is dropped, despite its higher similarity and its later place in the
    // order being due to length alone.
    const auto kept = VR::selectNonOverlappingReplacements(
        {recordsPending(0.87f, 2, {3, 4}, "Two"), recordsPending(0.86f, 1, {3}, "One")}, {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].candidate.vocabTerm, "One");
    // The second argument holds word indices that are already taken, so a candidate on word 2
    // loses even without a rival.
    EXPECT_TRUE(VR::selectNonOverlappingReplacements({recordsPending(0.9f, 1, {2})}, {2}).empty());
}

TEST(RescorerRecords, SelectionAcousticOverlap) {
    // These two share no word, but they are the same term apart from case and their acoustic
    // frames overlap from 50 to 60. Accepting both would write one spoken term twice.
    auto kept = recordsPending(0.95f, 1, {1}, "X");
    kept.result.acousticFrameRange = VR::IndexRange{50, 70};
    auto unanchored = recordsPending(0.9f, 1, {5}, "x");
    unanchored.result.acousticFrameRange = VR::IndexRange{40, 60};
    // The source frames 0 to 10 lie nowhere near the acoustic match at 40 to 60, so this
    // candidate's words were not spoken where the term was heard. The better similarity of the
    // other one decides.
    unanchored.result.sourceFrameRange = VR::IndexRange{0, 10};
    auto result = VR::selectNonOverlappingReplacements({kept, unanchored}, {});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].candidate.spanIndices, (std::vector<std::int64_t>{1}));

    auto anchored = unanchored;
    // Source frames 38 to 62 now cover the acoustic match. That agreement outweighs similarity:
    // 0.9 beats 0.95, whose candidate has no source frames set.
    anchored.result.sourceFrameRange = VR::IndexRange{38, 62};
    result = VR::selectNonOverlappingReplacements({kept, anchored}, {});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].candidate.spanIndices, (std::vector<std::int64_t>{5}));

    auto other = unanchored;
    other.candidate.vocabTerm = "Y";  // another term may sit at the same frames
    EXPECT_EQ(VR::selectNonOverlappingReplacements({kept, other}, {}).size(), 2u);
}

TEST(RescorerRecords, TokenRangeForSpan) {
    std::vector<VR::WordTiming> words(4);
    words[0].tokenRange = VR::IndexRange{3, 5};
    words[1].tokenRange = VR::IndexRange{6, 8};
    words[2].tokenRange = VR::IndexRange{8, 9};
    // Word 0 ends at token 5 and word 1 starts at 6. Joining them would pull in token 5, which
    // belongs to neither, so there is no range.
    EXPECT_FALSE(VR::tokenRangeForSpan({0, 1}, words).has_value());
    EXPECT_EQ(VR::tokenRangeForSpan({1, 2}, words), (VR::IndexRange{6, 9}));
    words[1].tokenRange = VR::IndexRange{5, 8};
    EXPECT_EQ(VR::tokenRangeForSpan({0, 1}, words), (VR::IndexRange{3, 8}));
    // Leaving out word 1 opens a gap from 5 to 8. The calls below fail for other reasons: word 3
    // has no token range, the span is empty, or index 9 is past the end of the list.
    EXPECT_FALSE(VR::tokenRangeForSpan({0, 2}, words).has_value());
    EXPECT_FALSE(VR::tokenRangeForSpan({2, 3}, words).has_value());
    EXPECT_FALSE(VR::tokenRangeForSpan({}, words).has_value());
    EXPECT_FALSE(VR::tokenRangeForSpan({9}, words).has_value());
}

TEST(RescorerRecords, EvidenceRecordAndOutcomes) {
    // The collector pairs each word with its byte range in the base text. "kuber" is 7 to 12 and
    // "nettis" 13 to 19, so a candidate on words 2 and 3 should map to bytes 7 to 19, with the
    // space between them included.
    rescoring::EvidenceCollector collector{"we run kuber nettis", {"we", "run", "kuber", "nettis"},
                                           {VR::IndexRange{0, 2}, VR::IndexRange{3, 6}, VR::IndexRange{7, 12}, VR::IndexRange{13, 19}},
                                           {}};
    VR::CTCMatchCandidate candidate;
    candidate.origin = VR::CandidateOrigin::termCentricSingleWord;
    candidate.originalPhrase = "kuber nettis";
    candidate.vocabTerm = "Kubernetes";
    candidate.similarity = 0.8f;
    candidate.spanIndices = {2, 3};
    candidate.spanStartTime = 1.0;
    candidate.spanEndTime = std::numeric_limits<double>::infinity();
    VR::CTCMatchResult result;
    result.comparisonWasPerformed = true;
    result.shouldReplace = true;
    // NaN here and the infinite end time above stand for evidence that could not be computed. Both
    // have to become empty optionals, while the finite start time is kept.
    result.rawVocabularyCTCScore = std::numeric_limits<float>::quiet_NaN();
    result.rawOriginalCTCScore = -2.0f;
    result.effectiveBoost = 3.0f;
    // This text quotes scores as if both were finite. Because one is not, the record must carry a
    // generic sentence instead.
    result.reason = "CTC-vs-CTC: 'x'=-1.00 > 'y'=-2.00";

    // Without a collector nothing is recorded and no index comes back. With one, the return value
    // is the position of the new record, 0 and later 1.
    EXPECT_FALSE(VR::recordCandidateEvidence(candidate, result, nullptr).has_value());
    EXPECT_EQ(VR::recordCandidateEvidence(candidate, result, &collector), 0);
    const auto& record = collector.candidates[0];
    EXPECT_EQ(record.wordRange, (VR::IndexRange{2, 4}));
    EXPECT_EQ(record.baseTextUTF8Range, (VR::IndexRange{7, 19}));
    EXPECT_FALSE(record.rawVocabularyCTCScore.has_value());
    EXPECT_EQ(record.reason, "CTC comparison passed: one or more finite diagnostic scores were unavailable");
    EXPECT_EQ(record.startTime, 1.0);
    EXPECT_FALSE(record.endTime.has_value());
    EXPECT_EQ(record.legacyOutcome, VR::LegacyApplicationOutcome::applied);

    // Words 1 and 3 are not adjacent, so no single range describes them. The record is still
    // added, with {0, 0} as its word range and no byte range.
    candidate.spanIndices = {1, 3};
    result.comparisonWasPerformed = false;
    result.shouldReplace = false;
    EXPECT_EQ(VR::recordCandidateEvidence(candidate, result, &collector), 1);
    EXPECT_EQ(collector.candidates[1].wordRange, (VR::IndexRange{0, 0}));
    EXPECT_FALSE(collector.candidates[1].baseTextUTF8Range.has_value());
    EXPECT_EQ(collector.candidates[1].legacyOutcome, VR::LegacyApplicationOutcome::unavailableEvidence);
    EXPECT_EQ(collector.candidates[1].reason, "CTC comparison unavailable: required finite score evidence was missing");

    // The empty second argument means that no record was kept by the selection. Only an outcome of
    // applied changes to superseded; a candidate that was never compared keeps its own outcome.
    VR::markSupersededEvidence(collector.candidates, {});
    EXPECT_EQ(collector.candidates[0].legacyOutcome, VR::LegacyApplicationOutcome::supersededByOverlap);
    EXPECT_EQ(collector.candidates[1].legacyOutcome, VR::LegacyApplicationOutcome::unavailableEvidence);
}

TEST(RescorerRecords, EvidenceReason) {
    // The flags say whether a comparison took place and whether it led to a replacement; true and
    // false together give the "rejected" wording. A reason without scores, as in the next check,
    // passes through unchanged.
    EXPECT_EQ(VR::evidenceReason("CTC-vs-CTC: 'x'=-1.00 > 'y'=-2.00", true, false),
              "CTC comparison rejected: one or more finite diagnostic scores were unavailable");
    EXPECT_EQ(VR::evidenceReason("No tokenizer available", false, false), "No tokenizer available");
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

// Uses the shorter overload of create, without a spotter, where the caller supplies the blank id.
// The distance limit of 3 is reported even though no BK-tree was built.
TEST(RescorerRecords, CreateLoadsTheTokenizer) {
    const CustomVocabularyContext vocabulary({CustomVocabularyTerm("Kubernetes", std::nullopt,
                                                                   std::vector<std::string>{"k8s"})});
    const auto rescorer = VocabularyRescorer::create(1024, vocabulary, VocabularyRescorer::Config{},
                                                     tvtest::fixturePath("vocabulary"));
    ASSERT_TRUE(rescorer.ctcTokenizer());
    EXPECT_FALSE(rescorer.ctcTokenizer()->encode("kubernetes").empty());
    EXPECT_FALSE(rescorer.debugMode());
    EXPECT_FALSE(rescorer.useBKTree());
    EXPECT_FALSE(rescorer.bkTree());
    EXPECT_EQ(rescorer.bkTreeMaxDistance(), 3);
    EXPECT_EQ(rescorer.spotterBlankId(), 1024);
    EXPECT_EQ(rescorer.vocabularyNormalizedSet(), (std::unordered_set<std::string>{"kubernetes", "k8s"}));
    EXPECT_EQ(rescorer.logger().category(), "VocabularyRescorer");

    tvtest::ScratchDir empty;
    // A directory without a tokenizer must fail at construction, not later during rescoring.
    EXPECT_THROW(VocabularyRescorer::create(1024, vocabulary, VocabularyRescorer::Config{}, empty.path()),
                 CtcTokenizerError);
}

}  // namespace
}  // namespace ombrisonic
