/*
 * Works out from a model description which outputs carry which piece of state. Outputs get their
 * role from their exact shape and their order from the numbers in their names, so that entry i of
 * each layer list belongs to layer i. Split caches skip the search and use fixed names instead.
 * For the Mimi decoder, each state input is paired with the output of the same name, or else with
 * the next unused output of the same shape. Whatever can't be settled throws a DiscoveryError that
 * tells the kind of failure.
 */
#include "ombrisonic/tts/pockettts/PocketTtsKeys.h"

#include "platform/ml/Model.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace ombrisonic {

namespace {

using Shape = std::vector<std::int64_t>;

// Shapes are compared as a whole, so a model with another capacity has no matching cache outputs.
// The 512 has to agree with kvCacheMaxLen, which sizes the arrays of the cache state.
const Shape kPocketCacheShape{2, 1, 512, 16, 64};
const Shape kPocketPositionShape{1};
const Shape kPocketTransformerShape{1, 1, 1024};
const Shape kPocketEosShape{1, 1, 1};
const Shape kPocketAudioShape{1, 1, 1920};

std::optional<std::int64_t> pocketKeysParseInteger(std::string_view text) {
    // std::from_chars doesn't accept a leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits: "12a" and a value beyond 64 bits both give no
    // result.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "new_cache_<N>_..." gives (N - 1) / 2.
std::optional<std::int64_t> pocketCacheLayerIndex(std::string_view name) {
    static constexpr std::string_view prefix = "new_cache_";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const auto rest = name.substr(prefix.size());
    const auto underscore = rest.find('_');
    // The number must be closed by a second underscore. "new_cache_5_x" gives layer 2, while
    // "new_cache_5" gives nothing and is sorted last.
    if (underscore == std::string_view::npos) return std::nullopt;
    const auto number = pocketKeysParseInteger(rest.substr(0, underscore));
    if (!number) return std::nullopt;
    return (*number - 1) / 2;
}

// Sorts by number and not by text, so 9 comes before 11. Names without a number get the largest
// key and go last, and equal keys are ordered by name, which makes the result independent of the
// order in which the model lists its outputs.
template <typename KeyOf>
void pocketKeysSort(std::vector<std::string>& names, KeyOf keyOf) {
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const auto keyA = keyOf(a).value_or(std::numeric_limits<std::int64_t>::max());
        const auto keyB = keyOf(b).value_or(std::numeric_limits<std::int64_t>::max());
        if (keyA != keyB) return keyA < keyB;
        return a < b;
    });
}

std::string pocketShapeText(const Shape& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

}  // namespace

// Reads the digits at the very end of a name: "new_position12" gives 12, and "conv0_prev" gives
// nothing because its digit isn't last. A run of digits too long for 64 bits gives nothing either.
std::optional<std::int64_t> trailingNumber(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == name.size()) return std::nullopt;
    return pocketKeysParseInteger(name.substr(start));
}

PocketTtsLayerKeys::DiscoveryError::DiscoveryError(Case errorCase, std::string modelName,
                                                   const std::string& description)
    : std::runtime_error(description), case_(errorCase), modelName_(std::move(modelName)) {}

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::shapeMismatch(std::string modelName,
                                                                                      std::int64_t expectedLayers,
                                                                                      std::int64_t actualCaches) {
    // The message is built before modelName is moved into the error, since the name may be empty
    // after the move. The other factories that move their arguments keep the same order.
    const auto text = "PocketTTS layer-key discovery on " + modelName + ": expected " +
                      std::to_string(expectedLayers) + " cache outputs, found " + std::to_string(actualCaches);
    return {Case::shapeMismatch, std::move(modelName), text};
}

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::positionMismatch(std::string modelName,
                                                                                         std::int64_t cacheCount,
                                                                                         std::int64_t positionCount) {
    const auto text = "PocketTTS layer-key discovery on " + modelName + ": " + std::to_string(cacheCount) +
                      " cache outputs but " + std::to_string(positionCount) + " position outputs";
    return {Case::positionMismatch, std::move(modelName), text};
}

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::missingFlowLMOutputs(std::string modelName,
                                                                                             bool hasTransformer,
                                                                                             bool hasEos) {
    const auto text = "PocketTTS " + modelName + " missing flowlm outputs (transformer=" +
                      (hasTransformer ? "true" : "false") + ", eos=" + (hasEos ? "true" : "false") + ")";
    return {Case::missingFlowLMOutputs, std::move(modelName), text};
}

