#include "ExportedFrontEnd.h"

#include "ombrisonic/asr/ASRError.h"

#include <string>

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

std::shared_ptr<MultiArray> requireFeature(const FeatureProvider& provider, const std::string& name,
                                           const std::string& role) {
    auto array = provider.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed(role + " output missing " + name);
    return array;
}

// The first value of a length array as the Int64 [1] the export takes.
std::shared_ptr<MultiArray> lengthAsInt64(const MultiArray& length) {
    auto converted = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int64);
    if (length.count() < 1) throw ASRError::processingFailed("Empty length input");
    converted->data<std::int64_t>()[0] = static_cast<std::int64_t>(length.value(std::int64_t{0}));
    return converted;
}

std::shared_ptr<MultiArray> requireInput(const FeatureProvider& input, const char* name) {
    auto array = input.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed(std::string("Missing required input: ") + name);
    return array;
}

}  // namespace

bool isExportedPreprocessor(const Model& model) { return declaresInput(model, "waveforms"); }

bool isExportedEncoder(const Model& model) {
    return declaresInput(model, "audio_signal") && declaresInput(model, "length") && !declaresInput(model, "mel");
}

DictionaryFeatureProvider predictPreprocessor(const Model& model, const FeatureProvider& input,
                                              const platform::ml::PredictionOptions& options) {
    if (!isExportedPreprocessor(model)) return model.prediction(input, options);
    const DictionaryFeatureProvider exported(
        FeatureDictionary{{"waveforms", requireInput(input, "audio_signal")},
                          {"waveforms_lens", lengthAsInt64(*requireInput(input, "audio_length"))}});
    const auto output = model.prediction(exported, options);
    return DictionaryFeatureProvider(
        FeatureDictionary{{"mel", requireFeature(output, "features", "Preprocessor")},
                          {"mel_length", requireFeature(output, "features_lens", "Preprocessor")}});
}

DictionaryFeatureProvider predictEncoder(const Model& model, const FeatureProvider& input,
                                         const platform::ml::PredictionOptions& options) {
    if (!isExportedEncoder(model)) return model.prediction(input, options);
    const DictionaryFeatureProvider exported(
        FeatureDictionary{{"audio_signal", requireInput(input, "mel")},
                          {"length", lengthAsInt64(*requireInput(input, "mel_length"))}});
    const auto output = model.prediction(exported, options);
    return DictionaryFeatureProvider(
        FeatureDictionary{{"encoder", requireFeature(output, "outputs", "Encoder")},
                          {"encoder_length", requireFeature(output, "encoded_lengths", "Encoder")}});
}

}  // namespace ombrisonic::exportedfrontend
