/*
 * Checks how per-token arrays become per-frame arrays and how values pass between float32, float16
 * and raw bits. alignmentInputs builds arrays whose values encode their own position, and
 * expandFp16ByDurations repeats each token's column as often as its duration says. A wrong token
 * or channel in the result therefore shows up as a wrong number. The inputs stay below 2048, so
 * float16 holds them exactly and the tests can compare for equality.
 */
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "platform/ml/Float16.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

// d [1, N, C] holding 10 * token + channel; t_en [1, 2, N] holding 100 * channel + token.
struct AlignmentInputs {
    std::shared_ptr<MultiArray> d;
    std::shared_ptr<MultiArray> tEn;
};
AlignmentInputs alignmentInputs(std::int64_t tokens, std::int64_t channels) {
    // The two vectors are filled in different orders because the layouts differ: d runs through
    // the channels of one token first, t through the tokens of one channel.
    std::vector<float> d, t;
    for (std::int64_t n = 0; n < tokens; ++n) {
        for (std::int64_t c = 0; c < channels; ++c) d.push_back(float(10 * n + c));
    }
    for (std::int64_t c = 0; c < 2; ++c) {
        for (std::int64_t n = 0; n < tokens; ++n) t.push_back(float(100 * c + n));
    }
    return {KokoroAneArrays::float16({1, tokens, channels}, d), KokoroAneArrays::float16({1, 2, tokens}, t)};
}

TEST(KokoroAneV3Packing, ExpandFollowsTheAlignmentMap) {
    const auto in = alignmentInputs(3, 4);
    const auto aligned = KokoroAneSynthesizer::expandFp16ByDurations(*in.d, *in.tEn, {2, 0, 3});
    ASSERT_EQ(aligned.en->shape(), (std::vector<std::int64_t>{1, 4, 5}));
    ASSERT_EQ(aligned.asr->shape(), (std::vector<std::int64_t>{1, 2, 5}));
    // Durations {2, 0, 3} repeat token 0 twice, drop token 1 and repeat token 2 three times. Frame
    // 3 of channel 1 thus reads 10 * 2 + 1 = 21.
    const std::int64_t map[] = {0, 0, 2, 2, 2};
    for (std::int64_t t = 0; t < 5; ++t) {
        for (std::int64_t c = 0; c < 4; ++c) EXPECT_EQ(aligned.en->value({0, c, t}), 10 * map[t] + c);
        for (std::int64_t c = 0; c < 2; ++c) EXPECT_EQ(aligned.asr->value({0, c, t}), 100 * c + map[t]);
    }
}

TEST(KokoroAneV3Packing, AllZeroDurationsGiveEmptyFrames) {
    const auto in = alignmentInputs(2, 3);
    const auto aligned = KokoroAneSynthesizer::expandFp16ByDurations(*in.d, *in.tEn, {0, 0});
    EXPECT_EQ(aligned.en->shape(), (std::vector<std::int64_t>{1, 3, 0}));
    EXPECT_EQ(aligned.asr->shape(), (std::vector<std::int64_t>{1, 2, 0}));
}

TEST(KokoroAneV3Packing, StridedViewExpandsLikeItsCopy) {
    // d viewed as [1, 3, 2] out of a [1, 3, 4] buffer (every other channel pair).
    const auto in = alignmentInputs(3, 4);
    // Strides {12, 4, 2} put element [0, n, c] at 4n + 2c, so the view sees channels 0 and 2. It
    // is built on in.d's own memory, so in must outlive it.
    MultiArray view(in.d->dataPointer(), {1, 3, 2}, DataType::float16, {12, 4, 2});
    const auto copy = KokoroAneArrays::float16({1, 3, 2}, view);
    const auto a = KokoroAneSynthesizer::expandFp16ByDurations(view, *in.tEn, {1, 2, 1});
    const auto b = KokoroAneSynthesizer::expandFp16ByDurations(*copy, *in.tEn, {1, 2, 1});
    EXPECT_EQ(KokoroAneArrays::floats(*a.en), KokoroAneArrays::floats(*b.en));
    EXPECT_EQ(a.en->value({0, 1, 1}), 12);  // token 1, channel 2
}

TEST(KokoroAneV3Packing, RefusesMismatchedInputs) {
    const auto in = alignmentInputs(3, 4);
    const auto d32 = KokoroAneArrays::float32({1, 3, 4}, *in.d);
    const auto tWide = KokoroAneArrays::float16({1, 2, 4}, std::vector<float>(8, 0.0f));
    struct Case {
        const MultiArray* d;
        const MultiArray* t;
        std::vector<std::int32_t> durations;
    };
    // Each case breaks one rule: a float32 d, a t_en with four tokens, a negative duration, and
    // two durations for three tokens.
    for (const auto& c : {Case{d32.get(), in.tEn.get(), {1, 1, 1}}, Case{in.d.get(), tWide.get(), {1, 1, 1}},
                          Case{in.d.get(), in.tEn.get(), {1, -1, 1}}, Case{in.d.get(), in.tEn.get(), {1, 1}}}) {
        try {
            KokoroAneSynthesizer::expandFp16ByDurations(*c.d, *c.t, c.durations);
            ADD_FAILURE() << "accepted";
        } catch (const KokoroAneV3Error& e) {
            EXPECT_EQ(e, KokoroAneV3Error::invalidInput("Alignment expects fp16 d and t_en matching the durations"));
        }
    }
}

TEST(KokoroAneV3Packing, Float16BitsRoundTrip) {
    const auto f32 = KokoroAneArrays::float32({2}, std::vector<float>{1.0f, -2.0f});
    const auto bits = KokoroAneArrays::float16Bits(*f32);
    // 1.0 has the biased exponent 15, giving 0x3C00. -2.0 has exponent 16 and the sign bit, giving
    // 0xC000.
    EXPECT_EQ(bits, (std::vector<std::uint16_t>{0x3C00, 0xC000}));
    const auto back = KokoroAneArrays::float16FromBits({1, 2}, bits);
    EXPECT_EQ(back->dataType(), DataType::float16);
    EXPECT_EQ(KokoroAneArrays::floats(*back), (std::vector<float>{1.0f, -2.0f}));
    // A dense float16 array is copied word for word.
    EXPECT_EQ(KokoroAneArrays::float16Bits(*back), bits);
}

}  // namespace
}  // namespace ombrisonic