// Fills the keys for models with combined cache arrays; vCacheKeys stays unset, which marks that
// layout for the cache functions. The layer count must match expectedLayers exactly, for the
// caches and for the positions.
PocketTtsLayerKeys PocketTtsLayerKeys::discover(const platform::ml::ModelDescription& description,
                                                bool includeFlowOutputs, std::int64_t expectedLayers,
                                                const std::string& modelName) {
    std::vector<std::string> caches;
    std::vector<std::string> positions;
    std::optional<std::string> transformer;
    std::optional<std::string> eos;
    for (const auto& name : description.outputNames) {
        const auto found = description.outputDescriptionsByName.find(name);
        if (found == description.outputDescriptionsByName.end()) continue;
        const auto& shape = found->second.shape;
        // Caches and positions are collected, whereas a second output with the transformer or eos
        // shape replaces the first. Outputs of any other shape are ignored.
        if (shape == kPocketCacheShape) {
            caches.push_back(name);
        } else if (shape == kPocketPositionShape) {
            positions.push_back(name);
        } else if (shape == kPocketTransformerShape) {
            transformer = name;
        } else if (shape == kPocketEosShape) {
            eos = name;
        }
    }
    // Each list is sorted by its own numbering, and entries are then matched by rank alone. Caches
    // and positions of one layer meet only if both numberings rise with the layer.
    pocketKeysSort(caches, [](const std::string& name) { return pocketCacheLayerIndex(name); });
    pocketKeysSort(positions, [](const std::string& name) { return trailingNumber(name); });
    const auto cacheCount = static_cast<std::int64_t>(caches.size());
    if (cacheCount != expectedLayers) throw DiscoveryError::shapeMismatch(modelName, expectedLayers, cacheCount);
    const auto positionCount = static_cast<std::int64_t>(positions.size());
    // An unrelated output of shape {1} is counted as a position too and leads to this error.
    if (positionCount != expectedLayers) throw DiscoveryError::positionMismatch(modelName, cacheCount, positionCount);

    PocketTtsLayerKeys keys;
    if (includeFlowOutputs) {
        // Checked only on request, so a model that just fills the cache passes without these two
        // outputs.
        if (!transformer || !eos) {
            throw DiscoveryError::missingFlowLMOutputs(modelName, transformer.has_value(), eos.has_value());
        }
        keys.transformerOut = transformer;
        keys.eosLogit = eos;
    }
    keys.cacheKeys = std::move(caches);
    keys.positionKeys = std::move(positions);
    return keys;
}

PocketTtsLayerKeys PocketTtsLayerKeys::discover(const platform::ml::Model& model, bool includeFlowOutputs,
                                                std::int64_t expectedLayers, const std::string& modelName) {
    return discover(model.modelDescription(), includeFlowOutputs, expectedLayers, modelName);
}

// Builds the names from the layer number without looking at a model. Layer 0 gets "new_k_cache0",
// "new_v_cache0" and "new_position0", the counterparts of the inputs "k_cache0", "v_cache0" and
// "position0". Whether a model really has them shows in checkKVCacheTypes or when the outputs are
// read.
PocketTtsLayerKeys PocketTtsLayerKeys::splitCacheKeys(std::int64_t layers, bool includeFlowOutputs) {
    PocketTtsLayerKeys keys;
    keys.vCacheKeys.emplace();
    for (std::int64_t i = 0; i < layers; ++i) {
        const auto index = std::to_string(i);
        keys.cacheKeys.push_back("new_k_cache" + index);
        keys.vCacheKeys->push_back("new_v_cache" + index);
        keys.positionKeys.push_back("new_position" + index);
    }
    if (includeFlowOutputs) {
        keys.transformerOut = "transformer_out";
        keys.eosLogit = "is_eos";
    }
    return keys;
}

PocketTtsMimiKeys::DiscoveryError::DiscoveryError(Case errorCase, std::string name, std::vector<std::int64_t> shape,
                                                  const std::string& text)
    : std::runtime_error(text), case_(errorCase), name_(std::move(name)), shape_(std::move(shape)) {}

