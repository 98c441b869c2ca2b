/*
 * Lets tests script the decoder frame by frame and run it with real model files. The suite loads
 * one prediction network and two joint networks before its first test and releases them after its
 * last, so the decode helpers work only in between. decode() continues from the caller's state,
 * while decodeFresh() starts from a new one.
 */
#pragma once
// Runs the real greedy decoder on the fixture prediction and joint networks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "TdtTestSupport.h"
#include "ombrisonic/asr/ASRConfig.h"
#include "ombrisonic/asr/TdtDecoderV3.h"

namespace ombrisonic::tdttest {

// Everything decodeTdtGreedy takes besides the models and the state.
struct DecodeArgs {
    int encoderSequenceLength = -1;  // -1: the number of frames
    int validFrameCount = -1;        // -1: the number of frames
    int leadingContextFrames = 0;
    bool isLastChunk = false;
    std::optional<bool> flushPendingTokens{};
    int windowFrameOffset = 0;
    std::optional<Language> language{};
    const TdtVocabulary* vocabulary = nullptr;
    const std::set<int>* punctuationTokenIds = nullptr;
    std::optional<int> emitTokensAfterFrame{};
    std::optional<int> initialTimeIndex{};
    std::stop_token stop{};
};

// decode() builds encoder frames of this width, so it has to fit the joint network in use.
inline ASRConfig configWith(TdtConfig tdt, std::int64_t hidden = 1024) {
    return ASRConfig{.tdtConfig = std::move(tdt), .encoderHiddenSize = hidden};
}

class TdtDecodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        decoder_ = loadNet("decoder_l2.onnx");
        joint_ = loadNet("joint_h1024_b8192.onnx");
        topKJoint_ = loadNet("joint_h1024_b8192_topk.onnx");
    }
    static void TearDownTestSuite() {
        decoder_.reset();
        joint_.reset();
        topKJoint_.reset();
    }

    // Only a negative length is replaced by the frame count; an explicit 0 is passed on as 0. A
    // new decoder is built for each call, so what carries over between calls is the state.
    static TdtHypothesis decode(const std::vector<Frame>& frames, TdtDecoderState& state, const DecodeArgs& args = {},
                                const ASRConfig& config = ASRConfig::defaultConfig(), bool topK = false) {
        const int count = static_cast<int>(frames.size());
        TdtDecoderV3 decoder(config);
        return decoder.decodeTdtGreedy(
            encoderOutput(frames, config.encoderHiddenSize),
            args.encoderSequenceLength < 0 ? count : args.encoderSequenceLength,
            args.validFrameCount < 0 ? count : args.validFrameCount, *decoder_, topK ? *topKJoint_ : *joint_, state,
            args.leadingContextFrames, args.isLastChunk, args.flushPendingTokens, args.windowFrameOffset,
            args.language, args.vocabulary, args.punctuationTokenIds, args.emitTokensAfterFrame,
            args.initialTimeIndex, args.stop);
    }

    static TdtHypothesis decodeFresh(const std::vector<Frame>& frames, const DecodeArgs& args = {},
                                     const ASRConfig& config = ASRConfig::defaultConfig(), bool topK = false) {
        // The state is discarded on return, so tests that look at it afterwards need decode().
        TdtDecoderState state(2);
        return decode(frames, state, args, config, topK);
    }

    // count must not be negative: the cast would turn -1 into a huge size and the vector would
    // throw.
    static std::vector<Frame> blanks(int count) { return std::vector<Frame>(static_cast<std::size_t>(count), blank()); }

    // Loaded once for the suite.
    static inline std::shared_ptr<platform::ml::Model> decoder_;
    static inline std::shared_ptr<platform::ml::Model> joint_;
    static inline std::shared_ptr<platform::ml::Model> topKJoint_;
};

}  // namespace ombrisonic::tdttest
