// Loading a set of the public export's layout and checking it against the
// contract the recognizer binds to.

#include "AsrModelPaths.h"
#include "platform/ml/MultiArray.h"
#include "ombrisonic/asr/PublicExportSet.h"
#include "ombrisonic/foundation/PublicModelExports.h"

#include <map>

namespace ombrisonic::PublicExportSet {
namespace {

namespace fs = std::filesystem;
namespace exports = PublicModelExports;
using platform::ml::ComputeUnits;
using platform::ml::DataType;
using platform::ml::FeatureDescription;
using platform::ml::Model;

// Scores the fused step model gives on top of one per token; checkContract adds them to the token
// count.
constexpr std::int64_t kDurationScores = 5;

// What checkContract expects of one input or output. The rank is the number of dimensions; their
// sizes are not part of it.
struct Feature {
    const char* name;
    DataType type;
    std::size_t rank;
};

// Each named feature is declared with its element type and rank.
void requireFeatures(const Model& model, const std::map<std::string, FeatureDescription>& declared,
                     std::initializer_list<Feature> wanted, const char* kind) {
    // Goes by the wanted list, so a model may declare further features without being refused. The
    // first one that is absent or differs ends the check.
    for (const Feature& feature : wanted) {
        const auto found = declared.find(feature.name);
        if (found == declared.end()) {
            throw AsrModelsError::loadingFailed(model.name() + " has no " + kind + " " + feature.name);
        }
        const FeatureDescription& description = found->second;
        if (description.dataType != feature.type || description.shape.size() != feature.rank) {
            throw AsrModelsError::loadingFailed(model.name() + " " + kind + " " + feature.name + " is " +
                                                std::string(platform::ml::dataTypeName(description.dataType)) + " " +
                                                platform::ml::shapeText(description.shape) + ", expected rank " +
                                                std::to_string(feature.rank) + " " +
                                                std::string(platform::ml::dataTypeName(feature.type)));
        }
    }
}

// Compares the three loaded models with the names, types and ranks the recognizer binds to, then
// with the figures of the chosen version. A wrong or mixed-up file thus fails at load with a
// message naming the model, not in the middle of a transcription. The features must come first:
// the size checks further down use at, back and fixed indexes, which need the names and ranks
// proved here.
void checkContract(const Model& preprocessor, const Model& encoder, const Model& step, AsrModelVersion version,
                   int vocabularyBlankId) {
    constexpr auto f32 = DataType::float32;
    constexpr auto i64 = DataType::int64;
    constexpr auto i32 = DataType::int32;
    const auto& pre = preprocessor.modelDescription();
    requireFeatures(preprocessor, pre.inputDescriptionsByName, {{"waveforms", f32, 2}, {"waveforms_lens", i64, 1}},
                    "input");
    requireFeatures(preprocessor, pre.outputDescriptionsByName, {{"features", f32, 3}, {"features_lens", i64, 1}},
                    "output");
    const auto& enc = encoder.modelDescription();
    requireFeatures(encoder, enc.inputDescriptionsByName, {{"audio_signal", f32, 3}, {"length", i64, 1}}, "input");
    requireFeatures(encoder, enc.outputDescriptionsByName, {{"outputs", f32, 3}, {"encoded_lengths", i64, 1}},
                    "output");
    const auto& fused = step.modelDescription();
    requireFeatures(step, fused.inputDescriptionsByName,
                    {{"encoder_outputs", f32, 3},
                     {"targets", i32, 2},
                     {"target_length", i32, 1},
                     {"input_states_1", f32, 3},
                     {"input_states_2", f32, 3}},
                    "input");
    requireFeatures(step, fused.outputDescriptionsByName,
                    {{"outputs", f32, 4}, {"output_states_1", f32, 3}, {"output_states_2", f32, 3}}, "output");

    // The vocabulary and the version must agree before the width below is worked out from the
    // blank id.
    if (vocabularyBlankId != version.blankId()) {
        throw AsrModelsError::loadingFailed("Vocabulary blank id " + std::to_string(vocabularyBlankId) +
                                            " is not the blank id " + std::to_string(version.blankId()) + " of " +
                                            std::string(version.name()));
    }
    const std::int64_t width = fused.outputDescriptionsByName.at("outputs").shape.back();
    // The blank is the last token id, so there are blank id + 1 tokens. With a blank id of 10 the
    // width must be 11 + 5 = 16. A negative width means the model leaves that size open, and there
    // is nothing to compare.
    if (width >= 0 && width != vocabularyBlankId + 1 + kDurationScores) {
        throw AsrModelsError::loadingFailed(step.name() + " gives " + std::to_string(width) + " scores; " +
                                            std::to_string(vocabularyBlankId + 1) + " tokens and " +
                                            std::to_string(kDurationScores) + " durations were expected");
    }
    const auto& frame = fused.inputDescriptionsByName.at("encoder_outputs").shape;
    // Dimension 1 of the step model's encoder input holds the values of one frame, so it must
    // equal the hidden size of the version's encoder. An open size is passed over here too.
    if (frame[1] >= 0 && frame[1] != version.encoderHiddenSize()) {
        throw AsrModelsError::loadingFailed(step.name() + " takes encoder frames of " + std::to_string(frame[1]) +
                                            " values, " + std::string(version.name()) + " gives " +
                                            std::to_string(version.encoderHiddenSize()));
    }
    const auto& states = fused.inputDescriptionsByName.at("input_states_1").shape;
    // Dimension 0 of the decoder state counts its layers. A model with another number would not
    // fit states shaped for this version.
    if (states[0] >= 0 && states[0] != version.decoderLayers()) {
        throw AsrModelsError::loadingFailed(step.name() + " has " + std::to_string(states[0]) + " decoder layers, " +
                                            std::string(version.name()) + " " +
                                            std::to_string(version.decoderLayers()));
    }
}

}  // namespace

// Works from the cheapest check to the dearest: the configuration and the vocabulary are read
// before a model is opened, so a wrong folder fails early. The files are not compared with their
// pins here; PublicExportSet::download does that. Each failure leaves as an exception, so a
// returned set has passed checkContract.
AsrModels load(const fs::path& folder, AsrModelVersion version, const platform::ml::ModelConfiguration& configuration,
               std::optional<ComputeUnits> encoderComputeUnits) {
    const auto& log = AsrModels::logger();
    log.info("Loading ASR models from: " + folder.string());
    const fs::path config = folder / exports::configFile;
    // Tested apart from the content, since configMatches answers false for an absent file too and
    // the caller would get the wrong error.
    if (!asrpaths::itemExists(config)) throw AsrModelsError::modelNotFound(exports::configFile, config);
    if (!configMatches(config)) throw AsrModelsError::loadingFailed(config.string() + " is not the export's configuration");
    TextVocabulary vocabulary = parseVocabulary(folder / exports::vocabularyFile);
    // The preprocessor runs on the CPU whatever the configuration asks for.
    auto preprocessor =
        AsrModels::loadModelFile(folder, exports::preprocessorFile, ComputeUnits::cpuOnly, configuration);
    // The override reaches the encoder alone; the step model keeps the units of the configuration.
    const ComputeUnits encoderUnits = encoderComputeUnits.value_or(configuration.computeUnits);
    auto encoder = AsrModels::loadModelFile(folder, exports::encoderFile, encoderUnits, configuration);
    auto step = AsrModels::loadModelFile(folder, exports::decoderJointFile, configuration.computeUnits, configuration);
    // Needs all three models at once, because it also checks them against the vocabulary and the
    // version.
    checkContract(*preprocessor, *encoder, *step, version, vocabulary.blankId);
    log.info("Loaded " + std::string(exports::decoderJointFile) + " as decoder and joint");
    // One model does the work of decoder and joint, so the same pointer is passed for both. That
    // is why step is not moved while the encoder and preprocessor are.
    return AsrModels(std::move(encoder), std::move(preprocessor), step, step, nullptr, {}, configuration,
                     std::move(vocabulary.pieces), version);
}

}  // namespace ombrisonic::PublicExportSet
