/*
 * Runs the same decode loop with other network shapes and blank ids, then checks the static rules
 * it relies on. Each decoding case loads its networks by name, scripts a few frames and calls
 * decodeTdtGreedy directly. The configuration, the state's layer count and the width of the
 * encoder output have to agree with the loaded networks, so they vary together in the tables. The
 * helper tests need no network or state.
 */
#include "ombrisonic/asr/TdtDecoderV3.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TdtDecoderTestFixture.h"

// The decoder with each version's networks and with malformed prediction
// networks, and its helper rules.

namespace ombrisonic {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using tdttest::blank;
using tdttest::Frame;
using tdttest::tok;

// The blank at frame 1 has duration 2, so decoding goes from frame 0 to 1 to 3 and emits 5 and 9.
// A blank id that did not match the joint would let blanks through as ordinary tokens.
TEST(TdtDecoderVersions, DecodesWithEachVersionsBlankIdAndWidths) {
    const struct {
        std::string decoderModel;
        std::string jointModel;
        std::int64_t layers;
        ASRConfig config;
    } cases[] = {
        {"decoder_l1.onnx", "joint_h512_b1024.onnx", 1, tdttest::configWith(TdtConfig{}, 512).withBlankId1024()},
        {"decoder_l2.onnx", "joint_h1024_b3072.onnx", 2, [] {
             TdtConfig tdt;
             tdt.blankId = 3072;
             return tdttest::configWith(tdt);
         }()},
    };
    for (const auto& c : cases) {
        const auto decoderModel = tdttest::loadNet(c.decoderModel);
        const auto jointModel = tdttest::loadNet(c.jointModel);
        const std::vector<Frame> frames{tok(5, 1), blank(2), blank(), tok(9, 1), blank()};
        // The LSTM arrays are sized by layer count, so a one-layer network needs a one-layer
        // state.
        TdtDecoderState state(c.layers);
        TdtDecoderV3 decoder(c.config);
        const auto hypothesis = decoder.decodeTdtGreedy(
            tdttest::encoderOutput(frames, c.config.encoderHiddenSize), 5, 5, *decoderModel, *jointModel, state, 0,
            false, std::nullopt, 0, std::nullopt, nullptr, nullptr, std::nullopt, std::nullopt);
        EXPECT_THAT(hypothesis.ySequence, ElementsAre(5, 9)) << c.jointModel;
        EXPECT_THAT(hypothesis.timestamps, ElementsAreArray({0, 3})) << c.jointModel;
    }
}

TEST(TdtDecoderPredictionNetworks, AcceptsEitherProjectionLayoutAndNeedsTheDecoderOutput) {
    const struct {
        std::string model;
        std::string failure;
    } cases[] = {
        {"decoder_l2.onnx", ""},
        {"decoder_l2_time_major.onnx", ""},  // "decoder" as [1, 1, 640]
        {"decoder_l2_no_output.onnx", "Invalid decoder output"},
    };
    const auto jointModel = tdttest::loadNet("joint_h1024_b8192.onnx");
    for (const auto& c : cases) {
        const auto decoderModel = tdttest::loadNet(c.model);
        const std::vector<Frame> frames{tok(5, 1), blank(), tok(6, 1), blank()};
        TdtDecoderState state(2);
        TdtDecoderV3 decoder(ASRConfig::defaultConfig());
        // Declared outside the lambda so that the tokens can still be checked after the failure
        // message has been compared.
        TdtHypothesis hypothesis;
        const auto failure = tdttest::processingFailure([&] {
            hypothesis = decoder.decodeTdtGreedy(tdttest::encoderOutput(frames), 4, 4, *decoderModel, *jointModel,
                                                 state, 0, false, std::nullopt, 0, std::nullopt, nullptr, nullptr,
                                                 std::nullopt, std::nullopt);
        });
        EXPECT_EQ(failure, c.failure) << c.model;
        if (c.failure.empty()) {
            EXPECT_THAT(hypothesis.ySequence, ElementsAre(5, 6)) << c.model;
        }
    }
}

// A token in the given punctuation set continues the word whatever the vocabulary says, even
// without one. Otherwise its piece must exist and not begin with the word marker or a space, so 2
// and 3 fail. An empty piece passes, while an unknown id such as 9 does not.
TEST(TdtDecoderHelpers, WordContinuationTokens) {
    const TdtVocabulary vocabulary{{1, "lo"}, {2, "\u2581world"}, {3, " x"}, {4, ""}};
    const std::set<int> punctuation{2};
    const TdtVocabulary empty;
    const struct {
        int token;
        const TdtVocabulary* vocabulary;
        const std::set<int>* punctuation;
        bool expected;
    } cases[] = {
        {1, &vocabulary, nullptr, true},    {2, &vocabulary, nullptr, false}, {3, &vocabulary, nullptr, false},
        {4, &vocabulary, nullptr, true},    {9, &vocabulary, nullptr, false}, {1, nullptr, nullptr, false},
        {1, &empty, nullptr, false},        {2, &vocabulary, &punctuation, true},
        {2, nullptr, &punctuation, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TdtDecoderV3::isWordContinuationToken(c.token, c.vocabulary, c.punctuation), c.expected) << c.token;
    }
}

// The French set is pinned by its size and two members, the punctuation set in full. Both hold raw
// token ids, so they fit just the vocabulary that assigns those ids.
TEST(TdtDecoderHelpers, FixedTokenSets) {
    EXPECT_EQ(TdtDecoderV3::frenchSuppressedTokenIds().size(), 44u);
    EXPECT_TRUE(TdtDecoderV3::frenchSuppressedTokenIds().contains(506));
    EXPECT_TRUE(TdtDecoderV3::frenchSuppressedTokenIds().contains(7603));
    EXPECT_EQ(TdtDecoderV3::defaultPunctuationTokenIds(), (std::set<int>{7883, 7956, 8020}));
}

}  // namespace
}  // namespace ombrisonic
