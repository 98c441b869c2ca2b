/*
 * Chooses one of 2 to 32 text options for a context by running a model over their raw bytes.
 * Whichever way the model is obtained, the constructor checks its inputs and outputs, so the
 * fixed-size buffers built by encode fit it. score then takes a call through encoding, prediction,
 * output checks and selection, holding one lock throughout, so calls on the same manager run one
 * after another. Failures found here are thrown as VornaFormsError.
 */
#include "ombrisonic/aux/VornaFormsManager.h"

#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/ModelNamesAuxiliary.h"
#include "ombrisonic/foundation/Repo.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ombrisonic {

namespace {

namespace ml = platform::ml;

// A missing feature, a wrong type and a wrong shape all give the same error, which names the
// feature.
void checkVornaFeature(const std::map<std::string, ml::FeatureDescription>& features, const std::string& name,
                       ml::DataType type, const std::vector<std::int64_t>& shape) {
    const auto found = features.find(name);
    if (found == features.end() || found->second.dataType != type || found->second.shape != shape) {
        throw VornaFormsError::invalidModel("Unexpected shape or type for " + name);
    }
}

// Refuses an absent array before reading it and checks the shape first, so the loop stays within
// maximumOptions elements.
std::vector<float> readVornaOutput(const ml::FeatureProvider& outputs, const std::string& name) {
    const auto array = outputs.multiArrayValue(name);
    if (!array || array->dataType() != ml::DataType::float32 ||
        array->shape() != std::vector<std::int64_t>{1, VornaFormsManager::maximumOptions}) {
        throw VornaFormsError::invalidOutput(name + " must be float32 [1, 32]");
    }
    std::vector<float> values(static_cast<std::size_t>(VornaFormsManager::maximumOptions));
    for (std::int64_t i = 0; i < VornaFormsManager::maximumOptions; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array->value(i));
    return values;
}

}  // namespace

VornaFormsError VornaFormsError::invalidOptionCount(std::int64_t count) {
    return {Kind::invalidOptionCount, std::to_string(count),
            "VORNA-FORMS requires 2\u201332 options; received " + std::to_string(count) + "."};
}
// The position counts from zero, as encode passes its loop index: an empty first option is
// reported as option 0.
VornaFormsError VornaFormsError::emptyOption(std::int64_t position) {
    return {Kind::emptyOption, std::to_string(position), "VORNA-FORMS option " + std::to_string(position) + " is empty."};
}
VornaFormsError VornaFormsError::invalidModel(const std::string& text) {
    return {Kind::invalidModel, text, "Invalid VORNA-FORMS model: " + text};
}
VornaFormsError VornaFormsError::invalidOutput(const std::string& text) {
    return {Kind::invalidOutput, text, "Invalid VORNA-FORMS output: " + text};
}
VornaFormsError VornaFormsError::emptyContext() {
    return {Kind::emptyContext, "", "VORNA-FORMS requires a nonempty context."};
}

VornaFormsManager::VornaFormsManager(std::shared_ptr<platform::ml::Model> model) : model_(std::move(model)) {
    if (!model_) throw VornaFormsError::invalidModel("Unexpected input names");
    const auto& description = model_->modelDescription();
    std::set<std::string> inputs;
    for (const auto& [name, feature] : description.inputDescriptionsByName) inputs.insert(name);
    // The names must match exactly. An additional input is refused too, because score supplies
    // just these three.
    if (inputs != std::set<std::string>{"context_ids", "option_ids", "option_mask"}) {
        throw VornaFormsError::invalidModel("Unexpected input names");
    }
    const auto& in = description.inputDescriptionsByName;
    checkVornaFeature(in, "context_ids", ml::DataType::int32, {1, contextByteLimit});
    checkVornaFeature(in, "option_ids", ml::DataType::int32, {1, maximumOptions, optionByteLimit});
    checkVornaFeature(in, "option_mask", ml::DataType::int32, {1, maximumOptions});
    // Outputs are looked up by name only, so a model with further outputs is still accepted.
    const auto& out = description.outputDescriptionsByName;
    checkVornaFeature(out, "logits", ml::DataType::float32, {1, maximumOptions});
    checkVornaFeature(out, "probabilities", ml::DataType::float32, {1, maximumOptions});
}

