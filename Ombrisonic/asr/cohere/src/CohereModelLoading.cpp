/*
 * Picks the encoder, decoder and alignment files to use, loads them and checks that they fit
 * together before handing them out as one bundle. loadModels() probes the disk first, so the
 * choice of files is settled before the first model is loaded. It then reads the decoder's own
 * description for cache length, cache type and layout, and compares the layout with the requested
 * model. The word timestamp head and its tokenizer come last and are optional: absent files turn
 * the feature off, while files that do not match raise modelNotFound.
 */
#include "ombrisonic/asr/cohere/CohereModelLoading.h"

#include "CohereFiles.h"
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereDecoderContract.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <fmt/format.h>

namespace ombrisonic::CohereModelLoading {
namespace {

// Present and complete: the file exists, is not empty and no download of it is under way.
bool cohereModelPresent(const std::filesystem::path& path) {
    std::error_code ec;
    // On failure file_size() returns the largest value rather than zero, so ec has to be tested as
    // well to reject the file.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0 || ec) return false;
    auto partial = path;
    // Appends to the file name instead of adding a path component: model.onnx is checked against
    // model.onnx.partial in the same directory.
    partial += ".partial";
    return !std::filesystem::exists(partial, ec);
}

// Tests existence alone, so unlike cohereModelPresent() it accepts an empty file. A lookup error
// counts as absent because the error_code overload returns false.
bool cohereFilePresent(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::shared_ptr<platform::ml::Model> cohereLoad(const std::filesystem::path& path, platform::ml::ComputeUnits units) {
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = units;
    return platform::ml::Model::load(path, configuration);
}

}  // namespace

std::string_view compiledFileName(CohereDecoderVariant variant) {
    switch (variant) {
    case CohereDecoderVariant::v4: return "cohere_decoder_cache_external_v4.onnx";
    case CohereDecoderVariant::v3: return "cohere_decoder_cache_external_v3.onnx";
    case CohereDecoderVariant::v2: return "cohere_decoder_cache_external_v2.onnx";
    case CohereDecoderVariant::v1: return "cohere_decoder_cache_external.onnx";
    }
    // Reached just for a value outside the enumerators; the switch has no default, which lets
    // compilers warn when a new variant is not handled.
    return "";
}

// The pipeline passes this on in the decoder shape, so a new variant counts as using the static
// mask unless it is excluded here.
bool usesStaticSelfMask(CohereDecoderVariant variant) { return variant != CohereDecoderVariant::v1; }

std::string_view describe(platform::ml::ComputeUnits units) {
    using platform::ml::ComputeUnits;
    switch (units) {
    case ComputeUnits::cpuOnly: return "cpu-only";
    case ComputeUnits::cpuAndGPU: return "cpu-gpu";
    case ComputeUnits::all: return "all";
    case ComputeUnits::cpuAndNeuralEngine: return "cpu-ane";
    }
    return "unknown";
}

// Throws modelNotFound when the decoder file is absent, its layout belongs to another model, or
// the alignment parts do not match each other. The vocabulary and the alignment tokenizer are both
// read from vocabDir, the head from encoderDir.
CohereLoadedModels loadModels(const std::filesystem::path& encoderDir, const std::filesystem::path& decoderDir,
                              const std::filesystem::path& vocabDir, CohereAsrConfig::Model model,
                              const CohereLoadOptions& options) {
    using CohereAsrConfig::Model;
    const AppLogger logger("CoherePipeline");
    // The specific option wins over the shared one, and the shared one over the default. With
    // computeUnits set to cpuOnly and decoderComputeUnits to all, the encoder runs on cpuOnly and
    // the decoder on all.
    const auto encoderUnits = options.encoderComputeUnits.value_or(options.computeUnits.value_or(defaultEncoderComputeUnits));
    const auto decoderUnits = options.decoderComputeUnits.value_or(options.computeUnits.value_or(defaultDecoderComputeUnits));

    const auto v1Encoder = encoderDir / "cohere_encoder.onnx";
    const auto v2Encoder = encoderDir / "cohere_encoder_v2.onnx";
    const auto v3Encoder = encoderDir / "cohere_encoder_v3.onnx";
    const auto headPath = encoderDir / "cohere_alignment_head.onnx";
    const auto tokenizerPath = vocabDir / "alignment_tokenizer.json";
    const bool isMarch = model == Model::transcribeMarch2026;
    const bool hasV3 = cohereModelPresent(v3Encoder), hasV2 = cohereModelPresent(v2Encoder),
               hasV1 = cohereModelPresent(v1Encoder);

    bool wordTimestamps = false;
    if (options.wordTimestamps && !isMarch) {
        // A v1 encoder does not qualify, even with the head and tokenizer in place. Missing files
        // here are logged and not thrown, so plain transcription still works.
        wordTimestamps = (hasV3 || hasV2) && cohereModelPresent(headPath) && cohereFilePresent(tokenizerPath);
        if (!wordTimestamps)
            logger.info("Word timestamps off: cohere_encoder_v3.mlmodelc, cohere_alignment_head.mlmodelc or "
                        "alignment_tokenizer.json missing next to the encoder / vocab.");
    }

    // Newest present file first. With none present the path is the v1 name, and it is the load
    // call below that meets the missing file.
    const auto encoderPath = hasV3 ? v3Encoder : hasV2 ? v2Encoder : v1Encoder;
    if (!isMarch && (hasV1 || hasV2) && !hasV3)
        logger.warning(encoderPath.filename().string() +
                       " squares with the fp16 `pow` op, which some Neural Engines get wrong (#1242); re-download the "
                       "2.0 model files for cohere_encoder_v3.mlmodelc.");

    auto variant = options.decoderVariant.value_or(CohereAsrConfig::defaultDecoderVariant(model));
    // The fallback applies when the caller left the variant open. An explicit request for v4 is
    // kept, and ends in the modelNotFound below if that file is absent.
    if (!options.decoderVariant && variant == CohereDecoderVariant::v4 &&
        !cohereModelPresent(decoderDir / compiledFileName(CohereDecoderVariant::v4)) &&
        cohereModelPresent(decoderDir / compiledFileName(CohereDecoderVariant::v3))) {
        logger.warning("cohere_decoder_cache_external_v4.mlmodelc missing; using "
                       "cohere_decoder_cache_external_v3.mlmodelc, whose fp16 `pow` squares decode garbage on some "
                       "Neural Engines (#1242). Re-download the 2.0 model files.");
        variant = CohereDecoderVariant::v3;
    }
    const auto decoderPath = decoderDir / compiledFileName(variant);
    if (!cohereModelPresent(decoderPath))
        throw CohereAsrError::modelNotFound(
            fmt::format("Decoder not found at {} (variant: {}).", decoderPath.string(), toString(variant)));

    logger.info(fmt::format("Loading encoder from {} ({})", encoderPath.string(), describe(encoderUnits)));
    auto encoder = cohereLoad(encoderPath, encoderUnits);
    logger.info(fmt::format("Loading decoder from {} ({})", decoderPath.string(), describe(decoderUnits)));
    auto decoder = cohereLoad(decoderPath, decoderUnits);

    const auto& description = decoder->modelDescription();
    const int64_t cacheLength = CohereDecoderContract::inspectCacheLength(description, variant, decoderPath.string());
    // float16 is assumed unless the decoder declares a k_cache_0 input, whose type then wins.
    auto cacheDataType = platform::ml::DataType::float16;
    if (const auto found = description.inputDescriptionsByName.find("k_cache_0");
        found != description.inputDescriptionsByName.end())
        cacheDataType = found->second.dataType;
    const auto layout = CohereDecoderContract::inspectDecoderLayout(description, decoderPath.string());
    const auto expected = CohereAsrConfig::decoderLayout(model);
    // Catches decoder files from one model used with the settings of another, before prompt and
    // defaults chosen for the wrong model reach the decoder.
    if (layout.numDecoderLayers != expected.layers || layout.numKVHeads != expected.kvHeads) {
        // Looked up just for the message, so the error can name the model these files do belong
        // to.
        const auto actual = CohereAsrConfig::matching(layout.numDecoderLayers, layout.numKVHeads);
        const std::string origin =
            actual ? fmt::format("the Cohere Transcribe {} export", CohereAsrConfig::rawValue(*actual)) : "no known export";
        throw CohereAsrError::modelNotFound(fmt::format(
            "Decoder at {} has {} layers and {} KV heads: {}, not {} ({} layers, {} KV heads). Pass `model:` for the "
            "checkpoint these files were exported from.",
            decoderPath.string(), layout.numDecoderLayers, layout.numKVHeads, origin, CohereAsrConfig::rawValue(model),
            expected.layers, expected.kvHeads));
    }
    logger.info(fmt::format("Decoder {} ({}): {} layers, {} KV heads x {}, {}-slot KV cache", toString(variant),
                            CohereAsrConfig::rawValue(model), layout.numDecoderLayers, layout.numKVHeads,
                            layout.headDim, cacheLength));

    CohereLoadedModels loaded;
    loaded.encoder = std::move(encoder);
    loaded.decoder = std::move(decoder);
    loaded.vocabulary = CohereVocabulary::loadVocabulary(vocabDir);
    loaded.decoderVariant = variant;
    loaded.cacheLength = cacheLength;
    loaded.cacheDataType = cacheDataType;
    loaded.encoderComputeUnits = encoderUnits;
    loaded.decoderComputeUnits = decoderUnits;
    loaded.model = model;
    loaded.numDecoderLayers = layout.numDecoderLayers;
    loaded.numKVHeads = layout.numKVHeads;
    loaded.headDim = layout.headDim;
    // Leaves alignment unset, which is what the pipeline tests to skip the word timestamp step.
    if (!wordTimestamps) return loaded;

    const auto& encoderOutputs = loaded.encoder->modelDescription().outputDescriptionsByName;
    // The file name does not prove the encoder exports these states, so its declared outputs are
    // checked before the head is loaded.
    if (!encoderOutputs.contains("word_timestamp_states") || !encoderOutputs.contains("word_boundary_states"))
        throw CohereAsrError::modelNotFound("Encoder at " + encoderPath.string() +
                                            " lacks the word_timestamp_states / word_boundary_states outputs the word "
                                            "timestamp heads read; re-download the 2.0 model files.");
    logger.info(fmt::format("Loading word timestamp heads from {} ({})", headPath.string(),
                            describe(options.alignmentComputeUnits)));
    auto head = cohereLoad(headPath, options.alignmentComputeUnits);
    const auto& headOutputs = head->modelDescription().outputDescriptionsByName;
    const auto logits = headOutputs.find("word_timestamp_logits");
    // The last dimension is the class count, so a shape of [1, 400, 5000] gives 5000. Rank is
    // tested first because shape[2] is read right after.
    if (logits == headOutputs.end() || logits->second.shape.size() != 3 || logits->second.shape[2] < 1)
        throw CohereAsrError::modelNotFound("Alignment head at " + headPath.string() +
                                            " declares no [1, frames, classes] word_timestamp_logits output.");
    const int64_t classes = logits->second.shape[2];
    // Tested again because the first probe ran before the models were loaded, and the file may
    // have gone since.
    if (!cohereFilePresent(tokenizerPath))
        throw CohereAsrError::modelNotFound("Alignment tokenizer not found at " + tokenizerPath.string());
    auto tokenizer = std::make_shared<const CohereAlignmentTokenizer>(CohereAlignmentTokenizer::loadData(
        detail::cohereReadFile(tokenizerPath), CohereAlignmentTokenizer::defaultWordStartToken));
    // The blank id is used as a class index, so with 5000 classes the highest id accepted is 4999.
    if (tokenizer->blankId() >= classes)
        throw CohereAsrError::modelNotFound(fmt::format("Alignment tokenizer blank id {} is outside the head's {} classes.",
                                                        tokenizer->blankId(), classes));
    // The class count goes along with the head, so the pipeline can check the logits of each
    // window against it.
    loaded.alignment = CohereAlignmentModels{std::move(head), std::move(tokenizer), classes,
                                             options.alignmentComputeUnits};
    return loaded;
}

}  // namespace ombrisonic::CohereModelLoading
