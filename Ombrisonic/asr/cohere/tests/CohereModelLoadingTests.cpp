/*
 * Loads fixture model sets from disk and checks which encoder, decoder and alignment head are
 * picked, and which warnings or errors appear when files are absent or do not fit the requested
 * model. loadFrom() reads a whole set from one directory, modelNotFoundMessage() turns an expected
 * failure into its text, and copySet() makes a scratch copy with one file left out. Where log
 * lines are checked, the LogCapture is created before the load so that it sees them.
 */
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereModelLoading.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "platform/ml/ModelError.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

using CohereAsrConfig::Model;
namespace fs = std::filesystem;

fs::path cohereSet(const std::string& name) { return tvtest::fixturePath("cohere/" + name); }

CohereLoadedModels loadFrom(const fs::path& dir, Model model, CohereLoadOptions options = {}) {
    return CohereModelLoading::loadModels(dir, dir, dir, model, options);
}

// A load that succeeds returns "no error", so the caller's comparison fails with readable text.
// Exceptions other than CohereAsrError are not caught here and fail the test.
std::string modelNotFoundMessage(const fs::path& dir, Model model, CohereLoadOptions options = {}) {
    try {
        loadFrom(dir, model, options);
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.code(), CohereAsrError::Code::modelNotFound);
        return error.message();
    }
    return "no error";
}

// The target must not yet hold these files, because fs::copy_file throws when the destination
// exists. It also copies regular files only, so a fixture set has to be flat.
void copySet(const std::string& name, const fs::path& to, const std::string& skip = "") {
    for (const auto& entry : fs::directory_iterator(cohereSet(name)))
        if (entry.path().filename() != skip) fs::copy_file(entry.path(), to / entry.path().filename());
}

std::vector<std::string> warnings(const dltest::LogCapture& logs) {
    std::vector<std::string> out;
    for (const auto& record : logs.records())
        if (record.level == AppLogger::Level::warning) out.push_back(record.message);
    return out;
}

