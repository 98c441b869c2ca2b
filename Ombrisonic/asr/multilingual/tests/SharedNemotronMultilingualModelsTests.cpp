/*
 * Checks loading a model variant folder into a set that several engines can share, and the file
 * rules around it. Loading picks one encoder, takes whichever step models are present, and reads
 * the configuration and tokenizer; isComplete() then tells whether the step models suffice for
 * decoding. From a loaded set each engine makes its own step buffers and output backings, while
 * the models stay shared. The remaining tests cover which language folder is used, which files a
 * download skips and when a tokenizer counts as corrupt.
 */
#include "ombrisonic/asr/multilingual/SharedNemotronMultilingualModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
namespace ml = platform::ml;

const fs::path& variantFixture() {
    static const fs::path path = tvtest::fixturePath("asr/nemotron/multilingual/latin/1120ms");
    return path;
}

// A writable copy of the fixture variant without the named files.
fs::path copiedVariant(const tvtest::ScratchDir& scratch, std::initializer_list<const char*> without = {}) {
    const fs::path folder = scratch / "variant";
    fs::copy(variantFixture(), folder, fs::copy_options::recursive);
    for (const char* name : without) fs::remove(folder / name);
    return folder;
}

TEST(SharedNemotronMultilingualModels, LoadsTheVariantFolder) {
    const auto models = SharedNemotronMultilingualModels::load(variantFixture(), std::nullopt, {});
    // encoder_v2 is the fixture's stateful one, so it won over encoder.onnx.
    EXPECT_TRUE(models.encoderIsStateful);
    EXPECT_FALSE(models.encoder.isSplit());
    EXPECT_TRUE(models.decoder && models.joint && models.decoderJoint && models.jointNoEncProjBatched);
    // Step models missing from the folder are left null, and that alone does not fail the load.
    EXPECT_FALSE(models.decoderJointArgmax);
    EXPECT_FALSE(models.decoderJointNoEncProj);
    EXPECT_TRUE(models.isComplete());
    EXPECT_EQ(models.config.chunkMelFrames, 16);
    EXPECT_EQ(models.config.blankIdx, 16);
    EXPECT_EQ(models.config.promptId("de"), 2);
    EXPECT_EQ(models.tokenizer->langTagTokenId("de"), 15);
    // The batched joint declares its own width, 4, which beats the requested 8. The decoder
    // declares none, so the fallback of 8 comes back.
    EXPECT_EQ(nemotronMultilingualBatchWidth(*models.jointNoEncProjBatched, 8), 4);
    EXPECT_EQ(nemotronMultilingualBatchWidth(*models.decoder, 8), 8);
}

// Without encoder_v2 the plain encoder.onnx is used. A split encoder folder, when given, wins over
// that plain file, which is still present in the second load.
TEST(SharedNemotronMultilingualModels, FallsBackToThePlainOrSplitEncoder) {
    tvtest::ScratchDir scratch;
    const fs::path folder = copiedVariant(scratch, {"encoder_v2.onnx"});
    const auto plain = SharedNemotronMultilingualModels::load(folder, std::nullopt, {});
    EXPECT_FALSE(plain.encoderIsStateful);
    EXPECT_FALSE(plain.encoder.isSplit());

    const auto split =
        SharedNemotronMultilingualModels::load(folder, tvtest::fixturePath("asr/nemotron/encoder-split"), {});
    EXPECT_TRUE(split.encoder.isSplit());
    EXPECT_FALSE(split.encoderIsStateful);
}

// With both files gone the decoder is still there, but it cannot score a frame without a joint.
// Putting joint.onnx back completes the split pair; the fused model stays absent.
TEST(SharedNemotronMultilingualModels, CompletenessNeedsAFusedOrBothSplitStepModels) {
    tvtest::ScratchDir scratch;
    const fs::path folder = copiedVariant(scratch, {"decoder_joint.onnx", "joint.onnx"});
    const auto decoderOnly = SharedNemotronMultilingualModels::load(folder, std::nullopt, {});
    EXPECT_FALSE(decoderOnly.isComplete());
    fs::copy_file(variantFixture() / "joint.onnx", folder / "joint.onnx");
    EXPECT_TRUE(SharedNemotronMultilingualModels::load(folder, std::nullopt, {}).isComplete());
}

