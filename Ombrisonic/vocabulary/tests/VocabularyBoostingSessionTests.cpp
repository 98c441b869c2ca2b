/*
 * Runs whole boosting sessions over small fixture models and synthetic audio, in which chosen
 * frames are coded to make the CTC head favour chosen tokens. A session is built from a vocabulary
 * and a model set, which fills in missing token ids, and rescore then takes the transcript, its
 * token timings and the samples. The tests check the corrected text, the cases that give no
 * result, and the log lines. The loaded models are shared by the tests, so anything counted on
 * them carries over from one test to the next.
 */
#include "CtcFrameCode.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/vocabulary/VocabularyBoostingSession.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace vocabulary_boosting_session_tests {

namespace fs = std::filesystem;
using ctctest::codeFrame;
using ctctest::silentFrames;

constexpr std::int64_t kKubernetes = 18;  // "▁kubernetes" in the fixture vocabulary

// Loaded on first use and kept for the process, so the tests pay for loading once.
const CtcModels& fixtureModels() {
    static const CtcModels models = CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/base"));
    return models;
}

// The same models claiming a folder of their own (for the tokenizer).
CtcModels modelsIn(const fs::path& folder) {
    // Only the folder differs from the shared models, so a test can decide whether a
    // tokenizer.json is found there.
    const auto& m = fixtureModels();
    return CtcModels(m.melSpectrogram(), m.encoder(), m.configuration(), m.vocabulary(), m.variant(), folder);
}

// The id and the last value are the same for every token; only the text and the times vary.
TokenTiming token(const std::string& piece, double start, double end) { return {piece, 0, start, end, 0.9f}; }

// "we run cube nettis daily" with "cube nettis" from 1.20 to 1.60 s.
std::vector<TokenTiming> transcriptTokens() {
    // "▁" starts a word, so "▁net" and "tis" form the single word "nettis": six tokens, five
    // words.
    return {token("\u2581we", 0.0, 0.3),     token("\u2581run", 0.4, 0.7), token("\u2581cube", 1.2, 1.4),
            token("\u2581net", 1.4, 1.5),    token("tis", 1.5, 1.6),       token("\u2581daily", 2.0, 2.4)};
}

// 3.2 s with "▁kubernetes" in frames 15 ... 19.
std::vector<float> kubernetesAudio() {
    // 40 frames make 3.2 s, or 0.08 s a frame, so frames 15 to 19 cover 1.20 to 1.60 s, exactly
    // the time of "cube nettis" in the transcript. Moving one without the other would part the
    // sound from the words.
    auto samples = silentFrames(40);
    for (std::size_t frame = 15; frame < 20; ++frame) codeFrame(samples, frame, kKubernetes);
    return samples;
}

TEST(VocabularyBoostingSession, CorrectsTheTranscriptFromTheCodedAudio) {
    // Must exist before the session, since the "Tokenized" line is logged during construction.
    dltest::LogCapture logs;
    const VocabularyBoostingSession session(CustomVocabularyContext({CustomVocabularyTerm("Kubernetes")}),
                                            fixtureModels());
    ASSERT_EQ(session.vocabulary().terms().size(), 1u);
    // The term came without ids; the session filled in the form with the boundary, the one token
    // that the audio codes.
    EXPECT_EQ(session.vocabulary().terms()[0].ctcTokenIds(), (std::vector<std::int64_t>{kKubernetes}));
    EXPECT_TRUE(logs.contains("Tokenized 1 vocabulary term(s) with the CTC tokenizer"));
    EXPECT_EQ(session.spotter().blankId(), ctctest::kBlankId);
    EXPECT_TRUE(session.hasCTCRescoringCandidates("we run cube nettis daily", transcriptTokens()));

    const auto output = session.rescore("we run cube nettis daily", transcriptTokens(), kubernetesAudio());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text, "we run Kubernetes daily");
    EXPECT_TRUE(output->wasModified);
    EXPECT_EQ(output->detectedTerms, (std::vector<std::string>{"Kubernetes"}));
    ASSERT_EQ(output->replacements.size(), 1u);
    const auto& replacement = output->replacements[0];
    EXPECT_EQ(replacement.originalWord, "cube nettis");
    EXPECT_EQ(replacement.replacementWord, "Kubernetes");
    EXPECT_TRUE(replacement.shouldReplace);
    // Ranges leave out their end: words 2 and 3 are "cube" and "nettis", and tokens 2, 3 and 4 are
    // "▁cube", "▁net" and "tis".
    EXPECT_EQ(replacement.wordRange, (RescoringResult::Range{2, 4}));
    EXPECT_EQ(replacement.tokenRange, (RescoringResult::Range{2, 5}));
    // rfind from position 0 tests for a prefix. The scores in the reason are left out of the
    // comparison.
    EXPECT_EQ(replacement.reason.rfind("CTC-vs-CTC (multi-word): 'Kubernetes'=", 0), 0u) << replacement.reason;
    EXPECT_NE(replacement.reason.find(" > 'cube nettis'="), std::string::npos) << replacement.reason;
    EXPECT_TRUE(logs.contains("Vocabulary rescoring applied 1 replacement(s)"));
    EXPECT_TRUE(logs.contains("  'cube nettis' \u2192 'Kubernetes'"));
}

