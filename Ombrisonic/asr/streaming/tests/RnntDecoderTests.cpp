/*
 * Runs RnntDecoder against small fixture networks whose encoder frames spell out which tokens to
 * emit. encoderOutput packs such frames into an array, and the networks count emitted tokens in
 * h[0] and sum the fed tokens in c[0], so a test can tell from the state which steps were kept.
 * The parameterised tests run with separate decoder and joint models and again with the fused one,
 * expecting equal results. Later tests count model calls and check error reports.
 */
#include "ombrisonic/asr/streaming/RnntDecoder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

namespace ml = platform::ml;

// One encoder frame of the fixture code: its first token, how many tokens it
// carries, how many the stream emitted before it, the step between its tokens.
using Frame = std::array<float, 4>;
constexpr Frame kSilence{0, 0, 0, 0};

std::shared_ptr<ml::MultiArray> encoderOutput(const std::vector<Frame>& frames, std::int64_t paddedLength = 0) {
    const auto count = static_cast<std::int64_t>(frames.size());
    // Rows are the four values, columns the frames. With one frame and a padded length of 16 the
    // strides are {64, 16, 1}, so a decoder that assumes tightly packed data would read the wrong
    // elements.
    const std::int64_t rowStride = std::max(paddedLength, count);
    auto array = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 4, count}, ml::DataType::float32,
                                                  std::vector<std::int64_t>{4 * rowStride, rowStride, 1});
    for (std::int64_t t = 0; t < count; ++t) {
        for (std::int64_t i = 0; i < 4; ++i) array->setValue({0, i, t}, frames[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)]);
    }
    return array;
}

std::shared_ptr<ml::Model> rnntNet(const std::string& name) {
    return ml::Model::load(tvtest::fixturePath("asr/rnnt/" + name + ".onnx"));
}

enum class Layout { split, fused };

class RnntDecoderTest : public ::testing::TestWithParam<Layout> {
protected:
    RnntDecoderTest()
        : decoderNet_(rnntNet("decoder")),
          jointNet_(rnntNet("joint_decision")),
          fusedNet_(GetParam() == Layout::fused ? rnntNet("decoder_joint_decision_fused") : nullptr),
          decoder_(decoderNet_, jointNet_, fusedNet_) {}

    // The fused model is null in the split layout and must be skipped.
    std::uint64_t runs() const {
        return decoderNet_->runStatistics().calls + jointNet_->runStatistics().calls +
               (fusedNet_ ? fusedNet_->runStatistics().calls : 0);
    }
    // Looks at the first element of each state, which is where the fixture networks keep their
    // count and sum.
    void expectFreshState() const {
        EXPECT_EQ(decoder_.lastToken(), RnntDecoder::blankId);
        EXPECT_EQ(decoder_.hState()->value(std::int64_t{0}), 0.0);
        EXPECT_EQ(decoder_.cState()->value(std::int64_t{0}), 0.0);
    }

    // Declared before decoder_ because members are initialised in this order and the decoder is
    // built from these three.
    std::shared_ptr<ml::Model> decoderNet_, jointNet_, fusedNet_;
    RnntDecoder decoder_;
};

// A row holds the input, the expected result and the state left behind, so it also catches a step
// whose token is right but whose state was wrongly kept or dropped.
struct RnntDecodeCase {
    const char* name;
    std::vector<Frame> frames;
    std::int64_t skipFrames;
    std::optional<std::int64_t> validOutLen;
    RnntDecoder::DecodeResult expected;
    std::int32_t lastToken;
    double emitted;   // h[0]: tokens whose state was kept
    double tokenSum;  // c[0]: sum of the last tokens fed with those steps
};

