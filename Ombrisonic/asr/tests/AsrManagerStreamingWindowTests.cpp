// Two windows of a sliding-window stream through the v3 fixture set: the
// second window decodes the end of the first again and the seam keeps it once.

#include "FrameCode.h"
#include "ManagerFixtureSets.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ombrisonic {
namespace {

using asrtest::CodedFrame;
using Ints = std::vector<int>;

// Fixture vocabulary: 1 ▁the, 2 ▁quick, 3 ▁brown, 4 ▁fox, 5 ▁jump, 6 s, 7 ▁over.
std::vector<float> windowAudio(const std::map<int, int>& tokenAtFrame, std::size_t frameCount) {
    std::vector<CodedFrame> frames(frameCount, CodedFrame{asrtest::kBlank, 0, 0.0F});
    for (const auto& [frame, token] : tokenAtFrame) frames[static_cast<std::size_t>(frame)] = {token, 1, 0.9F};
    return asrtest::encodeFrames(frames);
}

class AsrManagerStreamingWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        models = std::make_unique<AsrModels>(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    }
    static void TearDownTestSuite() { models.reset(); }

    // The first window: ▁the ▁quick ▁brown at frames 2, 5, 8 and `lastToken` at 11.
    AsrManager::StreamingWindowResult firstWindow(int lastToken) {
        return manager->transcribeStreamingWindow(windowAudio({{2, 1}, {5, 2}, {8, 3}, {11, lastToken}}, 20), state,
                                                  {}, std::nullopt, 0, false, std::nullopt, 0, 0);
    }

    static std::unique_ptr<AsrModels> models;
    std::shared_ptr<AsrManager> manager = managertest::makeManager(*models);
    TdtDecoderState state{2};
};

std::unique_ptr<AsrModels> AsrManagerStreamingWindowTest::models;

TEST_F(AsrManagerStreamingWindowTest, RepeatedTailWordIsKeptOnce) {
    const auto first = firstWindow(4);
    ASSERT_EQ(first.tokens, (Ints{1, 2, 3, 4}));
    ASSERT_EQ(first.timestamps, (Ints{2, 5, 8, 11}));
    EXPECT_EQ(first.droppedPreviousCount, 0);

    // The second window starts at recording frame 8 and hears ▁brown ▁fox again.
    const auto second = manager->transcribeStreamingWindow(
        windowAudio({{0, 3}, {3, 4}, {6, 5}, {7, 6}, {10, 7}}, 20), state, first.tokens, first.timestamps, 8, true,
        std::nullopt, 0, 0);
    EXPECT_EQ(second.droppedPreviousCount, 0);
    EXPECT_EQ(second.tokens, (Ints{5, 6, 7}));
    EXPECT_EQ(second.timestamps, (Ints{6, 7, 10}));  // window frames
    EXPECT_EQ(second.confidences.size(), 3U);
    Ints stream = first.tokens;
    stream.insert(stream.end(), second.tokens.begin(), second.tokens.end());
    EXPECT_EQ(manager->tokenIdsToText(stream), "the quick brown fox jumps over");
}

TEST_F(AsrManagerStreamingWindowTest, CutOffTailWordIsReplaced) {
    // The first window ends inside "jumps": it heard only ▁jump.
    const auto first = firstWindow(5);
    ASSERT_EQ(first.tokens, (Ints{1, 2, 3, 5}));
    const auto second = manager->transcribeStreamingWindow(
        windowAudio({{0, 3}, {3, 5}, {4, 6}, {9, 7}}, 20), state, first.tokens, first.timestamps, 8, true,
        std::nullopt, 0, 0);
    EXPECT_EQ(second.droppedPreviousCount, 1);
    EXPECT_EQ(second.tokens, (Ints{5, 6, 7}));
    Ints stream(first.tokens.begin(), first.tokens.end() - second.droppedPreviousCount);
    stream.insert(stream.end(), second.tokens.begin(), second.tokens.end());
    EXPECT_EQ(manager->tokenIdsToText(stream), "the quick brown jumps over");
}

TEST_F(AsrManagerStreamingWindowTest, StreamWithoutTimestampsCarriesItsState) {
    const auto first = firstWindow(4);
    ASSERT_EQ(state.lastToken, 4);
    ASSERT_EQ(state.timeJump, 0);
    const TdtDecoderState carried = state;
    // A carried jump of 0 without left context resumes at frame 25.
    const auto second = manager->transcribeStreamingWindow(windowAudio({{3, 1}, {26, 3}, {27, 4}, {29, 5}}, 32),
                                                           state, first.tokens, std::nullopt, 8, true, std::nullopt,
                                                           0, 0);
    // The same arrays were advanced, not replaced by a fresh state.
    EXPECT_EQ(state.hiddenState, carried.hiddenState);
    // ▁brown ▁fox repeat the stream's end and are matched by id alone.
    EXPECT_EQ(second.tokens, (Ints{5}));
    EXPECT_EQ(second.timestamps, (Ints{29}));
}

}  // namespace
}  // namespace ombrisonic
