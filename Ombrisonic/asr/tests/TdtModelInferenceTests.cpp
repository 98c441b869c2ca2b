/*
 * Tests the steps around a single joint call: copying the decoder projection into a reusable step
 * array, preallocating outputs, running the joint on one encoder frame and reading back the
 * decision. JointRun holds the arrays that these steps share, because the inputs and output
 * backings must be the same objects the joint is bound to. Its run method takes either the
 * per-call or the prepared route, and tests loop over both to require equal results and equal
 * failure messages. Malformed networks and arrays must raise a processing error with an exact
 * message.
 */
#include "ombrisonic/asr/TdtModelInference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TdtTestSupport.h"
#include "ombrisonic/asr/ReusableJointInputProvider.h"
#include "ombrisonic/foundation/ANEMemoryUtils.h"
#include "platform/ml/FeatureProvider.h"

namespace ombrisonic {
namespace tdt_model_inference_tests {

using platform::ml::DataType;
using platform::ml::MultiArray;
using tdttest::processingFailure;

// Several tests depend on elements they do not set reading as 0 in a new array.
std::shared_ptr<MultiArray> array(std::vector<std::int64_t> shape, DataType type = DataType::float32) {
    return std::make_shared<MultiArray>(std::move(shape), type);
}

// Both [1, 640, 1] and [1, 1, 640] must end up in the same [1, 640, 1] destination, with each
// value at the same hidden index.
TEST(TdtModelInference, PreparesTheDecoderStepFromEitherProjectionLayout) {
    for (const auto& shape : {std::vector<std::int64_t>{1, 640, 1}, std::vector<std::int64_t>{1, 1, 640}}) {
        auto projection = array(shape);
        for (std::int64_t i = 0; i < 640; ++i) projection->setValue(i, static_cast<double>(i) * 0.5);
        // The aligned destination pads its hidden axis (stride 16), so the copy is strided.
        auto destination = ANEMemoryUtils::createAlignedArray({1, 640, 1}, DataType::float32, true);
        // Without padding, a plain contiguous copy would pass as well and the test would not
        // exercise the stride.
        ASSERT_NE(destination->strides()[1], 1);
        const auto result = TdtModelInference::prepareDecoderStep(*projection, destination);
        // The given destination is filled and returned itself, so a caller can reuse one array for
        // every step.
        EXPECT_EQ(result, destination);
        for (std::int64_t i = 0; i < 640; ++i) ASSERT_EQ(result->value(i), static_cast<double>(i) * 0.5) << i;
    }
}

TEST(TdtModelInference, CreatesAnAlignedDecoderStepWhenNoneIsGiven) {
    auto projection = array({1, 640, 1});
    projection->setValue(639, 7);
    const auto result = TdtModelInference::prepareDecoderStep(*projection, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->shape(), (std::vector<std::int64_t>{1, 640, 1}));
    // The array is created on a 64-byte boundary even though the projection itself need not be
    // aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(result->dataPointer()) % 64, 0u);
    EXPECT_EQ(result->value(639), 7);
    EXPECT_EQ(result->value(0), 0);
}

// Shape, batch, type, hidden size and time axis are each reported by their own message. A
// destination of the wrong type shares the shape message, so the last case reports a mismatch
// although 1x640x1 is the right shape.
TEST(TdtModelInference, RejectsMalformedProjectionsAndDestinations) {
    const struct {
        std::shared_ptr<MultiArray> projection;
        std::shared_ptr<MultiArray> destination;
        std::string message;
    } cases[] = {
        {array({640, 1}), nullptr, "Invalid decoder projection rank: [640, 1]"},
        {array({2, 640, 1}), nullptr, "Unsupported decoder batch dimension: 2"},
        {array({1, 640, 1}, DataType::float16), nullptr, "Unsupported decoder projection type: float16"},
        {array({1, 639, 1}), nullptr, "Decoder projection hidden size mismatch: [1, 639, 1]"},
        // Dimension 2 is taken as the hidden axis, so dimension 1 must be the single time step.
        {array({1, 640, 640}), nullptr, "Decoder projection time axis must be 1: [1, 640, 640]"},
        {array({1, 640, 2}), nullptr, "Decoder projection time axis must be 1: [1, 640, 2]"},
        {array({1, 640, 1}), array({1, 640, 2}), "Prepared decoder step shape mismatch: 1x640x2"},
        {array({1, 640, 1}), array({1, 640, 1}, DataType::int32), "Prepared decoder step shape mismatch: 1x640x1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(processingFailure([&] { TdtModelInference::prepareDecoderStep(*c.projection, c.destination); }),
                  c.message);
    }
}

// An absent feature gives an empty optional, but one that is present with the wrong type throws.
// The message gives the found type as a number, not by name.
TEST(TdtModelInference, ReadsOptionalTypedArrays) {
    auto ints = array({1, 1, 3}, DataType::int32);
    auto floats = array({1, 1, 2});
    for (std::int64_t i = 0; i < 3; ++i) ints->setValue(i, static_cast<double>(i - 1));
    floats->setValue(1, 2.5);
    const platform::ml::DictionaryFeatureProvider provider({{"ids", ints}, {"logits", floats}});

    EXPECT_EQ(TdtModelInference::optionalInt32Array(provider, "ids"), (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(TdtModelInference::optionalFloat32Array(provider, "logits"), (std::vector<float>{0, 2.5f}));
    EXPECT_EQ(TdtModelInference::optionalInt32Array(provider, "absent"), std::nullopt);
    EXPECT_EQ(TdtModelInference::optionalFloat32Array(provider, "absent"), std::nullopt);
    EXPECT_EQ(processingFailure([&] { TdtModelInference::optionalInt32Array(provider, "logits"); }),
              "Expected Int32 for logits, got 65568");
    EXPECT_EQ(processingFailure([&] { TdtModelInference::optionalFloat32Array(provider, "ids"); }),
              "Expected Float32 for ids, got 131104");
}

// Top-K output is usable just as a pair, so a joint that declares ids without logits gets no
// backings at all, the same as one that declares neither.
TEST(TdtModelInference, TopKBackingsOnlyWhenTheJointDeclaresBothOutputs) {
    const struct {
        std::string model;
        bool expectBackings;
    } cases[] = {
        {"joint_h1024_b8192.onnx", false},
        {"joint_h1024_b8192_ids_only.onnx", false},
        {"joint_h1024_b8192_topk.onnx", true},
    };
    for (const auto& c : cases) {
        const auto backings = TdtModelInference::makeTopKOutputBackings(*tdttest::loadNet(c.model));
        if (!c.expectBackings) {
            EXPECT_TRUE(backings.empty()) << c.model;
            // The lookups below would throw on an empty map.
            continue;
        }
        ASSERT_EQ(backings.size(), 2u);
        EXPECT_EQ(backings.at("top_k_ids")->dataType(), DataType::int32);
        EXPECT_EQ(backings.at("top_k_ids")->shape(), (std::vector<std::int64_t>{1, 1, 3}));
        EXPECT_EQ(backings.at("top_k_logits")->dataType(), DataType::float32);
    }
}

// The provider hands out the very arrays it was given. That lets a caller overwrite the encoder
// step in place for the next frame without building a new input.
TEST(ReusableJointInputProvider, ServesTheTwoStepArrays) {
    auto encoderStep = array({1, 1024, 1});
    auto decoderStep = array({1, 640, 1});
    const ReusableJointInputProvider provider(encoderStep, decoderStep);
    EXPECT_EQ(provider.featureNames(), (std::set<std::string>{"decoder_step", "encoder_step"}));
    EXPECT_EQ(provider.multiArrayValue("encoder_step"), encoderStep);
    EXPECT_EQ(provider.multiArrayValue("decoder_step"), decoderStep);
    EXPECT_FALSE(provider.featureValue("token_id").has_value());
}

// One joint evaluation on a fixture joint network.
struct JointRun {
    std::shared_ptr<platform::ml::Model> joint;
    // Aligned arrays can pad the hidden axis, which is why run passes the stride along with the
    // raw data pointer.
    std::shared_ptr<MultiArray> encoderStep =
        ANEMemoryUtils::createAlignedArray({1, 1024, 1}, DataType::float32, true);
    std::shared_ptr<MultiArray> decoderStep =
        ANEMemoryUtils::createAlignedArray({1, 640, 1}, DataType::float32, true);
    // The decision outputs are one-element arrays that the joint writes into, so each run
    // overwrites the previous values.
    std::shared_ptr<MultiArray> tokenId = array({1, 1, 1}, DataType::int32);
    std::shared_ptr<MultiArray> tokenProb = array({1, 1, 1});
    std::shared_ptr<MultiArray> duration = array({1, 1, 1}, DataType::int32);
    // The per-call route stores its output backings here; the prepared route leaves it untouched.
    platform::ml::PredictionOptions options;

    // Through a joint bound once (prepareJoint) rather than a prediction per call.
    bool prepared = false;

    explicit JointRun(const std::string& model, bool preparedJoint = false)
        : joint(tdttest::loadNet(model)), prepared(preparedJoint) {}

    // Evaluates one frame of the scripted list. The backings for top-K are made from the joint on
    // every call, so they are empty for a network that lacks the pair.
    JointDecision run(const std::vector<tdttest::Frame>& frames, std::int64_t frameIndex, bool readTopK) {
        const EncoderFrameView view(tdttest::encoderOutput(frames), static_cast<std::int64_t>(frames.size()), 1024);
        const ReusableJointInputProvider input(encoderStep, decoderStep);
        if (prepared) {
            // The inputs are bound before a frame has been copied, so runJoint has to write the
            // frame into this same encoder step array for the joint to see it.
            PreparedJoint bound = TdtModelInference::prepareJoint(*joint, input, tokenId, tokenProb, duration,
                                                                  TdtModelInference::makeTopKOutputBackings(*joint));
            // Bound once, run twice: the second run must see the same frame again.
            TdtModelInference::runJoint(view, frameIndex, bound, encoderStep->data<float>(),
                                        encoderStep->strides()[1], readTopK);
            return TdtModelInference::runJoint(view, frameIndex, bound, encoderStep->data<float>(),
                                               encoderStep->strides()[1], readTopK);
        }
        return TdtModelInference::runJoint(view, frameIndex, decoderStep, *joint, encoderStep,
                                           encoderStep->data<float>(), encoderStep->strides()[1], input, tokenId,
                                           tokenProb, duration, TdtModelInference::makeTopKOutputBackings(*joint),
                                           readTopK, options);
    }
};

TEST(TdtModelInference, RunJointReadsTheFrameDecision) {
    for (const bool prepared : {false, true}) {
        JointRun run("joint_h1024_b8192_topk.onnx", prepared);
        // The frame is placed at index 1 behind a blank, so reading index 0 by mistake would
        // return the blank.
        tdttest::Frame frame = tdttest::tok(41, 3, 0.75f);
        frame.alternatives = {7, tdttest::kBlank};
        frame.logits = {2.0f, 1.0f, -1.0f};
        const auto decision = run.run({tdttest::blank(), frame}, 1, true);
        EXPECT_EQ(decision.token, 41);
        EXPECT_EQ(decision.durationBin, 3);
        EXPECT_EQ(decision.probability, 0.75f);
        // The chosen token comes first, followed by the two alternatives, with the blank as id
        // 8192; the logits keep the same order.
        EXPECT_EQ(decision.topKIds, (std::vector<int>{41, 7, 8192}));
        EXPECT_EQ(decision.topKLogits, (std::vector<float>{2.0f, 1.0f, -1.0f}));
        // The backings are what the joint wrote into.
        if (!prepared) {
            EXPECT_EQ(run.options.outputBackings.at("token_id"), run.tokenId);
        }
        // Has to be checked before the next run, which writes the blank's id into the same array.
        EXPECT_EQ(run.tokenId->value(0), 41);

        const auto blankDecision = run.run({tdttest::blank(2)}, 0, false);
        EXPECT_EQ(blankDecision.token, 8192);
        EXPECT_EQ(blankDecision.durationBin, 2);
        // This joint does produce top-K outputs; they are left out because the caller did not ask
        // for them.
        EXPECT_FALSE(blankDecision.topKIds.has_value());
        EXPECT_FALSE(blankDecision.topKLogits.has_value());
    }
}

// Both routes must fail with the same text. Binding takes place inside run as well, so the check
// accepts a failure from either prepareJoint or runJoint.
TEST(TdtModelInference, RunJointRejectsMalformedJointOutputs) {
    const struct {
        std::string model;
        bool readTopK;
        std::string message;
    } cases[] = {
        {"joint_h1024_b8192_no_duration.onnx", false, "Joint decision output missing duration"},
        {"joint_h1024_b8192_ids_only.onnx", true,
         "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)"},
        {"joint_h1024_b8192_short_logits.onnx", true, "Joint decision top-K length mismatch: 3 vs 2"},
        {"joint_h1024_b8192_float_ids.onnx", true, "Expected Int32 for top_k_ids, got 65568"},
        // Unread top-K outputs are not checked.
        {"joint_h1024_b8192_ids_only.onnx", false, ""},
        {"joint_h1024_b8192_short_logits.onnx", false, ""},
    };
    for (const auto& c : cases) {
        for (const bool prepared : {false, true}) {
            JointRun run(c.model, prepared);
            EXPECT_EQ(processingFailure([&] { run.run({tdttest::tok(3, 1)}, 0, c.readTopK); }), c.message) << c.model;
        }
    }
}

TEST(TdtModelInference, RunJointRejectsOutputsWithMoreThanOneElement) {
    for (const bool prepared : {false, true}) {
        JointRun run("joint_h1024_b8192_wide_token.onnx", prepared);
        // Replaced before run, which binds whatever array tokenId holds at that time. The two
        // elements match no single decision, so the result is rejected and not cut down to its
        // first value.
        run.tokenId = array({1, 1, 2}, DataType::int32);
        EXPECT_EQ(processingFailure([&] { run.run({tdttest::tok(3, 1)}, 0, false); }),
                  "Joint decision returned unexpected tensor shapes");
    }
}

}  // namespace tdt_model_inference_tests
}  // namespace ombrisonic
