/*
 * Lets callers use one set of feature names for two model layouts. Each predict function looks at
 * the inputs the model declares: for an export model, predictRenamed() puts the two inputs under
 * the export's names, runs the model and returns its two outputs under ours, and for another model
 * the input goes to the prediction untouched. Signal and output arrays are handed on as the same
 * shared arrays, and only the length is rebuilt. A missing array or an empty length ends in an
 * ASRError.
 */
#include "ExportedFrontEnd.h"

#include "ombrisonic/asr/ASRError.h"

#include <string>
#include <utility>

namespace ombrisonic::exportedfrontend {
namespace {

using platform::ml::DataType;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;
using platform::ml::FeatureProvider;
using platform::ml::Model;
using platform::ml::MultiArray;

bool declaresInput(const Model& model, const char* name) {
    return model.modelDescription().inputDescriptionsByName.contains(name);
}

// `role` serves the error text alone, as in "Encoder output missing encoded_lengths".
std::shared_ptr<MultiArray> requireFeature(const FeatureProvider& provider, const std::string& name,
                                           const std::string& role) {
    auto array = provider.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed(role + " output missing " + name);
    return array;
}

// The first value of a length array as the Int64 [1] the export takes.
std::shared_ptr<MultiArray> lengthAsInt64(const MultiArray& length) {
    // A new array is filled, so the caller's length array keeps its type and value.
    auto converted = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int64);
    // Must come before the read of element 0, which an empty array does not have.
    if (length.count() < 1) throw ASRError::processingFailed("Empty length input");
    converted->data<std::int64_t>()[0] = static_cast<std::int64_t>(length.value(std::int64_t{0}));
    return converted;
}

std::shared_ptr<MultiArray> requireInput(const FeatureProvider& input, const char* name) {
    auto array = input.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed(std::string("Missing required input: ") + name);
    return array;
}

// One prediction of an export model: our signal and length go in under the
// export's names (the length as Int64), its two outputs come back under ours.
struct Renaming {
    const char* role;
    // In all four pairs `first` is the name read from and `second` the name written to, which is
    // why ours and the export's change sides for the outputs.
    std::pair<const char*, const char*> signal;  // ours -> the export's
    std::pair<const char*, const char*> length;
    std::pair<const char*, const char*> output;  // the export's -> ours
    std::pair<const char*, const char*> outputLength;
};

DictionaryFeatureProvider predictRenamed(const Model& model, const FeatureProvider& input,
                                         const platform::ml::PredictionOptions& options, const Renaming& names) {
    // Both inputs are looked up before the model runs, so a missing one fails with its name in our
    // terms, such as "Missing required input: mel".
    const DictionaryFeatureProvider exported(
        FeatureDictionary{{names.signal.second, requireInput(input, names.signal.first)},
                          {names.length.second, lengthAsInt64(*requireInput(input, names.length.first))}});
    // The returned provider shares ownership of the two arrays, so they outlive this local result.
    const auto output = model.prediction(exported, options);
    return DictionaryFeatureProvider(
        FeatureDictionary{{names.output.second, requireFeature(output, names.output.first, names.role)},
                          {names.outputLength.second, requireFeature(output, names.outputLength.first, names.role)}});
}

}  // namespace

bool isExportedPreprocessor(const Model& model) { return declaresInput(model, "waveforms"); }

bool isExportedEncoder(const Model& model) {
    // The absence of "mel" is part of the test: a model that declares it already speaks our names
    // and must take the plain path, even if it has a "length" input as well.
    return declaresInput(model, "audio_signal") && declaresInput(model, "length") && !declaresInput(model, "mel");
}

DictionaryFeatureProvider predictPreprocessor(const Model& model, const FeatureProvider& input,
                                              const platform::ml::PredictionOptions& options) {
    // The renamed result holds just the two mapped outputs, while this plain path returns whatever
    // the model gives.
    if (!isExportedPreprocessor(model)) return model.prediction(input, options);
    return predictRenamed(model, input, options,
                          {"Preprocessor", {"audio_signal", "waveforms"}, {"audio_length", "waveforms_lens"},
                           {"features", "mel"}, {"features_lens", "mel_length"}});
}

DictionaryFeatureProvider predictEncoder(const Model& model, const FeatureProvider& input,
                                         const platform::ml::PredictionOptions& options) {
    if (!isExportedEncoder(model)) return model.prediction(input, options);
    // "audio_signal" changes meaning between the two models: for the preprocessor it is our name
    // for the waveform, here it is the export's name for the mel features.
    return predictRenamed(model, input, options,
                          {"Encoder", {"mel", "audio_signal"}, {"mel_length", "length"}, {"outputs", "encoder"},
                           {"encoded_lengths", "encoder_length"}});
}

}  // namespace ombrisonic::exportedfrontend
