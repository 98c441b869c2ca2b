/*
 * Runs the speculative frame decoder directly on small fixture models, with hand-made frames in
 * place of encoder output. A batched joint looks at a window of frames at once; a window of blanks
 * is passed over whole, while a hit is drained token by token and the next window starts after its
 * frame. The fixture collects tokens with their frames, bias flips, window counts and the reused
 * window buffer, so each test sets up frames, calls run() and then reads what it left behind.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualSpeculativeDecoder.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"
#include "MultilingualEngineFixture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace ml = platform::ml;
using ArrayPtr = std::shared_ptr<ml::MultiArray>;
using Shape = std::vector<std::int64_t>;
using multilingualtest::engineParts;
using multilingualtest::engineSet;

// The fixture models read element 0 of a frame: the token, 1024 (blank) for
// silence, 500 for "running token + 1"; a frame equal to the running token is blank.
constexpr std::int64_t kSpeculativeBlank = 1024;

std::shared_ptr<ml::Model> speculativeModel(const std::filesystem::path& path) { return ml::Model::load(path, {}); }

struct SpeculativeFrames {
    ArrayPtr encoded;
    ArrayPtr projection;
};

// Writes each value twice, into the encoder layout [1, 64, T] and the projection layout [1, T,
// 640], because the batched joint and the step models read different arrays. The two must agree
// frame by frame, or a hit found in the window would not be confirmed by the drain.
SpeculativeFrames speculativeFrames(const std::vector<float>& values, ml::DataType projectionType = ml::DataType::float32) {
    const auto count = static_cast<std::int64_t>(values.size());
    SpeculativeFrames f{std::make_shared<ml::MultiArray>(Shape{1, 64, count}, ml::DataType::float32),
             std::make_shared<ml::MultiArray>(Shape{1, count, 640}, projectionType)};
    for (std::int64_t t = 0; t < count; ++t) {
        f.encoded->setValue({0, 0, t}, values[t]);
        f.projection->setValue({0, t, 0}, values[t]);
    }
    return f;
}

// Two state arrays of [2, 1, 640] and blank as the last token. Starting from blank lets a first
// frame of 0 come out as token 0 instead of passing for a repeat.
NemotronMultilingualDecoderState speculativeFreshState() {
    return {std::make_shared<ml::MultiArray>(Shape{2, 1, 640}, ml::DataType::float32),
            std::make_shared<ml::MultiArray>(Shape{2, 1, 640}, ml::DataType::float32), std::int32_t(kSpeculativeBlank)};
}

class SpeculativeDecode : public ::testing::Test {
protected:
    SpeculativeDecode() {
        steps_.decoder = speculativeModel(engineSet() / "decoder.onnx");
        steps_.joint = speculativeModel(engineSet() / "joint.onnx");
    }

    // Decodes from a fresh state each time and returns (token, frame) pairs gathered by the
    // callback. The models, counts and window buffer belong to the fixture, so a second call meets
    // the buffer the first one left.
    std::vector<std::pair<std::int64_t, std::int64_t>> run(const std::shared_ptr<ml::Model>& batched, std::int64_t width,
                                                           const SpeculativeFrames& input, NemotronVocabularyBias* bias = nullptr) {
        std::vector<std::pair<std::int64_t, std::int64_t>> emitted;
        const NemotronMultilingualFrameDecode frame{
            .models = steps_,
            .blankIdx = kSpeculativeBlank,
            .bias = bias,
            .onToken = [&](std::int64_t token, std::int64_t t) { emitted.emplace_back(token, t); },
            .onBiasFlip = [&](std::int64_t from, std::int64_t to, float, float) { flips_.emplace_back(from, to); },
        };
        const NemotronMultilingualSpeculativeDecode decode{
            .frame = frame,
            .batchedJoint = batched,
            .batchedOptions = options_,
            .batchWidth = width,
            .windowBuffer = window_,
            .counts = counts_,
        };
        auto state = speculativeFreshState();
        const auto tokens = nemotronMultilingualDecodeSpeculative(decode, *input.encoded, *input.projection, state);
        // The returned ids and the callback must report the same number of tokens, otherwise
        // timings built from the callback would drift from the text.
        EXPECT_EQ(tokens.size(), emitted.size());
        return emitted;
    }

    NemotronMultilingualStepModels steps_;
    std::optional<ml::PredictionOptions> options_;
    ArrayPtr window_;
    NemotronSpeculativeWindowCounts counts_;
    std::vector<std::pair<std::int64_t, std::int64_t>> flips_;
};

TEST_F(SpeculativeDecode, BlankWindowsAreSkippedWholeAndAHitRestartsAfterItsFrame) {
    std::vector<float> values(20, float(kSpeculativeBlank));
    values[10] = 9;
    const auto emitted = run(speculativeModel(engineParts() / "joint_noencproj_batched_k8.onnx"), 8, speculativeFrames(values));
    EXPECT_EQ(emitted, (std::vector<std::pair<std::int64_t, std::int64_t>>{{9, 10}}));
    // Windows at 0, 8 (hit at 10), 11 and 19.
    EXPECT_EQ(counts_.total, 4);
    // The window at 8 is the one hit. Those at 0, 11 and 19 are blank, the last of them holding a
    // single frame.
    EXPECT_EQ(counts_.allBlank, 3);
    EXPECT_EQ(counts_.hitNonBlank, 1);
    // The buffer keeps the full width even though the last window had one frame to fill it.
    EXPECT_EQ(window_->shape(), (Shape{1, 8, 640}));
}

// Frame 0 gives token 0. Frame 1 holds 500, which always asks for the running token plus one and
// so never turns blank by itself; the limit ends it after tokens 1 to 10. That makes 1 + 10 = 11
// tokens, the last being 10 on frame 1.
TEST_F(SpeculativeDecode, DrainsStopAtTenTokensAFrame) {
    const auto emitted = run(speculativeModel(engineSet() / "joint_noencproj_batched.onnx"), 4, speculativeFrames({0, 500, float(kSpeculativeBlank)}));
    ASSERT_EQ(emitted.size(), 11u);
    EXPECT_EQ(emitted.front(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(emitted.back(), (std::pair<std::int64_t, std::int64_t>{10, 1}));
}

TEST_F(SpeculativeDecode, HalfPrecisionLogitsAndProjectionGiveTheSameTokens) {
    const std::vector<float> values{float(kSpeculativeBlank), 9, 10, float(kSpeculativeBlank), 11, 500};
    const auto reference = run(speculativeModel(engineSet() / "joint_noencproj_batched.onnx"), 4, speculativeFrames(values));
    const auto half = run(speculativeModel(engineParts() / "joint_noencproj_batched_f16.onnx"), 4,
                          speculativeFrames(values, ml::DataType::float16));
    EXPECT_EQ(half, reference);
    // Tokens 9, 10 and 11 come once each, then the 500 frame counts on from 12 to 21 before the
    // limit stops it.
    EXPECT_EQ(reference.size(), 3u + 10u);
}

// The buffer must match the batch width of the joint in use. Keeping the one of width 4 for a
// model of width 8 would hand that model an input of the wrong shape.
TEST_F(SpeculativeDecode, AWidthChangeMakesANewWindowBuffer) {
    run(speculativeModel(engineSet() / "joint_noencproj_batched.onnx"), 4, speculativeFrames({9}));
    EXPECT_EQ(window_->shape(), (Shape{1, 4, 640}));
    run(speculativeModel(engineParts() / "joint_noencproj_batched_k8.onnx"), 8, speculativeFrames({9}));
    EXPECT_EQ(window_->shape(), (Shape{1, 8, 640}));
}

TEST_F(SpeculativeDecode, NoFramesNoCalls) {
    const auto batched = speculativeModel(engineSet() / "joint_noencproj_batched.onnx");
    const auto input = speculativeFrames({});
    EXPECT_TRUE(run(batched, 4, input).empty());
    EXPECT_EQ(counts_.total, 0);
    // The decoder has to return before touching the batched joint, since there is no frame to put
    // in a window.
    EXPECT_EQ(batched->runStatistics().calls, 0u);
}

// The window check has to apply the bias too. If it looked at the raw scores alone, this frame
// would be skipped as blank and the boosted word piece could never win.
TEST_F(SpeculativeDecode, ABiasCanTurnABlankFrameIntoTheHit) {
    std::map<std::int64_t, std::string> pieces{{11, "\u2581good"}, {12, "bye"}};
    auto bias = NemotronVocabularyBias::make({CustomVocabularyTerm("goodbye", 1.5f)}, pieces);
    ASSERT_NE(bias, nullptr);
    const auto emitted = run(speculativeModel(engineSet() / "joint_noencproj_batched.onnx"), 4, speculativeFrames({float(kSpeculativeBlank)}), bias.get());
    ASSERT_FALSE(emitted.empty());
    // A bonus of 1.5 lifts piece 11, the first piece of the term, above blank on frame 0. What
    // follows on the same frame is left open.
    EXPECT_EQ(emitted.front(), (std::pair<std::int64_t, std::int64_t>{11, 0}));
    ASSERT_FALSE(flips_.empty());
    EXPECT_EQ(flips_.front(), (std::pair<std::int64_t, std::int64_t>{kSpeculativeBlank, 11}));
}

// The projection has 320 features where the joint takes 640. The failure must surface as an
// ASRError that names the joint model, not as a raw error of the runtime.
TEST_F(SpeculativeDecode, AProjectionOfAnotherWidthIsRefused) {
    SpeculativeFrames input = speculativeFrames({9});
    input.projection = std::make_shared<ml::MultiArray>(Shape{1, 1, 320}, ml::DataType::float32);
    try {
        run(speculativeModel(engineSet() / "joint_noencproj_batched.onnx"), 4, input);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_NE(std::string(error.what()).find("joint_noencproj_batched"), std::string::npos) << error.what();
    }
}

TEST_F(SpeculativeDecode, AMissingDecoderOutputNamesTheSpeculativeDecoder) {
    // Replaced before run(), which copies the step models into the decode request.
    steps_.decoder = speculativeModel(tvtest::fixturePath("asr/nemotron/english-faults/decoder_no_decoder_out.onnx"));
    try {
        run(speculativeModel(engineSet() / "joint_noencproj_batched.onnx"), 4, speculativeFrames({9}));
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.detail().value_or(""), "Speculative decoder failed");
    }
}

}  // namespace
}  // namespace ombrisonic
