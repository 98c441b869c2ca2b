/*
 * Checks the steps that turn audio samples into encoder input: padding to a frame boundary,
 * building the preprocessor's features, cutting its mel output or correcting the mel length, and
 * choosing what the encoder receives. Features travel as named arrays inside providers, and where
 * nothing has to change the tests expect the very same provider back. The last two tests cover the
 * yes/no gates on speech energy and decode confidence. Only the encoder input test loads a model,
 * because the names it needs come from that model.
 */
#include "ombrisonic/asr/AsrManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/Model.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;
using platform::ml::FeatureProvider;
using platform::ml::MultiArray;

// Values count up and wrap at 1000, so in the small arrays each element differs and a copy from
// the wrong bin or frame shows up. Staying below 1000 also keeps the values exact in float16,
// which holds whole numbers exactly up to 2048.
std::shared_ptr<MultiArray> melArray(std::int64_t bins, std::int64_t frames, DataType type = DataType::float32,
                                     std::int64_t batch = 1) {
    auto mel = std::make_shared<MultiArray>(std::vector<std::int64_t>{batch, bins, frames}, type);
    for (std::int64_t i = 0; i < mel->count(); ++i) mel->setValue(i, static_cast<double>(i % 1000));
    return mel;
}

std::shared_ptr<MultiArray> int32Scalar(std::int32_t value) {
    auto array = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    // The pointer type has to match the int32 element type the array was created with.
    array->data<std::int32_t>()[0] = value;
    return array;
}

// The provider shares the arrays it is given, which lets tests compare array pointers to see
// whether something was passed on or rebuilt.
std::shared_ptr<const FeatureProvider> provider(FeatureDictionary features) {
    return std::make_shared<DictionaryFeatureProvider>(std::move(features));
}

TEST(AsrManagerWindowInputTest, PadToFrameBoundary) {
    struct Case {
        std::size_t count;
        bool enabled;
        std::int64_t expected;
    };
    // Lengths round up to a multiple of 1280: 1281 becomes 2560, and 239000 becomes 187 * 1280 =
    // 239360. One sample more, 239361, would need 240640 and is left as it is. Exact multiples,
    // empty input and the disabled case also keep their length.
    const Case cases[]{{1281, true, 2560},   {239000, true, 239360}, {239361, true, 239361},
                       {2560, true, 2560},   {1281, false, 1281},    {0, true, 0}};
    for (const Case& c : cases) {
        // A non-zero fill makes the real samples distinguishable from the zeros appended behind
        // them.
        const std::vector<float> samples(c.count, 0.5F);
        const auto [padded, count] = AsrManager::padToFrameBoundary(samples, c.enabled);
        EXPECT_EQ(count, c.expected) << c.count;
        ASSERT_EQ(static_cast<std::int64_t>(padded.size()), c.expected);
        // Only the cases that grow have padding to inspect. This also keeps the empty case away
        // from padded[c.count - 1] and back().
        if (c.expected > static_cast<std::int64_t>(c.count)) {
            EXPECT_EQ(padded[c.count - 1], 0.5F);
            EXPECT_EQ(padded.back(), 0.0F);
        }
    }
}

TEST(AsrManagerWindowInputTest, SliceMelCopiesTheFirstFrames) {
    const auto mel = melArray(3, 10);
    const auto input = provider({{"mel", mel}, {"mel_length", int32Scalar(7)}});
    const auto sliced = AsrManager::sliceMel(input, 4);
    const auto out = sliced->multiArrayValue("mel");
    ASSERT_EQ(out->shape(), (std::vector<std::int64_t>{1, 3, 4}));
    for (std::int64_t c = 0; c < 3; ++c) {
        for (std::int64_t f = 0; f < 4; ++f) EXPECT_EQ(out->value({0, c, f}), mel->value({0, c, f}));
    }
    // The length stays 7 although only 4 frames are left: slicing cuts the mel and does not
    // correct the length beside it.
    EXPECT_EQ(sliced->multiArrayValue("mel_length")->value(std::int64_t{0}), 7);  // other features kept
    // These compare provider pointers, so a request for the full 10 frames has to return the input
    // itself and not an equal copy.
    EXPECT_EQ(AsrManager::sliceMel(input, 10), input);                          // already that long
    // Without a "mel" feature there is nothing to cut, and the features come through instead of
    // raising an error.
    EXPECT_EQ(AsrManager::sliceMel(provider({{"x", mel}}), 4)->featureNames(), (std::set<std::string>{"x"}));
}

