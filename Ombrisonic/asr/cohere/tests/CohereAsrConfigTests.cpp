/*
 * Pins the constants and small lookups that steer transcription. The model choice drives most of
 * them: it decides the prompt layout, whether a language is mandatory, and the decoder defaults.
 * Values are compared as literal ids, so changing a table entry must be matched by a deliberate
 * change here. Error texts are checked too, because what() adds a prefix for each error kind to
 * the bare message.
 */
#include "ombrisonic/asr/cohere/CohereAsrConfig.h"
#include "ombrisonic/asr/cohere/CohereAsrError.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ombrisonic {
namespace {

using namespace CohereAsrConfig;

struct PromptCase {
    Model model;
    // Empty means no language was given. The transcribe2 model accepts that, while the March model
    // throws.
    std::optional<Language> language;
    TranscriptMode mode;
    std::vector<int64_t> tokens;
};

TEST(CohereAsrConfig, PromptSequences) {
    // The two newer models end with the mode id (222 clean, 221 verbatim) and then a language
    // slot, which holds 21 when no language is given. The March model writes the language id twice
    // and ignores the mode, so both Korean rows are equal.
    const std::vector<PromptCase> cases{
        {Model::transcribe2, std::nullopt, TranscriptMode::clean, {13764, 7, 4, 5, 222, 21}},
        {Model::transcribe2, std::nullopt, TranscriptMode::verbatim, {13764, 7, 4, 5, 221, 21}},
        {Model::transcribe2Nano, Language::japanese, TranscriptMode::verbatim, {13764, 7, 4, 5, 221, 98}},
        {Model::transcribeMarch2026, Language::english, TranscriptMode::clean, {13764, 7, 4, 16, 62, 62, 5, 9, 11, 13}},
        {Model::transcribeMarch2026, Language::korean, TranscriptMode::verbatim,
         {13764, 7, 4, 16, 110, 110, 5, 9, 11, 13}},
        {Model::transcribeMarch2026, Language::korean, TranscriptMode::clean, {13764, 7, 4, 16, 110, 110, 5, 9, 11, 13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(promptSequence(c.model, c.language, c.mode), c.tokens) << rawValue(c.model);
}

TEST(CohereAsrConfig, MarchModelWithoutLanguageIsRefused) {
    try {
        promptSequence(Model::transcribeMarch2026, std::nullopt, TranscriptMode::clean);
        FAIL() << "expected a throw";
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.code(), CohereAsrError::Code::invalidInput);
        EXPECT_STREQ(error.what(), "Invalid input: Cohere Transcribe 03-2026 does not support language detection; "
                                   "pass a language.");
    }
}

TEST(CohereAsrConfig, EncoderValidFrames) {
    struct Case {
        Model model;
        int64_t featureLength, seqLen, expected;
    };
    // Each result equals featureLength / 8 rounded up, then held between 1 and seqLen. 3500 / 8 =
    // 437.5 gives 438, 9 gives 2, a seqLen of 100 caps 438 to 100, and zero features still yield
    // one frame.
    const std::vector<Case> cases{
        {Model::transcribeMarch2026, 3500, 438, 438}, {Model::transcribeMarch2026, 1750, 438, 219},
        {Model::transcribeMarch2026, 0, 438, 1},      {Model::transcribe2, 3500, 500, 438},
        {Model::transcribe2, 9, 500, 2},             {Model::transcribe2, 8, 500, 1},
        {Model::transcribe2, 3500, 100, 100},        {Model::transcribe2Nano, 0, 438, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoderValidFrames(c.model, c.featureLength, c.seqLen), c.expected)
            << rawValue(c.model) << " " << c.featureLength;
    // Half of the 3500 features gives half of the 438 frames. The cap and the minimum of one hold
    // for this overload as well.
    EXPECT_EQ(encoderValidFrames(1750, 438, 3500, 438), 219);
    EXPECT_EQ(encoderValidFrames(3500, 100, 3500, 438), 100);
    EXPECT_EQ(encoderValidFrames(0, 438, 3500, 438), 1);
}

TEST(CohereAsrConfig, ModelsLanguagesAndModes) {
    // Argument order matters: (8, 4) is a known model, but (4, 8) is none.
    EXPECT_EQ(matching(4, 8), std::nullopt);
    EXPECT_EQ(matching(8, 4), Model::transcribe2);
    EXPECT_EQ(matching(8, 8), Model::transcribeMarch2026);
    EXPECT_EQ(matching(4, 4), Model::transcribe2Nano);
    // Raw values match exactly. Neither upper case nor a leading space, as in " 2.0" below, is
    // forgiven.
    EXPECT_EQ(languageFromRawValue("EN"), std::nullopt);
    EXPECT_EQ(languageFromRawValue("en"), Language::english);
    EXPECT_EQ(modelFromRawValue("2.0-nano"), Model::transcribe2Nano);
    EXPECT_EQ(modelFromRawValue(" 2.0"), std::nullopt);
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(transcriptModeFromRawValue("clean"));
    EXPECT_EQ(tokenId(*transcriptModeFromRawValue("clean")), 222);
    EXPECT_TRUE(writesWithoutSpaces(Language::japanese));
    EXPECT_TRUE(writesWithoutSpaces(Language::chinese));
    EXPECT_FALSE(writesWithoutSpaces(Language::korean));
    EXPECT_EQ(repo(Model::transcribe2Nano), Repo::cohereTranscribe2NanoCoreml);
    EXPECT_EQ(defaultDecoderVariant(Model::transcribeMarch2026), CohereDecoderVariant::v3);
    EXPECT_EQ(defaultNoRepeatNgram(Model::transcribeMarch2026), 3);
    EXPECT_FLOAT_EQ(chunkHopSeconds, 30.0f);
    // 35 seconds at 16 kHz is 560000 samples. With a 30 second hop, neighbouring full windows
    // share 5 seconds.
    EXPECT_EQ(maxSamples, 35 * 16000);
}

TEST(CohereAsrError, DescriptionsCarryTheMessage) {
    EXPECT_STREQ(CohereAsrError::modelNotFound("x").what(), "Model not found: x");
    EXPECT_STREQ(CohereAsrError::encodingFailed("x").what(), "Encoding failed: x");
    EXPECT_STREQ(CohereAsrError::decodingFailed("x").what(), "Decoding failed: x");
    EXPECT_STREQ(CohereAsrError::generationFailed("x").what(), "Generation failed: x");
    // message() returns the text without the prefix that what() carries.
    EXPECT_EQ(CohereAsrError::invalidInput("y").message(), "y");
}

}  // namespace
}  // namespace ombrisonic
