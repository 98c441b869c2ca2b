/*
 * Runs the RNN-T decoder on small fixture networks whose results can be worked out by hand.
 * Five-float frame codes are packed into an encoder tensor, the joint fixture turns them into
 * tokens, and the decoder fixture's states record what it was fed: one counts the fed tokens, the
 * other adds up their ids. The order of decode and reset calls matters, because a decoder keeps
 * its last token and its states between calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "TestSupport.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/unified/UnifiedRnntDecoder.h"

namespace ombrisonic {
namespace {

namespace ml = platform::ml;
using Emission = UnifiedRnntDecoder::Emission;

// One encoder frame of the fixture joint: first token, count, tokens emitted before it,
// step between its tokens, probability.
using UnifiedFrameCode = std::array<float, 5>;
constexpr UnifiedFrameCode kBlankFrame{0, 0, 0, 0, 0};

std::shared_ptr<ml::Model> unifiedNet(const std::string& name) {
    return ml::Model::load(tvtest::fixturePath("asr/unified/nets/" + name + ".onnx"));
}

// Only the symbol limit varies. The 2 layers and 640 hidden units have to fit the decoder fixture,
// whose state is read at {1, 0, 639}.
UnifiedConfig unifiedDecoderConfig(std::int64_t maxSymbols = 10) {
    return UnifiedConfig(70, 2, 2, 16000, 1280, 128, 2, 640, std::nullopt, maxSymbols, true,
                         UnifiedModelFamily::parakeetEnglish());
}

// [1, 5, T], frames padded to 8 elements when `padded` (read through the strides).
std::shared_ptr<ml::MultiArray> unifiedEncoderFrames(const std::vector<UnifiedFrameCode>& frames, bool padded = false) {
    const auto count = static_cast<std::int64_t>(frames.size());
    // The padded strides put the five values of a frame side by side and start a new frame every 8
    // elements: value 3 of frame 2 lies at 2 * 8 + 3 = 19. A reader that assumed a packed layout
    // would pick up other values.
    auto array = padded ? std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 5, count},
                                                           ml::DataType::float32,
                                                           std::vector<std::int64_t>{5 * count, 1, 8})
                        : std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 5, count},
                                                           ml::DataType::float32);
    for (std::int64_t t = 0; t < count; ++t) {
        for (std::int64_t i = 0; i < 5; ++i) array->setValue({0, i, t}, frames[static_cast<std::size_t>(t)][i]);
    }
    return array;
}

UnifiedRnntDecoder unifiedDecoder(const std::string& joint = "joint_decision", std::int64_t maxSymbols = 10) {
    return UnifiedRnntDecoder(unifiedNet("decoder"), unifiedNet(joint), unifiedDecoderConfig(maxSymbols));
}

// The joint gives first + (emitted - before) * step while emitted - before is below the count, and
// blank after that. Frame 0 gives 10, 11, then blank; frame 2 gives 20 because two tokens came
// before it. Changing the tokens of one frame means changing the third number of later ones.
const std::vector<UnifiedFrameCode> kThreeTokens{
    {10, 2, 0, 1, 0.75f},  // tokens 10 and 11
    kBlankFrame,
    {20, 1, 2, 0, 0.5f},  // token 20
};

TEST(UnifiedRnntDecoderTest, EmitsTokensWithOffsetFramesAndProbabilities) {
    for (const bool padded : {false, true}) {
        SCOPED_TRACE(padded);
        auto decoder = unifiedDecoder();
        // The offset 100 is added to the index in the tensor, so tokens from frame 0 report 100
        // and the one from frame 2 reports 102.
        const auto emissions = decoder.decode(*unifiedEncoderFrames(kThreeTokens, padded), 0, 3, 100);
        EXPECT_EQ(emissions, (std::vector<Emission>{{10, 100, 0.75f}, {11, 100, 0.75f}, {20, 102, 0.5f}}));
        EXPECT_EQ(decoder.lastToken(), 20);
        // Committed state is the one before the last token was fed: blank, 10, 11 fed so far.
        EXPECT_EQ(decoder.hState()->value({1, 0, 639}), 3.0);
        EXPECT_EQ(decoder.cState()->value({0, 0, 0}), 1024.0 + 10 + 11);
    }
}

TEST(UnifiedRnntDecoderTest, StateCarriesAcrossCalls) {
    auto whole = unifiedDecoder();
    const auto frames = unifiedEncoderFrames(kThreeTokens);
    const auto expected = whole.decode(*frames, 0, 3, 0);

    auto split = unifiedDecoder();
    auto emissions = split.decode(*frames, 0, 1, 0);
    // Emitted frames count from the start of the tensor, not of the range, so token 20 is at frame
    // 2 here as in the single run.
    const auto rest = split.decode(*frames, 1, 3, 0);
    emissions.insert(emissions.end(), rest.begin(), rest.end());
    EXPECT_EQ(emissions, expected);
    EXPECT_EQ(split.cState()->value({0, 0, 0}), whole.cState()->value({0, 0, 0}));
}

TEST(UnifiedRnntDecoderTest, EmptyRangeLeavesTheStateAlone) {
    auto decoder = unifiedDecoder();
    const auto frames = unifiedEncoderFrames(kThreeTokens);
    decoder.decode(*frames, 0, 1, 0);
    const double h = decoder.hState()->value(0);
    const double c = decoder.cState()->value(0);
    EXPECT_TRUE(decoder.decode(*frames, 2, 2, 0).empty());
    EXPECT_EQ(decoder.lastToken(), 11);
    EXPECT_EQ(decoder.hState()->value(0), h);
    EXPECT_EQ(decoder.cState()->value(0), c);
}

TEST(UnifiedRnntDecoderTest, SymbolLimitPerFrame) {
    // Count 50 does not run out in this test, so only the limit ends a frame: 10 gives 10 + 10
    // emissions, 1 gives 1 + 1 and 0 gives none.
    const std::vector<UnifiedFrameCode> endless{{100, 50, 0, 1, 1.0f}, {200, 50, 0, 1, 1.0f}};
    struct Row {
        std::int64_t maxSymbols;
        std::size_t emissions;
    };
    for (const Row& row : {Row{10, 20}, Row{1, 2}, Row{0, 0}}) {
        auto decoder = unifiedDecoder("joint_decision", row.maxSymbols);
        const auto emissions = decoder.decode(*unifiedEncoderFrames(endless), 0, 2, 0);
        ASSERT_EQ(emissions.size(), row.emissions) << row.maxSymbols;
        if (row.maxSymbols == 10) {
            EXPECT_EQ(emissions[9], (Emission{109, 0, 1.0f}));
            // The second frame's joint sees 10 tokens already emitted.
            EXPECT_EQ(emissions[10], (Emission{210, 1, 1.0f}));
        }
    }
}

TEST(UnifiedRnntDecoderTest, JointWithoutProbabilityGivesZero) {
    auto decoder = unifiedDecoder("joint_decision_no_prob");
    const auto emissions = decoder.decode(*unifiedEncoderFrames(kThreeTokens), 0, 3, 0);
    EXPECT_EQ(emissions, (std::vector<Emission>{{10, 0, 0.0f}, {11, 0, 0.0f}, {20, 2, 0.0f}}));
}

TEST(UnifiedRnntDecoderTest, ResetFeedsTheBlankFirst) {
    auto decoder = unifiedDecoder();
    const auto frames = unifiedEncoderFrames(kThreeTokens);
    decoder.decode(*frames, 0, 3, 0);
    // Without the reset three tokens would count as emitted, past frame 0's count of 2, and the
    // decode below would give nothing.
    decoder.reset();
    EXPECT_EQ(decoder.lastToken(), 1024);
    EXPECT_EQ(decoder.hState()->value(0), 0.0);
    // The first frame again: nothing emitted in the new stream yet.
    EXPECT_EQ(decoder.decode(*frames, 0, 1, 0).size(), 2u);
    EXPECT_EQ(decoder.cState()->value(0), 1024.0 + 10);
}

TEST(UnifiedRnntDecoderTest, FailuresKeepTheCommittedState) {
    auto decoder = unifiedDecoder("joint_no_token");
    const auto frames = unifiedEncoderFrames(kThreeTokens);
    try {
        decoder.decode(*frames, 0, 3, 0);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_NE(std::string(error.what()).find("Unified joint decision missing token_id"), std::string::npos);
    }
    EXPECT_EQ(decoder.lastToken(), 1024);
    EXPECT_EQ(decoder.hState()->value(0), 0.0);

    auto good = unifiedDecoder();
    // The tensor has 3 frames: end 4 runs past it, end 1 lies before start 2, and start -1 is
    // negative. Such ranges are refused, not clamped.
    EXPECT_THROW(good.decode(*frames, 2, 4, 0), ASRError);
    EXPECT_THROW(good.decode(*frames, 2, 1, 0), ASRError);
    EXPECT_THROW(good.decode(*frames, -1, 1, 0), ASRError);
}

TEST(UnifiedRnntDecoderTest, StateCopyFollowsStridesAndRefusesOtherLayouts) {
    // The two rows of 3 elements lie 8 apart, so logical elements 3 to 5 sit at offsets 8 to 10. A
    // flat copy of 6 floats would bring in padding instead of 4, 5 and 6.
    ml::MultiArray padded({2, 1, 3}, ml::DataType::float32, {8, 8, 1});
    for (std::int64_t i = 0; i < 6; ++i) padded.setValue(i, static_cast<double>(i + 1));
    ml::MultiArray dense({2, 1, 3}, ml::DataType::float32);
    copyUnifiedState(padded, dense);
    for (std::int64_t i = 0; i < 6; ++i) EXPECT_EQ(dense.data<float>()[i], static_cast<float>(i + 1));

    ml::MultiArray other({2, 1, 4}, ml::DataType::float32);
    ml::MultiArray ints({2, 1, 3}, ml::DataType::int32);
    EXPECT_THROW(copyUnifiedState(dense, other), ASRError);
    EXPECT_THROW(copyUnifiedState(dense, ints), ASRError);
    copyUnifiedState(dense, dense);
}

}  // namespace
}  // namespace ombrisonic