TEST(VocabularyBoostingSession, NothingToDoWithoutTimingsOrAudio) {
    const VocabularyBoostingSession session(CustomVocabularyContext({CustomVocabularyTerm("Kubernetes")}),
                                            fixtureModels());
    // The models are shared, so runs from earlier tests must be cleared before zero calls can mean
    // anything. Missing timings or samples have to end rescore before the first model runs.
    fixtureModels().melSpectrogram()->resetRunStatistics();
    EXPECT_FALSE(session.rescore("we run cube nettis daily", {}, kubernetesAudio()));
    EXPECT_FALSE(session.rescore("we run cube nettis daily", transcriptTokens(), {}));
    EXPECT_EQ(fixtureModels().melSpectrogram()->runStatistics().calls, 0u);
    // Silence under words unlike the term: no replacement and no term heard.
    EXPECT_FALSE(session.rescore("hello", {token("\u2581hello", 0.0, 0.5)}, silentFrames(40)));
}

TEST(VocabularyBoostingSession, SpotterFailureIsLoggedAndGivesNoResult) {
    // Models whose CTC head has rank 2, with the base set's folder for the tokenizer.
    const auto broken = CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/head-rank2"));
    // The tokenizer comes from the base folder so that construction succeeds and the failure
    // appears only when the spotter runs.
    const CtcModels models(broken.melSpectrogram(), broken.encoder(), broken.configuration(), broken.vocabulary(),
                           broken.variant(), tvtest::fixturePath("vocabulary/ctc/base"));
    const VocabularyBoostingSession session(CustomVocabularyContext({CustomVocabularyTerm("Kubernetes")}), models);
    dltest::LogCapture logs;
    // The spotter's error does not leave rescore: it becomes a log line and an empty result, so
    // the caller keeps its transcript.
    EXPECT_FALSE(session.rescore("we run cube nettis daily", transcriptTokens(), kubernetesAudio()));
    EXPECT_TRUE(logs.contains(
        "Vocabulary rescoring failed: ASR processing failed: Unexpected CTC output rank: [187, 33]"));
}

// "▁kub er netes" in frames 15, 16, 17 with the middle token at `middle`: a score of middle / 3.
TEST(VocabularyBoostingSession, DetectionMinimumTable) {
    // The term brings its own three ids, so the session keeps them instead of the single token 18,
    // and the score is spread over three frames.
    const VocabularyBoostingSession session(
        CustomVocabularyContext({CustomVocabularyTerm("Kubernetes", std::nullopt, std::nullopt, std::nullopt,
                                                      std::vector<std::int64_t>{15, 12, 17})}),
        fixtureModels());
    // -19.5 / 3 is -6.5, exactly the minimum and still reported; -19.8 / 3 is -6.6 and is not.
    const struct {
        float middle;
        bool reported;
    } cases[] = {{-19.5f, true}, {-19.8f, false}};
    for (const auto& c : cases) {
        auto samples = silentFrames(40);
        codeFrame(samples, 15, 15);
        codeFrame(samples, 16, 12, c.middle, 30.0f);
        codeFrame(samples, 17, 17);
        // A transcript far from the term: nothing is replaced, so only a heard term gives a result.
        const std::vector<TokenTiming> tokens{token("\u2581hello", 0.0, 0.5)};
        const auto output = session.rescore("hello", tokens, samples);
        ASSERT_EQ(output.has_value(), c.reported) << c.middle;
        if (output) {
            EXPECT_EQ(output->text, "hello");
            // A result can exist without any change to the text: a heard term is enough. Callers
            // must read wasModified, not just test for a result.
            EXPECT_FALSE(output->wasModified);
            EXPECT_EQ(output->detectedTerms, (std::vector<std::string>{"Kubernetes"}));
        }
    }
}

