/*
 * Runs small fixture encoders end to end and checks the helpers around them. A mel table goes in
 * as 128 rows of 3500 frames, and hidden states come out with a count of the frames that hold real
 * audio. Alignment data is returned only when it is requested and the model supports it. The
 * remaining tests cover the mask that hides unused frames from the decoder, and the readers that
 * copy arrays of varying type and stride into packed floats.
 */
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereEncoder.h"

#include "ombrisonic/asr/cohere/CohereMelSpectrogram.h"

#include "CohereToneAudio.h"
#include "TestSupport.h"
#include "platform/ml/Float16.h"

#include <gtest/gtest.h>

#include <tuple>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

std::shared_ptr<platform::ml::Model> fixtureEncoder(const std::string& set, const std::string& file) {
    return platform::ml::Model::load(tvtest::fixturePath("cohere/" + set + "/" + file));
}

TEST(CohereEncoder, RunsTheEncoderAndCountsValidFrames) {
    // A constant that is exact in both float16 and float32, so the copy kept for alignment can be
    // compared whatever its type.
    const std::vector<std::vector<float>> mel(128, std::vector<float>(3500, 0.25f));
    const auto current = fixtureEncoder("2.0", "cohere_encoder_v3.onnx");
    const auto result = CohereEncoder::runEncoder(mel, 1000, *current, CohereAsrConfig::Model::transcribe2, true);
    EXPECT_EQ(result.hiddenStates->shape(), (std::vector<int64_t>{1, 438, 16}));
    // 1000 features / 8 = 125, independent of the 438 rows the encoder returns.
    EXPECT_EQ(result.validFrames, 125);
    ASSERT_TRUE(result.alignment);
    // Reads the last bin of the last frame, which shows that the table was copied to its end.
    EXPECT_FLOAT_EQ(static_cast<float>(result.alignment->mel->value({0, 127, 3499})), 0.25f);
    EXPECT_FALSE(CohereEncoder::runEncoder(mel, 1000, *current, CohereAsrConfig::Model::transcribe2, false).alignment);

    const auto march = fixtureEncoder("03-2026", "cohere_encoder.onnx");
    // Alignment is requested here too, but this model yields none and does not throw.
    const auto plain = CohereEncoder::runEncoder(mel, 1750, *march, CohereAsrConfig::Model::transcribeMarch2026, true);
    EXPECT_EQ(plain.validFrames, 219);
    EXPECT_FALSE(plain.alignment);

    // Ten frames instead of 3500: runEncoder refuses a short table rather than padding it, so
    // callers must pad first.
    const std::vector<std::vector<float>> shortMel(128, std::vector<float>(10, 0.0f));
    EXPECT_THROW(CohereEncoder::runEncoder(shortMel, 10, *current, CohereAsrConfig::Model::transcribe2, false),
                 CohereAsrError);
}

// The fixture encoders list the window's tones, one row each, end-of-text after.
TEST(CohereEncoder, FixtureListsTheTonesOfKnownAudio) {
    const CohereMelSpectrogram front({16000, 400, 160, 128, 0.0f, 8000.0f, 0.97f, 2.0f, 5.96e-8f, 1e-5f});
    // Includes neighbouring equal codes (15, 15 and 4, 4) and -1 entries. Audio and expected
    // tokens both derive from this one list, so they stay in step when it is edited.
    const std::vector<int> codes{3, -1, 0, 15, 15, -1, -1, 7, 2, 9, 4, 4, 11, -1, 6};
    const auto mel = front.compute(cohere_test::toneSlots(codes, 5 * 16000));
    // Brings the table to the 3500 frames the encoder demands, while featureLength is passed on
    // separately for the valid frame count.
    const auto fixed = CohereMelSpectrogram::padOrTruncate(mel.mel, mel.validFrames, 3500);
    for (const auto& [set, file, model] : {std::tuple{"2.0", "cohere_encoder_v3.onnx", CohereAsrConfig::Model::transcribe2},
                                           std::tuple{"03-2026", "cohere_encoder.onnx",
                                                      CohereAsrConfig::Model::transcribeMarch2026}}) {
        // The temporary model pointer lives until the end of this full expression, so the encoder
        // outlasts the call that uses it.
        const auto result = CohereEncoder::runEncoder(fixed.mel, fixed.featureLength, *fixtureEncoder(set, file), model, true);
        const auto expected = cohere_test::toneTokens(codes);
        std::vector<int64_t> rows;
        // A first column of 3 marks end-of-text. The bound of 438 ends the scan if that row never
        // appears.
        for (int64_t r = 0; r < 438 && result.hiddenStates->value({0, r, 0}) != 3.0; ++r)
            rows.push_back(static_cast<int64_t>(result.hiddenStates->value({0, r, 0})));
        EXPECT_EQ(rows, expected) << set;
    }
}

