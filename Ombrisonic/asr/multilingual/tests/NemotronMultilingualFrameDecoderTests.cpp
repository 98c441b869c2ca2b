/*
 * Drives the frame decoder with small step models whose output can be worked out by hand, and
 * checks that its step paths agree. runDecode builds the encoder output from one number per frame,
 * decodes it and returns the tokens, the frame of each and the final state. Which path runs
 * depends on the models that are set, on whether a projection is given and on bias, so the helpers
 * fill in only the models a test wants. The remaining tests cover the limit per frame, empty
 * input, errors and reused buffers.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualFrameDecoder.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/Environment.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace ombrisonic {
namespace {

namespace ml = platform::ml;
using ArrayPtr = std::shared_ptr<ml::MultiArray>;
using Shape = std::vector<std::int64_t>;

// The fixture step models read element 0 of the encoder frame: a value equal to
// the fed token is blank (1024), 500 means "fed token + 1", any other value is
// that token. Each emitted step adds 1 to h and 2 to c.
constexpr std::int64_t fixtureBlank = 1024;

// Loads each model once and shares it between tests. An entry left empty by a failed load is tried
// again on the next call.
std::shared_ptr<ml::Model> stepModel(const char* name) {
    static std::map<std::string, std::shared_ptr<ml::Model>> loaded;
    auto& model = loaded[name];
    if (!model) model = ml::Model::load(tvtest::fixturePath(std::string("asr/nemotron/") + name), {});
    return model;
}

// Sets the fused model alone, so the choice of path has no other candidate.
NemotronMultilingualStepModels fusedModels() {
    NemotronMultilingualStepModels models;
    models.decoderJoint = stepModel("multilingual/latin/1120ms/decoder_joint.onnx");
    return models;
}

NemotronMultilingualStepModels splitModels() {
    NemotronMultilingualStepModels models;
    models.decoder = stepModel("multilingual/latin/1120ms/decoder.onnx");
    models.joint = stepModel("multilingual/latin/1120ms/joint.onnx");
    return models;
}

// Lays the values out as [1, 64, T], time last; only channel 0 is written, since that is the one
// element the step models read.
ArrayPtr encodedFrames(const std::vector<float>& firstRow) {
    auto array = std::make_shared<ml::MultiArray>(Shape{1, 64, std::int64_t(firstRow.size())}, ml::DataType::float32);
    for (std::size_t t = 0; t < firstRow.size(); ++t) array->setValue({0, 0, std::int64_t(t)}, firstRow[t]);
    return array;
}

// New arrays on each call, so no test sees the state of another. The last token starts as blank.
NemotronMultilingualDecoderState freshState() {
    return {std::make_shared<ml::MultiArray>(Shape{2, 1, 640}, ml::DataType::float32),
            std::make_shared<ml::MultiArray>(Shape{2, 1, 640}, ml::DataType::float32), std::int32_t(fixtureBlank)};
}

struct DecodeResult {
    std::vector<std::int64_t> tokens;
    std::vector<std::pair<std::int64_t, std::int64_t>> emitted;  // (token, frame)
    NemotronMultilingualDecoderState state;
};

// [1, T, 640] with element [0, t, 0] = firstColumn[t].
ArrayPtr projectionFrames(const std::vector<float>& firstColumn, ml::DataType type) {
    auto array = std::make_shared<ml::MultiArray>(Shape{1, std::int64_t(firstColumn.size()), 640}, type);
    for (std::size_t t = 0; t < firstColumn.size(); ++t) array->setValue({0, std::int64_t(t), 0}, firstColumn[t]);
    return array;
}

// The state is taken by value and the decode updates this copy, which is then handed back in the
// result. Its h and c are shared pointers, so copying the state does not copy the arrays.
DecodeResult runDecode(const NemotronMultilingualStepModels& models, const std::vector<float>& frames,
                       NemotronMultilingualDecoderState state = freshState(), const ArrayPtr& projection = nullptr) {
    DecodeResult result;
    NemotronMultilingualFrameDecode decode{models, fixtureBlank, nullptr,
                                           [&](std::int64_t token, std::int64_t frame) {
                                               result.emitted.emplace_back(token, frame);
                                           }};
    result.tokens = nemotronMultilingualDecodeFrames(decode, *encodedFrames(frames), projection, state);
    result.state = state;
    return result;
}

// The frames 3, 3, 7 give 3 at frame 0; the next 3 equals the fed token and so is blank; 7 comes
// at frame 2. Each path must give these two tokens, the same frames and the same state.
TEST(NemotronMultilingualFrameDecoder, EveryStepPathGivesTheSameTokens) {
    NemotronMultilingualStepModels argmax;
    argmax.decoderJointArgmax = stepModel("multilingual/step-paths/decoder_joint_argmax.onnx");
    NemotronMultilingualStepModels noProjection = fusedModels();
    noProjection.decoderJointNoEncProj = stepModel("multilingual/step-paths/decoder_joint_noencproj.onnx");
    // The encoder frames say "blank" everywhere: only the projection can give the answer on B3.
    const std::vector<float> answer{3, 3, 7};
    struct Case {
        const char* name;
        NemotronMultilingualStepModels models;
        ArrayPtr projection;
    };
    const Case cases[] = {
        {"b1", fusedModels(), nullptr},
        {"split", splitModels(), nullptr},
        {"b2", argmax, nullptr},
        {"b3", noProjection, projectionFrames(answer, ml::DataType::float32)},
        {"b3 float16", noProjection, projectionFrames(answer, ml::DataType::float16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a projection the encoder frames hold only 1024, so a decode that read them instead
        // would give no tokens.
        const std::vector<float> frames = c.projection ? std::vector<float>{1024, 1024, 1024} : answer;
        const DecodeResult result = runDecode(c.models, frames, freshState(), c.projection);
        EXPECT_EQ(result.tokens, (std::vector<std::int64_t>{3, 7}));
        EXPECT_EQ(result.emitted, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 0}, {7, 2}}));
        EXPECT_EQ(result.state.lastToken, 7);
        // h grows by 1 and c by 2 for each emitted token, so blank steps must leave the state
        // alone: two tokens give 2 and 4.
        EXPECT_EQ(result.state.h->value(0), 2);  // two emitting steps
        EXPECT_EQ(result.state.c->value(0), 4);
    }
}

// The value 500 yields a new token at every step and never a blank, so only the limit ends a
// frame: ten tokens for each of two frames make twenty.
TEST(NemotronMultilingualFrameDecoder, TenSymbolsEndAFrame) {
    const DecodeResult result = runDecode(fusedModels(), {500, 500});
    ASSERT_EQ(result.tokens.size(), 20u);
    EXPECT_EQ(result.tokens[9], 10);
    EXPECT_EQ(result.emitted[9].second, 0);
    // The limit loses nothing: the tenth token, 10, is fed into the next frame, whose first token
    // is therefore 11.
    EXPECT_EQ(result.emitted[10], (std::pair<std::int64_t, std::int64_t>{11, 1}));  // fed the 10th token
}

TEST(NemotronMultilingualFrameDecoder, RefusesAProjectionNot640Wide) {
    NemotronMultilingualStepModels models = fusedModels();
    models.decoderJointNoEncProj = stepModel("multilingual/step-paths/decoder_joint_noencproj.onnx");
    auto narrow = std::make_shared<ml::MultiArray>(Shape{1, 1, 320}, ml::DataType::float32);
    // A projection of the wrong width is an error, even though the plain fused model is loaded and
    // could have decoded the frame.
    EXPECT_THROW(runDecode(models, {3}, freshState(), narrow), ASRError);
}

// With no frames no step runs: the last token stays 5 and h is still the same array, not just an
// equal one. The emit callback can be left empty because no token comes.
TEST(NemotronMultilingualFrameDecoder, EmptyChunkKeepsTheState) {
    NemotronMultilingualDecoderState state = freshState();
    state.lastToken = 5;
    const auto h = state.h;
    auto empty = std::make_shared<ml::MultiArray>(Shape{1, 64, 0}, ml::DataType::float32);
    NemotronMultilingualFrameDecode decode{fusedModels(), fixtureBlank, nullptr, {}};
    EXPECT_TRUE(nemotronMultilingualDecodeFrames(decode, *empty, nullptr, state).empty());
    EXPECT_EQ(state.lastToken, 5);
    EXPECT_EQ(state.h, h);
}

// The projection path goes first whenever its model and a projection are there, biased or not.
// Next comes argmax, then fused, then split; a bias puts argmax behind the other two, so it is
// used only when neither is loaded.
TEST(NemotronMultilingualFrameDecoder, PathOrder) {
    // Only the presence of a model matters for the choice, so one model can fill every slot.
    const auto some = stepModel("multilingual/latin/1120ms/decoder_joint.onnx");
    struct Case {
        const char* name;
        bool b3, b2, b1, split, projection, bias;
        NemotronMultilingualStepPath expected;
    };
    using P = NemotronMultilingualStepPath;
    const Case cases[] = {
        {"b3 with projection, even biased", true, true, true, true, true, true, P::b3},
        {"b3 without projection", true, true, true, true, false, false, P::b2},
        {"bias moves b2 to b1", false, true, true, false, false, true, P::b1},
        {"bias moves b2 to split", false, true, false, true, false, true, P::split},
        {"b2 as last resort", false, true, false, false, false, true, P::b2},
        {"split alone", false, false, false, true, false, false, P::split},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NemotronMultilingualStepModels models;
        if (c.b3) models.decoderJointNoEncProj = some;
        if (c.b2) models.decoderJointArgmax = some;
        if (c.b1) models.decoderJoint = some;
        if (c.split) models.decoder = models.joint = some;
        EXPECT_EQ(nemotronMultilingualStepPath(models, c.projection, c.bias), c.expected);
    }
    // A decoder without its joint does not count as the split path, so nothing is left to choose
    // and the call must throw.
    NemotronMultilingualStepModels halfSplit;
    halfSplit.decoder = some;
    try {
        nemotronMultilingualStepPath(halfSplit, false, false);
        ADD_FAILURE() << "no path expected";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.detail(), "No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint");
    }
}

TEST(NemotronMultilingualFrameDecoder, MissingStepOutputNamesThePath) {
    NemotronMultilingualStepModels models;
    // This model gives no h output, so the step cannot hand on its state; the error has to name
    // the path that failed.
    models.decoderJoint = stepModel("english-faults/decoder_joint_no_h_out.onnx");
    try {
        runDecode(models, {3});
        ADD_FAILURE() << "error expected";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.detail(), "Fused decoder_joint failed");
    }
}

// The buffers are shared pointers, so the test can look into them after a decode to see whether
// they were used.
TEST(NemotronMultilingualFrameDecoder, ReusedBuffersAndTheirSwitch) {
    NemotronMultilingualStepModels models = fusedModels();
    models.tokenInputBuf = std::make_shared<ml::MultiArray>(Shape{1, 1}, ml::DataType::int32);
    models.tokenLenBuf = std::make_shared<ml::MultiArray>(Shape{1}, ml::DataType::int32);
    models.tokenLenBuf->setValue(0, 1);
    // Narrower than the 64-value frame: never copied into.
    models.encoderStepBuf = std::make_shared<ml::MultiArray>(Shape{1, 8, 1}, ml::DataType::float32);

    EXPECT_EQ(runDecode(models, {3, 7}).tokens, (std::vector<std::int64_t>{3, 7}));
    // After 7 is emitted it is fed once more, and that step gives the blank that ends the frame.
    EXPECT_EQ(models.tokenInputBuf->value(0), 7);  // the last token fed
    EXPECT_EQ(models.encoderStepBuf->value(0), 0);

    // A mark that no decode here would write: if it is still there afterwards, the token buffer
    // was not used.
    models.tokenInputBuf->setValue(0, -1);
    // The variable turns token buffer reuse off even with the value "0". The tokens must come out
    // the same without it.
    ScopedEnvironment environment{{"OMBRISONIC_DISABLE_TOKEN_PREALLOC", "0"}};
    EXPECT_EQ(runDecode(models, {3, 7}).tokens, (std::vector<std::int64_t>{3, 7}));
    EXPECT_EQ(models.tokenInputBuf->value(0), -1);

    // Wide enough for a whole frame now, so it is filled although the variable is still set: the
    // switch covers the token buffer, not this one.
    models.encoderStepBuf = std::make_shared<ml::MultiArray>(Shape{1, 64, 1}, ml::DataType::float32);
    EXPECT_EQ(runDecode(models, {3, 9}).tokens, (std::vector<std::int64_t>{3, 9}));
    EXPECT_EQ(models.encoderStepBuf->value(0), 9);  // the last frame went through the buffer
}

}  // namespace
}  // namespace ombrisonic