std::unique_ptr<VornaFormsManager> VornaFormsManager::load(const std::optional<std::filesystem::path>& cacheDirectory,
                                                           platform::ml::ComputeUnits computeUnits,
                                                           const ProgressHandler& progressHandler) {
    const auto directory = cacheDirectory.value_or(applicationSupportDirectory() / "Ombrisonic" / "Models");
    const std::string file = ModelNames::VornaForms::modelFile;
    auto models = ModelHub::loadModels(Repo::vornaForms, {file}, directory, computeUnits, std::nullopt,
                                       DownloadConfig::defaultConfig(), progressHandler);
    const auto found = models.find(file);
    // A missing entry and a null model are both refused here, so the caller gets an error that
    // names the model.
    if (found == models.end() || !found->second) {
        throw VornaFormsError::invalidModel("Downloaded model is missing " + std::string(ModelNames::VornaForms::model) + ".mlmodelc");
    }
    return std::make_unique<VornaFormsManager>(found->second);
}

std::unique_ptr<VornaFormsManager> VornaFormsManager::loadFrom(const std::string& location,
                                                               platform::ml::ComputeUnits computeUnits) {
    std::string path = location;
    const auto scheme = location.find("://");
    if (scheme != std::string::npos) {
        if (location.compare(0, scheme, "file") != 0) throw VornaFormsError::invalidModel("A local file URL is required");
        path = location.substr(scheme + 3);
    }
    const std::filesystem::path given(path);
    // The extension is tested on the path as given, before links are resolved, so a link must
    // itself carry one of the two extensions. A trailing slash leaves an empty extension and is
    // refused.
    const auto extension = given.extension().string();
    if (extension != ".mlpackage" && extension != ".mlmodelc") {
        throw VornaFormsError::invalidModel("Expected a .mlpackage or .mlmodelc URL");
    }
    // A package is one file here: links resolved, the model file loaded in place.
    const auto resolved = std::filesystem::weakly_canonical(given);
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    return std::make_unique<VornaFormsManager>(ml::Model::load(resolved, configuration));
}

// Limits are counted in bytes, not characters, so a cut can fall inside a multi-byte UTF-8
// character. Text that is too long is shortened and flagged rather than refused, while an empty
// context, a bad option count or an empty option throws.
VornaFormsEncoding VornaFormsManager::encode(const std::string& context, const std::vector<std::string>& options) {
    if (context.empty()) throw VornaFormsError::emptyContext();
    const auto count = static_cast<std::int64_t>(options.size());
    if (count < 2 || count > maximumOptions) throw VornaFormsError::invalidOptionCount(count);
    VornaFormsEncoding encoding;
    // All buffers have their full size from the start and are filled with 0, which marks padding.
    encoding.contextIds.assign(static_cast<std::size_t>(contextByteLimit), 0);
    encoding.optionIds.assign(static_cast<std::size_t>(maximumOptions * optionByteLimit), 0);
    encoding.optionMask.assign(static_cast<std::size_t>(maximumOptions), 0);
    // Adding 1 keeps 0 free for padding, so ids run from 1 to 256 and 'A' (65) becomes 66. The
    // step through unsigned char matters where char is signed: byte 0xC3 must give 196, not -60.
    const auto idOf = [](char byte) { return static_cast<std::int32_t>(static_cast<unsigned char>(byte)) + 1; };
    encoding.contextWasTruncated = static_cast<std::int64_t>(context.size()) > contextByteLimit;
    for (std::size_t i = 0; i < std::min(context.size(), static_cast<std::size_t>(contextByteLimit)); ++i) {
        encoding.contextIds[i] = idOf(context[i]);
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& option = options[i];
        if (option.empty()) throw VornaFormsError::emptyOption(static_cast<std::int64_t>(i));
        if (static_cast<std::int64_t>(option.size()) > optionByteLimit) encoding.truncatedOptionIndices.push_back(static_cast<std::int64_t>(i));
        // Options lie row after row in one flat buffer, each row optionByteLimit ids wide,
        // matching the shape {1, maximumOptions, optionByteLimit}.
        const std::size_t base = i * static_cast<std::size_t>(optionByteLimit);
        for (std::size_t k = 0; k < std::min(option.size(), static_cast<std::size_t>(optionByteLimit)); ++k) {
            encoding.optionIds[base + k] = idOf(option[k]);
        }
        encoding.optionMask[i] = 1;
    }
    return encoding;
}