const std::vector<RnntDecodeCase>& decodeTable() {
    // In the first row frame 3 offers 5, 7 and 9, but a frame yields two symbols at most; the 9
    // must come from frame 4, which expects two earlier tokens. Its sum is 1026 + 5 + 7, as the
    // blank id is fed first and the last 9 hasn't been fed yet. Token 1024 ends the utterance: it
    // is not listed, and lastToken and the state stay as they were before it.
    static const std::vector<RnntDecodeCase> table{
        {"twoTokensThenNextFrame", {kSilence, kSilence, kSilence, {5, 3, 0, 2}, {9, 1, 2, 0}}, 0, std::nullopt,
         {{5, 7, 9}, {3, 3, 4}, false}, 9, 3, 1026 + 5 + 7},
        {"endOfUtteranceFirst", {{1024, 1, 0, 0}, {5, 1, 0, 0}}, 0, std::nullopt, {{}, {}, true},
         RnntDecoder::blankId, 0, 0},
        {"endOfUtteranceAfterAToken", {{5, 1, 0, 0}, {1024, 1, 1, 0}, {9, 1, 1, 0}}, 0, std::nullopt,
         {{5}, {0}, true}, 5, 1, 1026},
        {"blankEverywhere", {kSilence, kSilence, kSilence}, 0, std::nullopt, {{}, {}, false},
         RnntDecoder::blankId, 0, 0},
        {"skippedFramesKeepTheirIndex", {{5, 1, 0, 0}, kSilence, {8, 1, 0, 0}}, 1, std::nullopt,
         {{8}, {2}, false}, 8, 1, 1026},
        {"validLengthCaps", {{5, 1, 0, 0}, {6, 1, 1, 0}, {7, 1, 2, 0}}, 0, 2, {{5, 6}, {0, 1}, false}, 6, 2, 1031},
        {"validLengthBeyondEnd", {{5, 1, 0, 0}, {6, 1, 1, 0}}, 0, 40, {{5, 6}, {0, 1}, false}, 6, 2, 1031},
    };
    return table;
}

TEST_P(RnntDecoderTest, DecodesTheTable) {
    for (const RnntDecodeCase& c : decodeTable()) {
        SCOPED_TRACE(c.name);
        // All rows share one decoder, so the state of the previous row has to go first.
        decoder_.resetState();
        // The 1000 must not show up in the expected frame numbers, which count from the start of
        // this output, skipped frames included.
        EXPECT_EQ(decoder_.decodeWithEOU(*encoderOutput(c.frames), 1000, c.skipFrames, c.validOutLen), c.expected);
        EXPECT_EQ(decoder_.lastToken(), c.lastToken);
        EXPECT_EQ(decoder_.hState()->value(std::int64_t{0}), c.emitted);
        EXPECT_EQ(decoder_.cState()->value(std::int64_t{0}), c.tokenSum);
        EXPECT_EQ(decoder_.hState()->shape(), (std::vector<std::int64_t>{1, 1, 640}));
    }
}

TEST_P(RnntDecoderTest, NothingToDecodeRunsNoModel) {
    const auto output = encoderOutput({{5, 1, 0, 0}, {6, 1, 1, 0}});
    // Four ways to have no frames left: skipping exactly all, skipping more than there are, a
    // valid length of zero, and a skip equal to the valid length.
    EXPECT_EQ(decoder_.decodeWithEOU(*output, 0, 2), RnntDecoder::DecodeResult{});
    EXPECT_EQ(decoder_.decodeWithEOU(*output, 0, 5), RnntDecoder::DecodeResult{});
    EXPECT_EQ(decoder_.decodeWithEOU(*output, 0, 0, 0), RnntDecoder::DecodeResult{});
    EXPECT_EQ(decoder_.decodeWithEOU(*output, 0, 1, 1), RnntDecoder::DecodeResult{});
    EXPECT_EQ(runs(), 0u);
    expectFreshState();
}

TEST_P(RnntDecoderTest, StateCarriesIntoTheNextChunkUntilReset) {
    EXPECT_EQ(decoder_.decodeWithEOU(*encoderOutput({{5, 1, 0, 0}}), 0, 0).tokenIds, (std::vector<std::int64_t>{5}));
    // The second chunk's frame expects one token emitted before it.
    const auto next = decoder_.decodeWithEOU(*encoderOutput({{7, 1, 1, 0}}, 16), 1, 0);
    EXPECT_EQ(next, (RnntDecoder::DecodeResult{{7}, {0}, false}));
    EXPECT_EQ(decoder_.cState()->value(std::int64_t{0}), 1026 + 5);
    decoder_.resetState();
    expectFreshState();
    // The same frame as above now yields nothing, because after the reset no token has been
    // emitted before it.
    EXPECT_TRUE(decoder_.decodeWithEOU(*encoderOutput({{7, 1, 1, 0}}), 0, 0).tokenIds.empty());
}

