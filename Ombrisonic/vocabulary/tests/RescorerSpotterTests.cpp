/*
 * Runs the whole chain from audio samples to corrected text: a spotter turns coded frames into log
 * probabilities, and the rescorer weighs those against a transcript that contains the term as two
 * wrong words. The same input then goes through the evaluating call, which reports every candidate
 * with its outcome. The transcript times have to line up with the coded frames, because the
 * acoustic comparison looks at the time of the words.
 */
#include "CtcFrameCode.h"
#include "TestSupport.h"
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(RescorerWithSpotter, CodedAudioTurnsASplitTermIntoTheTerm) {
    // The fixture models hear "▁kubernetes" (id 18) from 1.20 to 1.60 s.
    const CtcKeywordSpotter spotter(CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/base")), ctctest::kBlankId);
    // The times imply 0.08 s per frame: frames 15 to 19 cover 15 * 0.08 = 1.20 to 20 * 0.08 = 1.60
    // s. The 40 frames last 3.2 s, enough for the final word, which ends at 2.2 s.
    auto samples = ctctest::silentFrames(40);
    for (std::size_t frame = 15; frame < 20; ++frame) ctctest::codeFrame(samples, frame, 18);
    const auto inferred = spotter.computeLogProbs(samples);

    const auto tokenizer = CtcTokenizer::load(tvtest::fixturePath("vocabulary"));
    // The term carries token ids from the same tokenizer fixture that create loads below, so its
    // ids and the rescorer's refer to one vocabulary.
    const CustomVocabularyContext vocabulary({CustomVocabularyTerm("Kubernetes", std::nullopt, std::nullopt, std::nullopt,
                                                                   tokenizer.encode("Kubernetes"))});
    const auto rescorer = VocabularyRescorer::create(spotter, vocabulary, VocabularyRescorer::Config{},
                                                     tvtest::fixturePath("vocabulary"));
    ASSERT_TRUE(rescorer.spotter());
    EXPECT_EQ(rescorer.spotterBlankId(), ctctest::kBlankId);

    std::vector<TokenTiming> tokens;
    const std::vector<std::tuple<std::string, double, double>> words{
        {"we", 0.0, 0.4}, {"run", 0.4, 0.8}, {"cube", 1.2, 1.4}, {"nettis", 1.4, 1.6}, {"daily", 1.8, 2.2}};
    for (const auto& [word, start, end] : words) {
        TokenTiming t;
        // Every token gets the word marker, so the five tokens stay five words and "cube" is not
        // glued to "nettis" while reading the transcript.
        t.token = "\u2581" + word;
        t.startTime = start;
        t.endTime = end;
        t.confidence = 0.9f;
        tokens.push_back(t);
    }
    const VocabularyRescorer::Acoustics acoustics{inferred.logProbs, inferred.frameDuration, 3.0f, 0.1, 0.5f};
    const auto output = rescorer.ctcTokenRescore("we run cube nettis daily", tokens, acoustics);
    EXPECT_EQ(output.text, "we run Kubernetes daily");
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].originalWord, "cube nettis");
    // Words 2 and 3 are replaced together, which turns five words into four.
    EXPECT_EQ(output.replacements[0].wordRange, (VocabularyRescorer::IndexRange{2, 4}));
    EXPECT_TRUE(output.replacements[0].reason.starts_with("CTC-vs-CTC (multi-word): 'Kubernetes'="))
        << output.replacements[0].reason;

    const auto evidence = rescorer.ctcTokenEvaluateCandidates("we run cube nettis daily", tokens, acoustics);
    // The glued words ("cubenettis", 0.60) and the spotter (0.64 over "cube nettis") both propose
    // the term on the same words; the higher bucket wins and the other is superseded.
    ASSERT_EQ(evidence.candidates.size(), 2u);
    const auto& text = evidence.candidates[0];
    const auto& rescue = evidence.candidates[1];
    EXPECT_EQ(text.origin, VocabularyRescorer::CandidateOrigin::termCentricSingleWord);
    EXPECT_EQ(rescue.origin, VocabularyRescorer::CandidateOrigin::spotterRescue);
    // "cube" is bytes 7 to 11 and "nettis" 12 to 18. Both candidates cover the same bytes, so only
    // one can be applied: 0.60 * 20 is bucket 12, while 0.64 * 20 = 12.8 rounds to 13.
    for (const auto& c : evidence.candidates) EXPECT_EQ(c.baseTextUTF8Range, (VocabularyRescorer::IndexRange{7, 18}));
    EXPECT_EQ(text.legacyOutcome, VocabularyRescorer::LegacyApplicationOutcome::supersededByOverlap);
    EXPECT_EQ(rescue.legacyOutcome, VocabularyRescorer::LegacyApplicationOutcome::applied);
}

}  // namespace
}  // namespace ombrisonic
