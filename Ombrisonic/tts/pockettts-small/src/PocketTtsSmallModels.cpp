/*
 * Loads the set of models that one decoder precision needs and builds the engine's error values.
 * The pack folder is checked for its files first, then the pocket_state functions are loaded as
 * separate models, with a standalone decoder added only for fp32. The precision is stored with the
 * set, and stateSource names the per-frame model that goes with it. The error factories pair a
 * case code with a finished message text.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallEngine.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

namespace ombrisonic {

// Fills only the members the chosen precision uses: prefill and generateDecode for fp16Fused;
// prefill, generate and mimiDecoder for fp32. The others keep their default, so callers must look
// at mimiPrecision before using one.
PocketTtsSmallModels PocketTtsSmallModels::load(const std::filesystem::path& packDirectory,
                                                platform::ml::ComputeUnits units,
                                                PocketTtsSmallMimiPrecision precision) {
    // A multi-function model is present through its function files.
    if (!std::filesystem::exists(packDirectory / "pocket_state.prefill.onnx")) {
        throw PocketTTSError::modelNotFound("pocket_state.mlmodelc missing in " + packDirectory.string());
    }
    // Only fp32 needs the separate decoder file; a pack without it still loads as fp16Fused.
    if (precision == PocketTtsSmallMimiPrecision::fp32 && !std::filesystem::exists(packDirectory / "mimi_decoder.onnx")) {
        throw PocketTTSError::modelNotFound("mimi_decoder.mlmodelc missing in " + packDirectory.string() +
                                            " (needed for mimiPrecision .fp32; re-download the pack or use "
                                            ".fp16Fused)");
    }
    // Loads one function of the shared pocket_state model; the function name in the configuration
    // selects which one.
    const auto function = [&](const char* name) {
        platform::ml::ModelConfiguration configuration;
        configuration.computeUnits = units;
        configuration.functionName = name;
        return platform::ml::Model::load(packDirectory / "pocket_state.mlmodelc", configuration);
    };
    PocketTtsSmallModels models;
    models.mimiPrecision = precision;
    models.prefill = function("prefill");
    if (precision == PocketTtsSmallMimiPrecision::fp16Fused) {
        models.generateDecode = function("generate_decode");
        models.stateSource = models.generateDecode;
        return models;
    }
    models.generate = function("generate");
    platform::ml::ModelConfiguration decoder;
    // The decoder runs on the CPU whatever units the caller asked for; units applies just to the
    // pocket_state functions.
    decoder.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    models.mimiDecoder = platform::ml::Model::load(packDirectory / "mimi_decoder.mlmodelc", decoder);
    models.stateSource = models.generate;
    return models;
}

// The prefix is added here, so the factories below pass only the rest of the sentence.
PocketTtsSmallEngine::EngineError::EngineError(Case errorCase, const std::string& message)
    : std::runtime_error("PocketTTS small: " + message), case_(errorCase) {}

PocketTtsSmallEngine::EngineError PocketTtsSmallEngine::EngineError::missingOutput(const std::string& name) {
    return {Case::missingOutput, "model output '" + name + "' missing"};
}

// Expected comes before actual in the arguments but after it in the text: 512 and 256 read as "has
// 256 elements, expected 512".
PocketTtsSmallEngine::EngineError PocketTtsSmallEngine::EngineError::stateBufferMismatch(const std::string& name,
                                                                                         std::int64_t expected,
                                                                                         std::int64_t actual) {
    return {Case::stateBufferMismatch, "state buffer '" + name + "' has " + std::to_string(actual) +
                                           " elements, expected " + std::to_string(expected)};
}

PocketTtsSmallEngine::EngineError PocketTtsSmallEngine::EngineError::unsupportedStateLayout(const std::string& name) {
    return {Case::unsupportedStateLayout, "state buffer '" + name + "' is not fp16"};
}

PocketTtsSmallEngine::EngineError PocketTtsSmallEngine::EngineError::perFrameModelMissing(
    PocketTtsSmallMimiPrecision precision) {
    // caseName gives the spelling .fp16Fused, the same as in the advice text of load.
    return {Case::perFrameModelMissing,
            "the per-frame models for mimiPrecision ." + std::string(caseName(precision)) + " are not loaded"};
}

PocketTtsSmallEngine::EngineError PocketTtsSmallEngine::EngineError::unexpectedInput(const std::string& name) {
    return {Case::unexpectedInput, "mimi_decoder input '" + name + "' is not a multi-array"};
}

PocketTtsSmallEngine::EngineError PocketTtsSmallEngine::EngineError::outputShapeMismatch(const std::string& name,
                                                                                         std::int64_t expected,
                                                                                         std::int64_t actual) {
    return {Case::outputShapeMismatch, "output '" + name + "' has " + std::to_string(actual) + " elements, expected " +
                                           std::to_string(expected)};
}

PocketTtsSmallEngine::EngineError PocketTtsSmallEngine::EngineError::phaseOutOfRange(std::int64_t phase,
                                                                                     std::int64_t phases) {
    // The range in the text is half-open: with 6 phases the valid ones are 0 to 5.
    return {Case::phaseOutOfRange,
            "Mimi phase " + std::to_string(phase) + " outside [0, " + std::to_string(phases) + ")"};
}

}  // namespace ombrisonic