TEST(CohereEncoder, CrossAttentionMask) {
    struct Case {
        int64_t valid;
        int64_t open;
    };
    for (const auto dataType : {DataType::float16, DataType::float32}) {
        // The valid count is clamped to the mask length: 9 opens all 5 slots, and -2 opens none.
        for (const auto& c : std::vector<Case>{{3, 3}, {9, 5}, {0, 0}, {-2, 0}}) {
            const auto mask = CohereEncoder::makeCrossAttentionMask(5, c.valid, dataType);
            EXPECT_EQ(mask->shape(), (std::vector<int64_t>{1, 1, 1, 5}));
            // Open slots add 0 and closed ones -10000. That value is exact in float16, where the
            // spacing at this size is 8 and 10000 = 8 x 1250, so equality holds for both types.
            for (int64_t i = 0; i < 5; ++i) EXPECT_EQ(mask->value(i), i < c.open ? 0.0 : -10000.0) << c.valid;
        }
    }
}

TEST(CohereEncoder, ReadsFloatsAndFrameMajorTables) {
    MultiArray half({1, 1, 3}, DataType::float16);
    for (int64_t i = 0; i < 3; ++i) half.data<uint16_t>()[i] = platform::ml::floatToFloat16(0.5f * static_cast<float>(i));
    // Starts non-empty on purpose: readFloats must replace old contents and size, not append. The
    // second call likewise shrinks the buffer from 3 to 2.
    std::vector<float> buffer{9.0f};
    CohereEncoder::readFloats(half, buffer);
    EXPECT_EQ(buffer, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    MultiArray ints({2}, DataType::int32);
    ints.data<int32_t>()[0] = 4;
    ints.data<int32_t>()[1] = -7;
    CohereEncoder::readFloats(ints, buffer);
    EXPECT_EQ(buffer, (std::vector<float>{4.0f, -7.0f}));

    // A padded [1, 2, 3] table (row pitch 4) reads back packed, frame-major.
    MultiArray padded({1, 2, 3}, DataType::float32, {8, 4, 1});
    // Element (f, k) lies at offset 4f + k, so frame 1 starts at 4. Ignoring the pitch would pick
    // up the padding at offset 3 instead of the value 10.
    for (int64_t f = 0; f < 2; ++f)
        for (int64_t k = 0; k < 3; ++k) padded.setValue({0, f, k}, static_cast<double>(10 * f + k));
    EXPECT_EQ(CohereEncoder::readFrameMajor(padded, 2, 3), (std::vector<float>{0, 1, 2, 10, 11, 12}));
    EXPECT_TRUE(CohereEncoder::readFrameMajor(padded, 0, 3).empty());
    // Asking for more than the array holds leaves the rest zero instead of reading past it.
    EXPECT_EQ(CohereEncoder::readFrameMajor(padded, 3, 3), (std::vector<float>{0, 1, 2, 10, 11, 12, 0, 0, 0}));
}

}  // namespace
}  // namespace ombrisonic