// The key 4294967296 is 2 to the power of 32. Cut down to 32 bits it would become 0 and silently
// replace the piece "a", so the load has to throw instead.
TEST(SharedNemotronMultilingualModels, RefusesIdsBeyond32Bits) {
    tvtest::ScratchDir scratch;
    const fs::path folder = copiedVariant(scratch);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(folder / "tokenizer.json") << R"({"0": "a", "4294967296": "b", "16": "<blank>"})";
    EXPECT_THROW(SharedNemotronMultilingualModels::load(folder, std::nullopt, {}), ASRError);
}

// Case and region are ignored and three-letter codes are understood: "PT-br" and "deu" both lead
// to the Latin set. Japanese and an empty code use the general one.
TEST(NemotronMultilingualModelFiles, LanguageDirectory) {
    EXPECT_EQ(nemotronMultilingualLanguageDirectory("PT-br"), "latin");
    EXPECT_EQ(nemotronMultilingualLanguageDirectory("deu"), "latin");
    EXPECT_EQ(nemotronMultilingualLanguageDirectory("ja"), "multilingual");
    EXPECT_EQ(nemotronMultilingualLanguageDirectory(""), "multilingual");
}

// The encoder.onnx rule depends on the chunk size and on includeEncoder, while .mlpackage and
// .mlmodelc content is skipped. The rule matches the whole file name, so my-encoder.onnx is kept,
// and encoder_v2.onnx is kept even when includeEncoder is false.
TEST(NemotronMultilingualModelFiles, DownloadFilter) {
    struct Case {
        const char* path;
        int chunkMs;
        bool includeEncoder;
        bool skipped;
    };
    const Case cases[] = {
        {"latin/1120ms/decoder.mlpackage/model.bin", 3000, true, true},
        {"latin/1120ms/encoder.onnx", 1120, true, true},        // the v2 encoder replaces it
        {"latin/1120ms/encoder.mlmodelc/weights", 1120, true, true},
        {"latin/3000ms/encoder.onnx", 3000, true, false},       // no v2 for this size
        {"latin/3000ms/encoder.onnx", 3000, false, true},
        {"latin/1120ms/encoder_v2.onnx", 1120, false, false},
        {"latin/1120ms/my-encoder.onnx", 1120, false, false},
        {"latin/1120ms/decoder.onnx", 1120, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(nemotronMultilingualDownloadSkipsFile(c.path, c.chunkMs, c.includeEncoder), c.skipped);
    }
}

// A tokenizer is corrupt when "<blank>" also sits at an id other than the one in the metadata,
// here 16. The key "+3" parses as id 3, so it counts as such a duplicate. Content that cannot be
// judged, such as a list, mixed value types or broken JSON, is reported as not corrupt.
TEST(NemotronMultilingualModelFiles, CorruptBlankCheck) {
    tvtest::ScratchDir scratch;
    const fs::path metadata = variantFixture() / "metadata.json";
    EXPECT_FALSE(nemotronMultilingualTokenizerHasCorruptBlank(variantFixture() / "tokenizer.json", metadata));
    EXPECT_TRUE(nemotronMultilingualTokenizerHasCorruptBlank(variantFixture() / "tokenizer.json.corrupt", metadata));
    struct Case {
        const char* text;
        bool corrupt;
    };
    const Case cases[] = {
        {R"({"+3": "<blank>", "16": "<blank>"})", true},
        {R"({"x": "<blank>", "16": "<blank>"})", false},  // keys that are not ids are ignored
        {R"({"3": "<blank>", "4": 7})", false},           // not all strings
        {R"(["<blank>"])", false},
        {"not json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(scratch / "t.json") << c.text;
        EXPECT_EQ(nemotronMultilingualTokenizerHasCorruptBlank(scratch / "t.json", metadata), c.corrupt);
    }
    // Without metadata there is no blank id to compare with, so even the corrupt tokenizer gives
    // false.
    EXPECT_FALSE(nemotronMultilingualTokenizerHasCorruptBlank(variantFixture() / "tokenizer.json.corrupt",
                                                               scratch / "missing.json"));
}

// A carried state goes back in as the next step's input. With a fixed backing, the model would
// write its new state over the array it is still reading.
TEST(NemotronMultilingualModelFiles, OutputBackingsSkipCarriedStates) {
    const auto models = SharedNemotronMultilingualModels::load(variantFixture(), std::nullopt, {});
    const auto options = nemotronMultilingualOutputBackings(*models.decoderJoint);
    ASSERT_TRUE(options);
    // logits and length_seen get backings; the carried h_out and c_out do not.
    EXPECT_TRUE(options->outputBackings.contains("logits"));
    EXPECT_EQ(options->outputBackings.at("logits")->shape(), (std::vector<std::int64_t>{1, 1, 1, 1025}));
    EXPECT_FALSE(options->outputBackings.contains("h_out"));
    EXPECT_FALSE(options->outputBackings.contains("c_out"));

    // The plain encoder's outputs are all caches but "encoded" and "length_seen".
    const auto encoderModel = ml::Model::load(variantFixture() / "encoder.onnx", {});
    const auto encoderOptions = nemotronMultilingualOutputBackings(*encoderModel);
    ASSERT_TRUE(encoderOptions);
    EXPECT_EQ(encoderOptions->outputBackings.size(), 2u);
    EXPECT_TRUE(encoderOptions->outputBackings.contains("encoded"));
}

// Two engines made from one set share the model objects but must not share step buffers or logits
// backings, or one stream would overwrite the inputs and results of the other.
TEST(SharedNemotronMultilingualModels, StepModelsOfOneEngine) {
    const auto models = SharedNemotronMultilingualModels::load(variantFixture(), std::nullopt, {});
    const NemotronMultilingualStepModels first = models.makeStepModels();
    const NemotronMultilingualStepModels second = models.makeStepModels();
    EXPECT_EQ(first.decoderJoint, models.decoderJoint);
    ASSERT_TRUE(first.decoderJointOptions && second.decoderJointOptions);
    EXPECT_NE(first.decoderJointOptions->outputBackings.at("logits"), second.decoderJointOptions->outputBackings.at("logits"));
    // This set has no argmax model, so there is nothing to make options for.
    EXPECT_FALSE(first.decoderJointArgmaxOptions);
    EXPECT_EQ(first.encoderStepBuf->shape(), (std::vector<std::int64_t>{1, 64, 1}));
    EXPECT_EQ(first.encoderProjStepBuf->shape(), (std::vector<std::int64_t>{1, 1, 640}));
    EXPECT_EQ(first.tokenLenBuf->value(0), 1);
    EXPECT_NE(first.tokenInputBuf, second.tokenInputBuf);

    // Decoding through the backed options and buffers: frame value 3 is token 3.
    auto encoded = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 64, 2}, ml::DataType::float32);
    encoded->setValue({0, 0, 0}, 3);
    encoded->setValue({0, 0, 1}, 9);
    NemotronMultilingualDecoderState state{
        std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{2, 1, 640}, ml::DataType::float32),
        std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{2, 1, 640}, ml::DataType::float32), 1024};
    // The blank passed here is 1024, the last index of the 1025 logits. It is not config.blankIdx,
    // which is 16 for this folder. The projection below may be null because the fused model reads
    // the encoder frames directly.
    const NemotronMultilingualFrameDecode decode{first, 1024, nullptr, {}};
    EXPECT_EQ(nemotronMultilingualDecodeFrames(decode, *encoded, nullptr, state), (std::vector<std::int64_t>{3, 9}));
}

}  // namespace
}  // namespace ombrisonic