TEST(VocabularyBoostingSession, CreationAndTheTokenizerFolder) {
    tvtest::ScratchDir scratch;
    {
        // An empty vocabulary needs no tokenizer of its own, but the rescorer loads it.
        dltest::LogCapture logs;
        // The scratch folder is still empty here, so the tokenizer cannot be found. The same
        // construction succeeds once the file is copied in.
        EXPECT_THROW(VocabularyBoostingSession(CustomVocabularyContext({}), modelsIn(scratch.path())),
                     CtcTokenizerError);
    }
    fs::copy_file(tvtest::fixturePath("vocabulary/tokenizer.json"), scratch / "tokenizer.json");
    dltest::LogCapture logs;
    const VocabularyBoostingSession empty(CustomVocabularyContext({}), modelsIn(scratch.path()));
    EXPECT_TRUE(logs.contains("Vocabulary boosting configured with no usable terms; rescoring will be a no-op"));
    EXPECT_EQ(logs.countStartingWith("Tokenized "), 0u);
    // A term with an empty text keeps the boundary's id; only terms lacking ids are counted.
    const VocabularyBoostingSession mixed(
        CustomVocabularyContext({CustomVocabularyTerm(""), CustomVocabularyTerm("kub", std::nullopt, std::nullopt,
                                                                                std::nullopt,
                                                                                std::vector<std::int64_t>{15})}),
        modelsIn(scratch.path()));
    ASSERT_EQ(mixed.vocabulary().terms().size(), 2u);
    // An empty text encodes to the boundary alone, id 1, so the term is not dropped.
    EXPECT_EQ(mixed.vocabulary().terms()[0].ctcTokenIds(), (std::vector<std::int64_t>{1}));
    // One, not two: "kub" arrived with its own ids and was not tokenized.
    EXPECT_TRUE(logs.contains("Tokenized 1 vocabulary term(s) with the CTC tokenizer"));
    // The size settings follow the number of terms, here both of them.
    EXPECT_EQ(mixed.vocabSizeConfig(), ContextBiasingConstants::rescorerConfig(2));
}

TEST(VocabularyBoostingSession, ItnPresetFixesTheRescueSimilarities) {
    // The preset is read once per process; set the variables it reads before its first use.
    ScopedEnvironment environment{{"OMBRI_SPOTTER_MIN_SIM", "0.9"}, {"OMBRI_SPOTTER_RESCUE", "Off"}};
    const auto& preset = VocabularyBoostingSession::itnDefaultConfig();
    // The 0.9 set above does not reach these two values; the preset holds them at 0.3 and 0.5.
    EXPECT_EQ(preset.spotterRescueMinSimilarity, 0.3f);
    EXPECT_EQ(preset.spotterRescueMultiWordMinSimilarity, 0.5f);
    EXPECT_FALSE(preset.spotterRescueEnabled);
    EXPECT_FALSE(preset.confidentWordBiasGate);
    EXPECT_TRUE(preset.useAdaptiveThresholds);
    EXPECT_EQ(preset.referenceTokenCount, 3);
    // Every call returns the same object, so later changes to the environment have no effect on
    // it.
    EXPECT_EQ(&preset, &VocabularyBoostingSession::itnDefaultConfig());
}

}  // namespace vocabulary_boosting_session_tests
}  // namespace ombrisonic
