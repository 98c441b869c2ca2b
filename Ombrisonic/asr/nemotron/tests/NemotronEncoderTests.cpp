/*
 * Runs the split encoder and its wrapper on small fixture models whose arithmetic can be followed
 * by hand. Cache values encode layer, row and column, so a wrong slice, a swapped half or a read
 * of padding changes a number the tests look at. The first tests cover cache slicing and stacking
 * alone, the fixture tests send a full set of inputs through the split models, and the last ones
 * wrap a single model with and without state. Errors are compared by their exact text.
 */
#include "ombrisonic/asr/nemotron/NemotronEncoder.h"

#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/DataType.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace {

namespace ml = platform::ml;
using Shape = std::vector<std::int64_t>;

// Element (0, layer, row, column) holds layer * 100 + row * 10 + column.
std::shared_ptr<ml::MultiArray> layered(const Shape& shape) {
    // Element (0, 2, 2, 1) holds 221. The shape must have four axes, as the loops read shape[1] to
    // shape[3].
    auto array = std::make_shared<ml::MultiArray>(shape, ml::DataType::float32);
    for (std::int64_t l = 0; l < shape[1]; ++l)
        for (std::int64_t r = 0; r < shape[2]; ++r)
            for (std::int64_t c = 0; c < shape[3]; ++c) array->setValue({0, l, r, c}, double(l * 100 + r * 10 + c));
    return array;
}

std::shared_ptr<ml::MultiArray> scalarInt(std::int32_t value) {
    auto array = std::make_shared<ml::MultiArray>(Shape{1}, ml::DataType::int32);
    array->setValue(0, value);
    return array;
}

// Expects an ASRError with this code and exact detail. FAIL returns from this function without
// throwing, so a call that succeeds is reported once; exceptions of another type leave the helper
// and fail the test.
void expectProcessingFailed(const std::function<void()>& call, const std::string& detail) {
    try {
        call();
        FAIL() << "no error, expected " << detail;
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_EQ(error.detail(), detail);
    }
}

TEST(NemotronSplitEncoderCaches, SliceReadsThroughStridesAndStackJoinsLowerFirst) {
    // A padded last-axis stride: the slice must not read the padding.
    auto padded = std::make_shared<ml::MultiArray>(Shape{1, 4, 3, 2}, ml::DataType::float32, Shape{48, 12, 4, 2});
    // Columns are two slots apart: element (0, 2, 2, 1) lies at 2 * 12 + 2 * 4 + 1 * 2 = 34, where
    // a packed array would have it at 17.
    for (std::int64_t l = 0; l < 4; ++l)
        for (std::int64_t r = 0; r < 3; ++r)
            for (std::int64_t c = 0; c < 2; ++c) padded->setValue({0, l, r, c}, double(l * 100 + r * 10 + c));
    // The packed and the padded source hold the same values, so the same expectations must hold
    // for both.
    for (const auto& source : {layered({1, 4, 3, 2}), padded}) {
        // The end layer is exclusive: 2 to 4 takes layers 2 and 3, which become 0 and 1 of the
        // slice.
        const auto upper = NemotronSplitEncoder::sliceCacheLayers(*source, 2, 4);
        ASSERT_EQ(upper->shape(), (Shape{1, 2, 3, 2}));
        EXPECT_EQ(upper->value({0, 0, 2, 1}), 221.0);
        EXPECT_EQ(upper->value({0, 1, 0, 0}), 300.0);
        const auto lower = NemotronSplitEncoder::sliceCacheLayers(*source, 0, 2);
        const auto joined = NemotronSplitEncoder::stackCaches(*lower, *upper);
        ASSERT_EQ(joined->shape(), (Shape{1, 4, 3, 2}));
        // The joined array must equal the source element by element, which fails if the halves are
        // stacked upper first. For the padded source the flat index has to count elements, not
        // memory slots.
        for (std::int64_t i = 0; i < joined->count(); ++i) EXPECT_EQ(joined->value(i), source->value(i)) << i;
    }
    // An empty range is allowed and gives zero layers instead of an error.
    EXPECT_EQ(NemotronSplitEncoder::sliceCacheLayers(*layered({1, 4, 3, 2}), 1, 1)->shape(), (Shape{1, 0, 3, 2}));
}

TEST(NemotronSplitEncoderCaches, LayoutErrors) {
    // The shape and the range would fit here; the element type alone is refused.
    const auto half16 = std::make_shared<ml::MultiArray>(Shape{1, 24, 56, 1024}, ml::DataType::float16);
    expectProcessingFailed([&] { NemotronSplitEncoder::sliceCacheLayers(*half16, 0, 12); },
                           "Split encoder: unexpected cache layout [1, 24, 56, 1024]");
    // Layers 2 to 6 run past the 4 that exist.
    expectProcessingFailed([&] { NemotronSplitEncoder::sliceCacheLayers(*layered({1, 4, 3, 2}), 2, 6); },
                           "Split encoder: unexpected cache layout [1, 4, 3, 2]");
    const auto rank3 = std::make_shared<ml::MultiArray>(Shape{1, 24, 56}, ml::DataType::float32);
    expectProcessingFailed([&] { NemotronSplitEncoder::sliceCacheLayers(*rank3, 0, 12); },
                           "Split encoder: unexpected cache layout [1, 24, 56]");
    // Layer counts agree, but 56 rows cannot be stacked on 57.
    expectProcessingFailed(
        [&] { NemotronSplitEncoder::stackCaches(*layered({1, 12, 56, 4}), *layered({1, 12, 57, 4})); },
        "Split encoder: cannot stack caches [1, 12, 56, 4] and [1, 12, 57, 4]");
}