TEST(CohereModelLoading, LoadsTheCurrentExportWithItsHead) {
    dltest::LogCapture logs;
    const auto loaded = loadFrom(cohereSet("2.0"), Model::transcribe2);
    // No variant is requested, so the loader prefers v4 when its file is there.
    EXPECT_EQ(loaded.decoderVariant, CohereDecoderVariant::v4);
    EXPECT_EQ(loaded.encoder->path().filename(), "cohere_encoder_v3.onnx");
    EXPECT_EQ(loaded.cacheLength, 108);
    EXPECT_EQ(loaded.cacheDataType, platform::ml::DataType::float16);
    EXPECT_EQ(loaded.numDecoderLayers, 8);
    EXPECT_EQ(loaded.numKVHeads, 4);
    EXPECT_EQ(loaded.headDim, 2);
    EXPECT_EQ(loaded.vocabulary.size(), 64u);
    ASSERT_TRUE(loaded.alignment);
    // The head scores 27 classes, so ids 0 to 26 are valid, and the blank at 0 lies inside that
    // range.
    EXPECT_EQ(loaded.alignment->vocabSize, 27);
    EXPECT_EQ(loaded.alignment->tokenizer->blankId(), 0);
    EXPECT_TRUE(warnings(logs).empty());
    EXPECT_TRUE(logs.contains("Decoder v4 (2.0): 8 layers, 4 KV heads x 2, 108-slot KV cache"));
    EXPECT_TRUE(logs.contains("Loading encoder from " + (cohereSet("2.0") / "cohere_encoder_v3.onnx").string() + " (cpu-ane)"));

    // The encoder and decoder units are set apart from each other, and switching word timestamps
    // off leaves the alignment empty.
    CohereLoadOptions units;
    units.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    units.decoderComputeUnits = platform::ml::ComputeUnits::all;
    units.wordTimestamps = false;
    const auto plain = loadFrom(cohereSet("2.0-nano"), Model::transcribe2Nano, units);
    EXPECT_FALSE(plain.alignment);
    EXPECT_EQ(plain.encoderComputeUnits, platform::ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(plain.decoderComputeUnits, platform::ml::ComputeUnits::all);
}

TEST(CohereModelLoading, LayoutMismatchNamesTheExport) {
    // Both layouts have 4 KV heads, so the layer count, 8 against 4, is what tells them apart. The
    // message names the export that was found as well as the one requested.
    EXPECT_EQ(modelNotFoundMessage(cohereSet("2.0"), Model::transcribe2Nano),
              "Decoder at " + (cohereSet("2.0") / "cohere_decoder_cache_external_v4.onnx").string() +
                  " has 8 layers and 4 KV heads: the Cohere Transcribe 2.0 export, not 2.0-nano (4 layers, 4 KV "
                  "heads). Pass `model:` for the checkpoint these files were exported from.");
}

TEST(CohereModelLoading, BaseDownloadFallsBackWithWarnings) {
    dltest::LogCapture logs;
    const auto loaded = loadFrom(cohereSet("base"), Model::transcribe2);
    EXPECT_EQ(loaded.decoderVariant, CohereDecoderVariant::v3);
    EXPECT_FALSE(loaded.alignment);
    const auto warned = warnings(logs);
    // The encoder warning comes first and the decoder warning second; the checks below depend on
    // that order.
    ASSERT_EQ(warned.size(), 2u);
    EXPECT_EQ(warned[0], "cohere_encoder.onnx squares with the fp16 `pow` op, which some Neural Engines get wrong "
                         "(#1242); re-download the 2.0 model files for cohere_encoder_v3.mlmodelc.");
    // rfind with position 0 tests for a prefix, so the name of the fallback decoder stays out of
    // the comparison.
    EXPECT_EQ(warned[1].rfind("cohere_decoder_cache_external_v4.mlmodelc missing; using", 0), 0u);
    // This line is logged below or outside the warning level, since the list above holds exactly
    // two entries.
    EXPECT_EQ(logs.countStartingWith("Word timestamps off:"), 1u);

    CohereLoadOptions explicitV4;
    // Falling back is reserved for automatic selection. With the same files, a variant the caller
    // names must exist or the load fails.
    explicitV4.decoderVariant = CohereDecoderVariant::v4;
    EXPECT_EQ(modelNotFoundMessage(cohereSet("base"), Model::transcribe2, explicitV4),
              "Decoder not found at " + (cohereSet("base") / "cohere_decoder_cache_external_v4.onnx").string() +
                  " (variant: v4).");
}

TEST(CohereModelLoading, MarchExportNeverLoadsAHead) {
    dltest::LogCapture logs;
    const auto loaded = loadFrom(cohereSet("03-2026"), Model::transcribeMarch2026);
    EXPECT_EQ(loaded.decoderVariant, CohereDecoderVariant::v3);
    EXPECT_FALSE(loaded.alignment);
    // For this model a missing head is the normal state, so it is not reported, and choosing v3
    // gives no warning either.
    EXPECT_EQ(logs.countStartingWith("Word timestamps off:"), 0u);
    EXPECT_TRUE(warnings(logs).empty());

    CohereLoadOptions v1;
    // The v1 files live in a set of their own, so the first directory differs from the other two
    // and loadFrom() cannot be used.
    v1.decoderVariant = CohereDecoderVariant::v1;
    const auto legacy =
        CohereModelLoading::loadModels(cohereSet("03-2026"), cohereSet("v1"), cohereSet("v1"), Model::transcribeMarch2026, v1);
    EXPECT_EQ(legacy.cacheLength, 108);
}

TEST(CohereModelLoading, MissingTokenizerTurnsTimestampsOff) {
    tvtest::ScratchDir dir;
    // The head itself is still in the copy; losing the tokenizer alone is enough to drop the
    // alignment, and the load succeeds without it.
    copySet("2.0", dir.path(), "alignment_tokenizer.json");
    dltest::LogCapture logs;
    EXPECT_FALSE(loadFrom(dir.path(), Model::transcribe2).alignment);
    EXPECT_TRUE(logs.contains("Word timestamps off: cohere_encoder_v3.mlmodelc, cohere_alignment_head.mlmodelc or "
                              "alignment_tokenizer.json missing next to the encoder / vocab."));
}

TEST(CohereModelLoading, BlankIdMustBeAHeadClass) {
    tvtest::ScratchDir dir;
    copySet("2.0", dir.path(), "alignment_tokenizer.json");
    std::string vocab;
    // Ids 0 to 26 are all taken by tokens, so the blank lands on 27, one past the head's last
    // class.
    for (int i = 0; i < 27; ++i) vocab += (i ? "," : "") + std::string("\"t") + std::to_string(i) + "\": " + std::to_string(i);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the loader reads it.
    std::ofstream(dir / "alignment_tokenizer.json") << "{\"model\": {\"vocab\": {" << vocab << "}}}";
    EXPECT_EQ(modelNotFoundMessage(dir.path(), Model::transcribe2),
              "Alignment tokenizer blank id 27 is outside the head's 27 classes.");
}

TEST(CohereModelLoading, NoEncoderReachesTheModelLoad) {
    tvtest::ScratchDir dir;
    copySet("2.0", dir.path(), "cohere_encoder_v3.onnx");
    // A missing encoder surfaces as the platform's ModelError, which modelNotFoundMessage() would
    // not catch.
    EXPECT_THROW(loadFrom(dir.path(), Model::transcribe2), platform::ml::ModelError);
}

TEST(CohereModelLoading, DescribesComputeUnits) {
    using platform::ml::ComputeUnits;
    EXPECT_EQ(CohereModelLoading::describe(ComputeUnits::cpuAndNeuralEngine), "cpu-ane");
    EXPECT_EQ(CohereModelLoading::describe(ComputeUnits::cpuOnly), "cpu-only");
    EXPECT_EQ(CohereModelLoading::describe(ComputeUnits::cpuAndGPU), "cpu-gpu");
    EXPECT_EQ(CohereModelLoading::describe(ComputeUnits::all), "all");
    EXPECT_EQ(CohereModelLoading::describe(static_cast<ComputeUnits>(9)), "unknown");
}

}  // namespace
}  // namespace ombrisonic