TEST(AsrManagerWindowInputTest, SliceMelWithStridedFrames) {
    // A mel whose frame axis is not contiguous (time-major storage).
    auto mel = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 2, 5}, DataType::float32,
                                            std::vector<std::int64_t>{10, 1, 2});
    for (std::int64_t i = 0; i < mel->count(); ++i) mel->setValue(i, static_cast<double>(i));
    // With strides 10, 1, 2 the element {0, c, f} lies at offset c + 2f, so bin 0 occupies offsets
    // 0, 2 and 4. Copying three neighbouring elements would mix the bins, so the slice has to
    // follow the strides.
    const auto out = AsrManager::sliceMel(provider({{"mel", mel}}), 3)->multiArrayValue("mel");
    ASSERT_EQ(out->shape(), (std::vector<std::int64_t>{1, 2, 3}));
    for (std::int64_t c = 0; c < 2; ++c) {
        for (std::int64_t f = 0; f < 3; ++f) EXPECT_EQ(out->value({0, c, f}), mel->value({0, c, f}));
    }
}

TEST(AsrManagerWindowInputTest, SliceMelRejectsWhatItCannotCut) {
    struct Case {
        std::shared_ptr<MultiArray> mel;
        const char* message;
    };
    // The rows with a message each break one condition: 3 frames where 4 are wanted, a batch of 2,
    // or elements that are not float32. The type appears in the text as its numeric value, 65568
    // for float32 and 65552 for float16.
    const Case cases[]{
        {melArray(128, 1501), nullptr},
        {melArray(2, 3), "ASR processing failed: Cannot slice mel [1, 2, 3] of type 65568 to 4 frames"},
        {melArray(2, 8, DataType::float32, 2), "ASR processing failed: Cannot slice mel [2, 2, 8] of type 65568 to 4 frames"},
        {melArray(2, 8, DataType::float16), "ASR processing failed: Cannot slice mel [1, 2, 8] of type 65552 to 4 frames"},
    };
    for (const Case& c : cases) {
        if (c.message == nullptr) continue;
        try {
            AsrManager::sliceMel(provider({{"mel", c.mel}}), 4);
            // ADD_FAILURE() does not return, so the remaining rows still run after one fails.
            ADD_FAILURE() << "expected a failure for " << c.message;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(AsrManagerWindowInputTest, WithFullMelLength) {
    // The mel has 1001 frames while its length says 700; the result takes the length from the
    // frame axis of the mel.
    const auto input = provider({{"mel", melArray(2, 1001)}, {"mel_length", int32Scalar(700)}, {"x", int32Scalar(1)}});
    const auto full = AsrManager::withFullMelLength(input);
    const auto length = full->multiArrayValue("mel_length");
    EXPECT_EQ(length->dataType(), DataType::int32);
    EXPECT_EQ(length->value(std::int64_t{0}), 1001);
    EXPECT_EQ(input->multiArrayValue("mel_length")->value(std::int64_t{0}), 700);  // the input is not changed
    EXPECT_TRUE(full->featureNames().contains("x"));
    const auto withoutLength = provider({{"mel", melArray(2, 5)}});
    // A missing mel_length is not added: the same provider comes back.
    EXPECT_EQ(AsrManager::withFullMelLength(withoutLength), withoutLength);
}

TEST(AsrManagerWindowInputTest, PreprocessorInput) {
    AsrManager manager;
    std::vector<float> samples(16000);
    // A ramp gives neighbouring samples different values, so the check on the last one would
    // notice a shifted or shortened copy.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i) / 16000.0F;
    const auto withoutLength = manager.makePreprocessorInput(samples, std::nullopt);
    EXPECT_EQ(withoutLength->featureNames(), (std::set<std::string>{"audio_length", "audio_signal"}));
    EXPECT_EQ(withoutLength->multiArrayValue("audio_length")->value(std::int64_t{0}), 16000);
    // An explicit length changes only audio_length. The signal keeps all 16000 samples, so the
    // remaining 4000 are present but not counted.
    const auto withLength = manager.makePreprocessorInput(samples, 12000);
    EXPECT_EQ(withLength->multiArrayValue("audio_length")->value(std::int64_t{0}), 12000);
    const auto signal = withLength->multiArrayValue("audio_signal");
    ASSERT_EQ(signal->shape(), (std::vector<std::int64_t>{1, 16000}));
    EXPECT_EQ(signal->dataType(), DataType::float32);
    EXPECT_FLOAT_EQ(static_cast<float>(signal->value(std::int64_t{15999})), samples[15999]);
}

TEST(AsrManagerWindowInputTest, BuildEncoderInput) {
    const auto encoder = platform::ml::Model::load(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3/Encoder.onnx"));
    const auto mel = melArray(128, 20);
    const auto melLength = int32Scalar(20);

    const auto complete = provider({{"mel", mel}, {"mel_length", melLength}, {"extra", melLength}});
    // The encoder's inputs are all there, so the provider is passed through untouched, including
    // the "extra" feature the encoder does not ask for.
    EXPECT_EQ(AsrManager::buildEncoderInput(*encoder, complete, DictionaryFeatureProvider{}), complete);

    const auto partial = provider({{"mel", mel}, {"extra", melLength}});
    const DictionaryFeatureProvider fallback(FeatureDictionary{{"mel_length", melLength}, {"audio_signal", mel}});
    const auto built = AsrManager::buildEncoderInput(*encoder, partial, fallback);
    // A rebuilt input holds just the encoder's own names: "extra" is dropped, mel_length comes
    // from the fallback, and the fallback's audio_signal is not carried along.
    EXPECT_EQ(built->featureNames(), (std::set<std::string>{"mel", "mel_length"}));
    // Pointer equality shows that the fallback array is shared and not copied.
    EXPECT_EQ(built->multiArrayValue("mel_length"), melLength);

    try {
        // The fallback names are given as b, a but the message lists a, b: names are printed in
        // sorted order, which keeps the text stable.
        AsrManager::buildEncoderInput(*encoder, partial, DictionaryFeatureProvider(FeatureDictionary{{"b", mel}, {"a", mel}}));
        FAIL() << "expected a missing input";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(),
                     "ASR processing failed: Missing required encoder input: mel_length. Available inputs: extra, mel, "
                     "fallback inputs: a, b");
    }
}

TEST(AsrManagerRecoveryGateTest, SpeechEnergy) {
    // A constant signal has its own level as its RMS, so the threshold lies between 0.002 and
    // 0.004. At least 32000 real samples are needed as well.
    EXPECT_TRUE(AsrManager::hasSpeechEnergy(std::vector<float>(40000, 0.004F), 32000));
    EXPECT_FALSE(AsrManager::hasSpeechEnergy(std::vector<float>(40000, 0.002F), 40000));
    // The count passed in exceeds the samples present. The 31999 that exist decide, and they are
    // one too few however loud they are.
    EXPECT_FALSE(AsrManager::hasSpeechEnergy(std::vector<float>(31999, 0.5F), 40000));
    // Only the real samples count: loud padding does not open the gate.
    std::vector<float> padded(240000, 0.5F);
    std::fill(padded.begin(), padded.begin() + 20000, 0.0F);
    EXPECT_FALSE(AsrManager::hasSpeechEnergy(padded, 20000));
    // The level would pass, but only 24000 of the samples are real, so the length condition closes
    // the gate.
    EXPECT_FALSE(AsrManager::hasSpeechEnergy(std::vector<float>(40000, 0.004F), 24000));
}

TEST(AsrManagerRecoveryGateTest, HighConfidenceDecode) {
    const auto hypothesis = [](std::vector<int> tokens, std::vector<float> confidences) {
        TdtHypothesis h;
        h.ySequence = std::move(tokens);
        h.tokenConfidences = std::move(confidences);
        return h;
    };
    // Confidence alone is not enough: one token at 1.0 fails, while two at 0.7 pass. The values
    // 0.6, 0.65 and 0.7 average 0.65 and fail.
    EXPECT_TRUE(AsrManager::isHighConfidenceDecode(hypothesis({1, 2, 3, 4, 5}, {0.9F, 0.9F, 0.9F, 0.9F, 0.9F})));
    EXPECT_FALSE(AsrManager::isHighConfidenceDecode(hypothesis({1}, {1.0F})));
    EXPECT_FALSE(AsrManager::isHighConfidenceDecode(hypothesis({1, 2, 3}, {0.6F, 0.65F, 0.7F})));
    // Tokens without confidences count as not confident, so missing scores never pass the gate.
    EXPECT_FALSE(AsrManager::isHighConfidenceDecode(hypothesis({1, 2}, {})));
    EXPECT_TRUE(AsrManager::isHighConfidenceDecode(hypothesis({1, 2}, {0.7F, 0.7F})));
}

}  // namespace
}  // namespace ombrisonic