PocketTtsMimiKeys::DiscoveryError PocketTtsMimiKeys::DiscoveryError::unmatchedStateInput(
    std::string name, std::vector<std::int64_t> shape) {
    const auto text =
        "PocketTTS Mimi decoder: no output of shape " + pocketShapeText(shape) + " for state input '" + name + "'";
    return {Case::unmatchedStateInput, std::move(name), std::move(shape), text};
}

PocketTtsMimiKeys::DiscoveryError PocketTtsMimiKeys::DiscoveryError::missingAudioOutput() {
    return {Case::missingAudioOutput, {}, {}, "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output"};
}

// The order is part of the matching: inputs of equal shape take their outputs in this sequence, so
// moving an entry can pair two states with each other's outputs without any error.
const std::vector<std::string>& PocketTtsMimiKeys::stateInputOrder() {
    static const std::vector<std::string> order{
        "upsample_partial", "attn0_cache",      "attn0_offset",     "attn1_cache",      "attn1_offset",
        "conv0_prev",       "conv0_first",      "convtr0_partial",  "res0_conv0_prev",  "res0_conv0_first",
        "res0_conv1_prev",  "res0_conv1_first", "convtr1_partial",  "res1_conv0_prev",  "res1_conv0_first",
        "res1_conv1_prev",  "res1_conv1_first", "convtr2_partial",  "res2_conv0_prev",  "res2_conv0_first",
        "res2_conv1_prev",  "res2_conv1_first", "conv_final_prev",  "conv_final_first"};
    return order;
}

// Finds the audio output first, so that it can't be taken for state, then pairs the state inputs
// with the remaining outputs.
PocketTtsMimiKeys PocketTtsMimiKeys::discover(const platform::ml::ModelDescription& description) {
    PocketTtsMimiKeys keys;
    bool haveAudio = false;
    for (const auto& name : description.outputNames) {
        const auto found = description.outputDescriptionsByName.find(name);
        if (found != description.outputDescriptionsByName.end() && found->second.shape == kPocketAudioShape) {
            keys.audioOutput = name;
            haveAudio = true;
            break;
        }
    }
    if (!haveAudio) throw DiscoveryError::missingAudioOutput();

    for (const auto& [name, feature] : description.inputDescriptionsByName) {
        // Each input except "latent" is recorded as state with its shape, but only names listed in
        // stateInputOrder get a mapping below.
        if (name != "latent") keys.stateShapes.emplace(name, feature.shape);
    }
    std::map<std::string, bool> sameName;
    std::map<Shape, std::vector<std::string>> candidates;
    for (const auto& name : description.outputNames) {
        if (name == keys.audioOutput) continue;
        // An output named like a state input is reserved for it and kept out of the shape lists,
        // so no other input of that shape can take it.
        if (keys.stateShapes.count(name)) {
            sameName[name] = true;
            continue;
        }
        const auto found = description.outputDescriptionsByName.find(name);
        if (found != description.outputDescriptionsByName.end()) candidates[found->second.shape].push_back(name);
    }
    for (auto& entry : candidates) {
        pocketKeysSort(entry.second, [](const std::string& name) { return trailingNumber(name); });
    }
    // Suppose "conv0_first" and "res0_conv0_first" share a shape and the free outputs of that
    // shape are "var_20" and "var_9". Sorted by number, "var_9" goes to "conv0_first" and "var_20"
    // to "res0_conv0_first".
    for (const auto& input : stateInputOrder()) {
        const auto shape = keys.stateShapes.find(input);
        // A decoder without this state input is accepted, and the input is passed over.
        if (shape == keys.stateShapes.end()) continue;
        if (sameName.count(input)) {
            keys.stateMapping.push_back({input, input});
            continue;
        }
        auto list = candidates.find(shape->second);
        if (list == candidates.end() || list->second.empty()) {
            throw DiscoveryError::unmatchedStateInput(input, shape->second);
        }
        keys.stateMapping.push_back({input, list->second.front()});
        // Removing the output ensures that it serves one input only. When a list runs out, the
        // next input of that shape throws; outputs left over at the end are ignored.
        list->second.erase(list->second.begin());
    }
    return keys;
}

PocketTtsMimiKeys PocketTtsMimiKeys::discover(const platform::ml::Model& model) {
    return discover(model.modelDescription());
}

}  // namespace ombrisonic