class NemotronSplitEncoderPrediction : public ::testing::Test {
protected:
    NemotronSplitEncoderPrediction()
        : split_(NemotronSplitEncoder::load(tvtest::fixturePath("asr/nemotron/encoder-split"), {})) {}

    // Builds a complete input set. The time cache takes its layer count from the channel shape, so
    // an odd count reaches both caches.
    ml::FeatureDictionary inputs(const Shape& channelShape = {1, 4, 3, 2}) {
        auto mel = std::make_shared<ml::MultiArray>(Shape{1, 4, 3}, ml::DataType::float32);
        // Mel elements hold their own flat index, which is why element 7 enters the expected
        // result as 7.
        for (std::int64_t i = 0; i < mel->count(); ++i) mel->setValue(i, double(i));
        return {{"mel", mel},
                {"mel_length", scalarInt(3)},
                {"cache_channel", layered(channelShape)},
                {"cache_time", layered({1, channelShape[1], 2, 3})},
                {"cache_len", scalarInt(5)},
                {"prompt_id", scalarInt(101)}};
    }

    std::shared_ptr<NemotronSplitEncoder> split_;
};

TEST_F(NemotronSplitEncoderPrediction, RunsTheThreeModelsOverHalvesOfTheCaches) {
    const NemotronMultilingualEncoder encoder(split_);
    const auto out = encoder.prediction(ml::DictionaryFeatureProvider(inputs()));
    // Comparing the whole set of names also makes sure that intermediate results, such as the
    // pre_encoded output of the frontend, do not get out.
    EXPECT_EQ(out.featureNames(), (std::set<std::string>{"cache_channel_out", "cache_len_out", "cache_time_out",
                                                         "encoded", "encoded_length"}));
    // encoded = ((mel + 1) * 2 + cache_len) + prompt_id
    EXPECT_EQ(out.multiArrayValue("encoded")->value(7), (7.0 + 1.0) * 2.0 + 5.0 + 101.0);
    EXPECT_EQ(out.multiArrayValue("encoded_length")->value(0), 3.0);
    // The length went in as 5 and comes back one higher.
    EXPECT_EQ(out.multiArrayValue("cache_len_out")->value(0), 6.0);
    const auto channel = out.multiArrayValue("cache_channel_out");
    ASSERT_EQ(channel->shape(), (Shape{1, 4, 3, 2}));
    // The lower model adds 100 and the upper one 200. Layer 1 is the last of the lower half and
    // layer 2 the first of the upper, so the pair pins the split point.
    EXPECT_EQ(channel->value({0, 1, 2, 1}), 121.0 + 100.0);  // lower half
    EXPECT_EQ(channel->value({0, 2, 0, 1}), 201.0 + 200.0);  // upper half
    const auto time = out.multiArrayValue("cache_time_out");
    ASSERT_EQ(time->shape(), (Shape{1, 4, 2, 3}));
    // Layer 3, row 1, column 2 holds 312 and passes through the upper model.
    EXPECT_EQ(time->value({0, 3, 1, 2}), 312.0 + 200.0);
    EXPECT_EQ(encoder.makeModelStateIfStateful(), nullptr);
    EXPECT_TRUE(encoder.isSplit());
}

TEST_F(NemotronSplitEncoderPrediction, MissingFeaturesAndOddLayerCounts) {
    for (const std::string name : {"prompt_id", "cache_len", "mel"}) {
        // A fresh set for every name, so exactly one feature is missing at a time.
        auto features = inputs();
        features.erase(name);
        expectProcessingFailed([&] { split_->prediction(ml::DictionaryFeatureProvider(features)); },
                               "Split encoder: missing " + name);
    }
    // Three layers cannot be halved. The message shows the channel shape, not the time shape [1,
    // 3, 2, 3], so the channel cache is the one reported.
    expectProcessingFailed([&] { split_->prediction(ml::DictionaryFeatureProvider(inputs({1, 3, 3, 2}))); },
                           "Split encoder: unexpected cache layout [1, 3, 3, 2]");
}

// Uses the frontend model of the split fixture as if it were a whole encoder. The mel is not
// filled and reads as zeros, so the first output is 0 + 1 = 1, and the model's own output name
// comes back unchanged.
TEST(NemotronMultilingualEncoder, SingleModelRunsAsItIs) {
    const NemotronMultilingualEncoder encoder(
        ml::Model::load(tvtest::fixturePath("asr/nemotron/encoder-split/encoder_frontend.onnx")));
    auto mel = std::make_shared<ml::MultiArray>(Shape{1, 4, 3}, ml::DataType::float32);
    const auto out = encoder.prediction(ml::DictionaryFeatureProvider({{"mel", mel}, {"mel_length", scalarInt(3)}}));
    EXPECT_EQ(out.multiArrayValue("pre_encoded")->value(0), 1.0);
    EXPECT_FALSE(encoder.isSplit());
    EXPECT_EQ(encoder.makeModelStateIfStateful(), nullptr);  // declares no state
}

// The counterpart of the stateless cases: a model that declares a state gets one, with the state
// name taken from the model.
TEST(NemotronMultilingualEncoder, AStatefulSingleModelGetsAState) {
    const NemotronMultilingualEncoder encoder(ml::Model::load(tvtest::fixturePath("asr/nemotron/stateful_encoder.onnx")));
    auto state = encoder.makeModelStateIfStateful();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->stateNames(), (std::vector<std::string>{"step"}));
}

}  // namespace
}  // namespace ombrisonic