// Checks the full-length model outputs, then keeps the first n entries, n being the number of real
// options. The returned probabilities are recomputed from the logits; the model's own are kept as
// rawProbabilities and do not decide the selection.
VornaFormsResult VornaFormsManager::select(const std::vector<float>& logits, const std::vector<float>& probabilities,
                                           std::size_t n) {
    const auto full = static_cast<std::size_t>(maximumOptions);
    if (n < 2 || n > full || logits.size() != full || probabilities.size() != full) {
        throw VornaFormsError::invalidOutput("Unexpected output size");
    }
    // Padded slots must be finite as well. NaN has to be caught here because it would pass the
    // range test below, where both comparisons are false for it.
    for (std::size_t i = 0; i < full; ++i) {
        if (!std::isfinite(logits[i]) || !std::isfinite(probabilities[i])) {
            throw VornaFormsError::invalidOutput("Model outputs contain a nonfinite value");
        }
    }
    for (float p : probabilities) {
        if (p < 0.0F || p > 1.0F) throw VornaFormsError::invalidOutput("Probabilities must be between zero and one");
    }
    // The comparison is exact: even a tiny probability on a padded slot means that the mask was
    // not honoured.
    for (std::size_t i = n; i < full; ++i) {
        if (probabilities[i] != 0.0F) throw VornaFormsError::invalidOutput("Padded options received probability mass");
    }
    VornaFormsResult result;
    result.logits.assign(logits.begin(), logits.begin() + static_cast<std::ptrdiff_t>(n));
    result.rawProbabilities.assign(probabilities.begin(), probabilities.begin() + static_cast<std::ptrdiff_t>(n));
    // Subtracting the largest logit makes the biggest exponential 1, so exp cannot overflow and
    // the sum is at least 1. Logits 2 and 1 become 1 and 0.368, which gives probabilities of about
    // 0.731 and 0.269.
    const double top = *std::max_element(result.logits.begin(), result.logits.end());
    std::vector<double> e(n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += (e[i] = std::exp(static_cast<double>(result.logits[i]) - top));
    for (std::size_t i = 0; i < n; ++i) result.probabilities.push_back(static_cast<float>(e[i] / sum));
    // max_element returns the first maximum, so the lowest index wins a tie.
    result.selectedIndex = std::max_element(result.probabilities.begin(), result.probabilities.end()) - result.probabilities.begin();
    return result;
}

VornaFormsResult VornaFormsManager::score(const std::string& context, const std::vector<std::string>& options) {
    std::lock_guard guard(lock_);
    const auto encoding = encode(context, options);
    const auto make = [](std::vector<std::int64_t> shape, const std::vector<std::int32_t>& ids) {
        auto array = std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::int32);
        // A raw copy without a bounds check: each id vector must hold exactly as many elements as
        // the product of its shape, which encode guarantees.
        std::copy(ids.begin(), ids.end(), array->data<std::int32_t>());
        return array;
    };
    const ml::DictionaryFeatureProvider inputs(ml::FeatureDictionary{
        {"context_ids", make({1, contextByteLimit}, encoding.contextIds)},
        {"option_ids", make({1, maximumOptions, optionByteLimit}, encoding.optionIds)},
        {"option_mask", make({1, maximumOptions}, encoding.optionMask)}});
    const auto outputs = model_->prediction(inputs);
    const auto logits = readVornaOutput(outputs, "logits");
    const auto probabilities = readVornaOutput(outputs, "probabilities");
    auto result = select(logits, probabilities, options.size());
    // Taken from the caller's list, so the text is complete even if the model saw a shortened
    // version. encode has already limited the option count to what select accepts.
    result.selectedOption = options[static_cast<std::size_t>(result.selectedIndex)];
    result.contextWasTruncated = encoding.contextWasTruncated;
    result.truncatedOptionIndices = encoding.truncatedOptionIndices;
    return result;
}

}  // namespace ombrisonic