// An output of rank two and a negative skip are caller errors and must raise an exception, unlike
// a skip past the end, which just gives an empty result.
TEST_P(RnntDecoderTest, RefusesAMalformedEncoderOutput) {
    const ml::MultiArray flat({4, 3}, ml::DataType::float32);
    EXPECT_THROW(decoder_.decodeWithEOU(flat, 0, 0), std::invalid_argument);
    EXPECT_THROW(decoder_.decodeWithEOU(*encoderOutput({kSilence}), 0, -1), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RnntDecoderTest, ::testing::Values(Layout::split, Layout::fused),
                         [](const auto& param) { return param.param == Layout::split ? "split" : "fused"; });

TEST(RnntDecoder, FusedModelReplacesTheSplitOnes) {
    const auto decoderNet = rnntNet("decoder");
    const auto jointNet = rnntNet("joint_decision");
    const auto fusedNet = rnntNet("decoder_joint_decision_fused");
    RnntDecoder decoder(decoderNet, jointNet, fusedNet);
    const auto result = decoder.decodeWithEOU(*encoderOutput({{5, 2, 0, 2}, kSilence}), 0, 0);
    EXPECT_EQ(result.tokenIds, (std::vector<std::int64_t>{5, 7}));
    EXPECT_EQ(decoderNet->runStatistics().calls, 0u);
    EXPECT_EQ(jointNet->runStatistics().calls, 0u);
    // 5, 7 at frame 0 (two symbols, no third try), one blank at frame 1.
    EXPECT_EQ(fusedNet->runStatistics().calls, 3u);
}

TEST(RnntDecoder, SplitLayoutRunsThePredictionNetworkForEveryJointCall) {
    const auto decoderNet = rnntNet("decoder");
    const auto jointNet = rnntNet("joint_decision");
    RnntDecoder decoder(decoderNet, jointNet);
    decoder.decodeWithEOU(*encoderOutput({{5, 1, 0, 0}, kSilence}), 0, 0);
    // 5, then a blank at frame 0, a blank at frame 1.
    EXPECT_EQ(decoderNet->runStatistics().calls, 3u);
    EXPECT_EQ(jointNet->runStatistics().calls, 3u);
}

TEST(RnntDecoder, ReadsTheLastStepOfAMultiStepPredictionOutput) {
    RnntDecoder decoder(rnntNet("decoder_two_steps"), rnntNet("joint_decision"));
    const auto result = decoder.decodeWithEOU(*encoderOutput({{5, 2, 0, 1}, {9, 1, 2, 0}}), 0, 0);
    // At frame 0 come 5 and 5 + 1, then 9 at frame 1, which asks for two earlier tokens.
    EXPECT_EQ(result, (RnntDecoder::DecodeResult{{5, 6, 9}, {0, 0, 1}, false}));
}

TEST(RnntDecoder, NamesAMissingOutput) {
    RnntDecoder decoder(rnntNet("decoder"), rnntNet("joint_no_token"));
    // Caught by hand instead of with EXPECT_THROW, since both the message and the output name are
    // checked.
    try {
        decoder.decodeWithEOU(*encoderOutput({{5, 1, 0, 0}}), 0, 0);
        ADD_FAILURE() << "decoded";
    } catch (const RnntDecoderError& error) {
        EXPECT_STREQ(error.what(), "RNNT decoder missing expected output: token_id");
        EXPECT_EQ(error.outputName(), "token_id");
    }
    EXPECT_THROW(RnntDecoder(nullptr, rnntNet("joint_decision")), std::invalid_argument);
}

}  // namespace
}  // namespace ombrisonic
