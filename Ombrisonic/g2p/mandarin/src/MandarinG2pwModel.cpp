/*
 * Chooses a reading for characters that have several, by scoring the catalogue's labels with a
 * neural model. Loading gathers vocabulary, catalogue and model from one folder, and the
 * constructor refuses a model whose inputs, outputs or label count do not fit. For a sentence, the
 * tokens are encoded once, then the model runs again for every target that passes the checks, with
 * a mask marking that character's candidates. The scores become a label either freely or within
 * the readings a dictionary allows. A target without an answer is simply absent from the result,
 * and one mutex covers the whole run.
 */
#include "ombrisonic/g2p/mandarin/MandarinG2pwModel.h"

#include "ombrisonic/g2p/mandarin/MandarinBopomofoMap.h"
#include "platform/ml/ML.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace ml = platform::ml;

namespace ombrisonic {

namespace {

std::string g2pwShapeText(const std::vector<std::int64_t>& shape) {
    return fmt::format("[{}]", fmt::join(shape, ", "));
}

// Copies raw bytes with no conversion, so T must have the same size and layout as the element type
// named by type. The product of the dimensions must equal the number of values: shape {1, 8} needs
// exactly 8, otherwise the copy would not fit the array and a shape mismatch is thrown first.
template <typename T>
std::shared_ptr<ml::MultiArray> g2pwTensor(const std::vector<std::int64_t>& shape, const std::vector<T>& values,
                                           ml::DataType type) {
    std::int64_t product = 1;
    for (const auto d : shape) product *= d;
    if (product != static_cast<std::int64_t>(values.size())) {
        throw MandarinG2pwModel::InferenceError::shapeMismatch(fmt::format(
            "expected {} elements for shape {}, got {}", product, g2pwShapeText(shape), values.size()));
    }
    auto array = std::make_shared<ml::MultiArray>(shape, type);
    if (!values.empty()) std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(T));
    return array;
}

// The one label of the catalogue that stands for another reading of a character.
std::optional<std::string> g2pwLabelAlias(const std::string& character, const std::string& label) {
    if (character == "得" && label == "ㄉㄞ3") return std::string("ㄉㄟ3");
    return std::nullopt;
}

// Decoding and encoding again yields the same spelling that g2pwConstraint builds from dictionary
// readings, so the two can be compared as strings. A label that does not decode has no reading.
std::optional<std::string> g2pwReadingOfLabel(const std::string& label) {
    const auto decoded = MandarinBopomofoMap::decode(label);
    if (!decoded) return std::nullopt;
    return MandarinBopomofoMap::encode(decoded->base, decoded->tone, false);
}

// What the dictionary leaves open for one character. readingOfCandidate maps a catalogue index to
// the reading its score counts for, labelOfReading gives the label to return when a reading wins,
// and primary is the encoded form of the first dictionary reading.
struct G2pwConstraint {
    std::map<std::int64_t, std::string> readingOfCandidate;
    std::map<std::string, std::string> labelOfReading;
    std::string primary;
};

// Returns nothing when the model could not help: no readings, a first reading that cannot be
// encoded, candidates unrelated to that reading, or candidates that all fall on one reading. The
// caller then skips the target without running the model.
std::optional<G2pwConstraint> g2pwConstraint(const std::vector<MandarinPinyinNormalizer::Syllable>& readings,
                                             const std::vector<std::int64_t>& candidates,
                                             const MandarinPolyphoneCatalog& catalog, const std::string& character) {
    if (readings.empty()) return std::nullopt;
    const auto primary = MandarinBopomofoMap::encode(readings[0].base, readings[0].tone, false);
    if (!primary) return std::nullopt;
    std::set<std::string> accepted;
    for (const auto& reading : readings) {
        if (auto e = MandarinBopomofoMap::encode(reading.base, reading.tone, false)) accepted.insert(*e);
        // The same base in tone 5 is accepted beside the listed tone, so a tone 5 label keeps a
        // reading of its own instead of being counted for the primary one.
        if (auto e = MandarinBopomofoMap::encode(reading.base, 5, false)) accepted.insert(*e);
    }
    G2pwConstraint constraint;
    constraint.primary = *primary;
    bool related = false;
    const auto& labels = catalog.labels();
    for (const auto index : candidates) {
        // Indices outside the catalogue are dropped here, which also means that readingOfCandidate
        // holds no negative index. g2pwConstrainedPick relies on that and tests just the upper
        // bound.
        if (index < 0 || index >= static_cast<std::int64_t>(labels.size())) continue;
        const auto& label = labels[static_cast<std::size_t>(index)];
        const auto decoded = MandarinBopomofoMap::decode(label);
        const auto labelReading =
            decoded ? MandarinBopomofoMap::encode(decoded->base, decoded->tone, false) : std::optional<std::string>();
        std::optional<std::string> ownReading;
        if (labelReading && accepted.contains(*labelReading)) {
            ownReading = labelReading;
            // Plain assignment here and try_emplace in the alias branch let a label that spells
            // the reading directly win over an alias, whichever of the two comes first among the
            // candidates.
            constraint.labelOfReading[*labelReading] = label;
        } else if (const auto alias = g2pwLabelAlias(character, label)) {
            if (auto aliasReading = g2pwReadingOfLabel(*alias)) {
                ownReading = aliasReading;
                constraint.labelOfReading.try_emplace(*aliasReading, *alias);
            }
        }
        // A candidate the dictionary does not know lends its score to the primary reading. With
        // primary A and candidates 3 (A), 7 (B) and 9 (unknown), the map becomes 3 to A, 7 to B
        // and 9 to A.
        constraint.readingOfCandidate[index] = ownReading.value_or(*primary);
        // One candidate must touch the first dictionary reading, by the full reading or by its
        // base in whatever tone. Without such a link the catalogue and the dictionary describe
        // different readings and the scores would say nothing about this one.
        if ((ownReading && *ownReading == *primary) || (decoded && decoded->base == readings[0].base)) related = true;
    }
    std::set<std::string> distinct;
    for (const auto& [index, reading] : constraint.readingOfCandidate) distinct.insert(reading);
    // With fewer than two distinct readings there is nothing to choose between, so the model run
    // is spared.
    if (!related || distinct.size() < 2) return std::nullopt;
    return constraint;
}

std::optional<std::string> g2pwConstrainedPick(const G2pwConstraint& constraint, const std::vector<float>& scores) {
    std::map<std::string, double> sums;
    for (const auto& [index, reading] : constraint.readingOfCandidate) {
        if (index >= static_cast<std::int64_t>(scores.size())) continue;
        const float score = scores[static_cast<std::size_t>(index)];
        // A single NaN would turn the whole sum of its reading into NaN, and an infinity would
        // drown the others, so such scores are left out.
        if (!std::isfinite(score)) continue;
        sums[reading] += score;
    }
    // std::map walks readings in code point order, so the first of equal sums wins.
    const std::string* winner = nullptr;
    double best = -std::numeric_limits<double>::infinity();
    for (const auto& [reading, sum] : sums) {
        if (!winner || sum > best) {
            winner = &reading;
            best = sum;
        }
    }
    // winner stays null when no candidate had a usable score, which ends like a win for the
    // primary reading.
    if (!winner || *winner == constraint.primary) return std::nullopt;
    // A reading other than the primary entered the map through ownReading, and both places that
    // set ownReading also make sure of a label for it.
    const auto label = constraint.labelOfReading.find(*winner);
    if (label == constraint.labelOfReading.end()) return std::nullopt;
    return label->second;
}

// Takes the best single candidate when the dictionary says nothing about the character. The
// candidates must not be empty, since the first one is the fallback if no score beats negative
// infinity; disambiguate checks this beforehand.
std::optional<std::string> g2pwUnconstrainedPick(const std::vector<std::int64_t>& candidates,
                                                 const std::vector<float>& scores,
                                                 const MandarinPolyphoneCatalog& catalog) {
    auto winner = candidates.front();
    float best = -std::numeric_limits<float>::infinity();
    for (const auto index : candidates) {
        if (index < 0 || index >= static_cast<std::int64_t>(scores.size())) continue;
        const float score = scores[static_cast<std::size_t>(index)];
        // The strict comparison gives equal scores to the earlier candidate and passes over NaN,
        // which compares false.
        if (score > best) {
            best = score;
            winner = index;
        }
    }
    return catalog.bopomofo(winner);
}

}  // namespace

// Input arrays that change from target to target. runModel creates them on first use and
// overwrites them in place afterwards, so one sentence with many targets does not allocate them
// anew.
struct MandarinG2pwModel::TargetInputs {
    std::shared_ptr<ml::MultiArray> phonemeMask;
    std::shared_ptr<ml::MultiArray> charIds;
    std::shared_ptr<ml::MultiArray> positionIds;
};

// These strings are the tensor names of the model. runModel spells the same names as literals, so
// a renamed tensor has to be changed in both places.
const char* MandarinG2pwModel::featureName(Feature feature) {
    switch (feature) {
        case Feature::inputIds: return "input_ids";
        case Feature::attentionMask: return "attention_mask";
        case Feature::tokenTypeIds: return "token_type_ids";
        case Feature::phonemeMask: return "phoneme_mask";
        case Feature::charIds: return "char_ids";
        case Feature::positionIds: return "position_ids";
        case Feature::probs: return "probs";
    }
    return "";
}

// The reverse of featureName, by exact comparison; an unknown name gives nothing.
std::optional<MandarinG2pwModel::Feature> MandarinG2pwModel::featureNamed(const std::string& name) {
    for (const auto feature : allFeatures) {
        if (name == featureName(feature)) return feature;
    }
    return std::nullopt;
}

MandarinG2pwModel::InferenceError MandarinG2pwModel::InferenceError::missingOutput(const std::string& name) {
    return InferenceError(Case::missingOutput, "g2pW model output '" + name + "' is missing");
}

MandarinG2pwModel::InferenceError MandarinG2pwModel::InferenceError::shapeMismatch(const std::string& detail) {
    return InferenceError(Case::shapeMismatch, "g2pW shape mismatch: " + detail);
}

MandarinG2pwModel::InferenceError MandarinG2pwModel::InferenceError::signatureMismatch(const std::string& detail) {
    return InferenceError(Case::signatureMismatch, "g2pW model signature mismatch: " + detail);
}

// Checks the model before its first run, so a wrong file fails at construction and not in the
// middle of a sentence. Returns the sequence length if the model fixes one: an input_ids shape of
// {1, 512} gives 512, while a last dimension of -1 gives nothing and leaves the constructor's
// default in force.
std::optional<std::int64_t> MandarinG2pwModel::validateSignature(const ml::ModelDescription& description,
                                                                 std::size_t labelCount) {
    for (const auto feature : allFeatures) {
        // probs is the output, looked up separately below; demanding it as an input would reject a
        // fitting model.
        if (feature == Feature::probs) continue;
        if (!description.inputDescriptionsByName.contains(featureName(feature))) {
            throw InferenceError::signatureMismatch(std::string("missing input '") + featureName(feature) + "'");
        }
    }
    const auto probs = description.outputDescriptionsByName.find("probs");
    if (probs == description.outputDescriptionsByName.end()) {
        throw InferenceError::signatureMismatch("missing output 'probs'");
    }
    // A symbolic dimension (-1) states nothing.
    const auto& probsShape = probs->second.shape;
    // Scores are indexed by catalogue position, so a different label count would pair scores with
    // the wrong labels.
    if (!probsShape.empty() && probsShape.back() >= 0 && probsShape.back() != static_cast<std::int64_t>(labelCount)) {
        throw InferenceError::signatureMismatch(fmt::format("model emits {} labels but POLYPHONIC_CHARS.txt defines {}",
                                                            probsShape.back(), labelCount));
    }
    const auto& idsShape = description.inputDescriptionsByName.at("input_ids").shape;
    if (idsShape.empty() || idsShape.back() < 0) return std::nullopt;
    // The tokenizer needs room for [CLS] and [SEP].
    if (idsShape.back() < 2) {
        throw InferenceError::signatureMismatch(
            fmt::format("model takes {} tokens per sentence, fewer than the 2 the brackets need", idsShape.back()));
    }
    return idsShape.back();
}

// maxLength_ is computed from model_ and catalog_, so both must be declared before it in the
// class: members are initialised in declaration order, not in the order written here. The model
// pointer must not be null, as it is dereferenced at once.
MandarinG2pwModel::MandarinG2pwModel(std::shared_ptr<const ml::Model> model, MandarinBertTokenizer tokenizer,
                                     MandarinPolyphoneCatalog catalog, std::int64_t defaultMaxLength)
    : model_(std::move(model)),
      tokenizer_(std::move(tokenizer)),
      catalog_(std::move(catalog)),
      maxLength_(validateSignature(model_->modelDescription(), catalog_.labels().size()).value_or(defaultMaxLength)) {
    // A length fixed by the model has already passed this test in validateSignature, so this
    // catches a default that is too small.
    if (maxLength_ < 2) throw std::invalid_argument("g2pW sequence length must be at least 2");
}

// Expects vocab.txt, POLYPHONIC_CHARS.txt and g2pw.onnx side by side in the folder. The sequence
// default comes from the constructor's declaration, since no length is passed.
std::shared_ptr<MandarinG2pwModel> MandarinG2pwModel::load(const std::filesystem::path& folder) {
    auto tokenizer = MandarinBertTokenizer::load(folder / "vocab.txt");
    auto catalog = MandarinPolyphoneCatalog::load(folder / "POLYPHONIC_CHARS.txt");
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuOnly;
    auto model = ml::Model::load(folder / "g2pw.onnx", configuration);
    return std::make_shared<MandarinG2pwModel>(std::move(model), std::move(tokenizer), std::move(catalog));
}

// Runs one prediction for one target and returns the scores as a flat list. The three sentence
// arrays are shared between targets, and target carries the reusable ones. It takes no lock
// itself; disambiguate calls it with mutex_ held.
std::vector<float> MandarinG2pwModel::runModel(const std::shared_ptr<ml::MultiArray>& inputIds,
                                               const std::shared_ptr<ml::MultiArray>& attentionMask,
                                               const std::shared_ptr<ml::MultiArray>& tokenTypeIds,
                                               TargetInputs& target, const std::vector<float>& phonemeMask,
                                               std::int32_t charIndex, std::int32_t tokenPosition) const {
    const std::vector<std::int64_t> maskShape = {1, static_cast<std::int64_t>(phonemeMask.size())};
    // The buffer is reused as long as the mask keeps its length; another length needs a new array,
    // because the copy below writes phonemeMask.size() floats without checking room.
    if (!target.phonemeMask || target.phonemeMask->shape() != maskShape) {
        target.phonemeMask = g2pwTensor(maskShape, phonemeMask, ml::DataType::float32);
    } else if (!phonemeMask.empty()) {
        std::memcpy(target.phonemeMask->dataPointer(), phonemeMask.data(), phonemeMask.size() * sizeof(float));
    }
    if (!target.charIds) target.charIds = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    if (!target.positionIds) {
        target.positionIds = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    }
    target.charIds->data<std::int32_t>()[0] = charIndex;
    target.positionIds->data<std::int32_t>()[0] = tokenPosition;
    const ml::DictionaryFeatureProvider input({
        {"input_ids", inputIds},
        {"attention_mask", attentionMask},
        {"token_type_ids", tokenTypeIds},
        {"phoneme_mask", target.phonemeMask},
        {"char_ids", target.charIds},
        {"position_ids", target.positionIds},
    });
    const auto output = model_->prediction(input);
    const auto probs = output.multiArrayValue("probs");
    if (!probs) throw InferenceError::missingOutput("probs");
    std::vector<float> scores(static_cast<std::size_t>(probs->count()));
    // A plain copy is right just for gapless 32-bit floats. Any other type or layout goes element
    // by element through value(), which costs more but yields the same flat order.
    if (probs->dataType() == ml::DataType::float32 && probs->isContiguous()) {
        if (!scores.empty()) std::memcpy(scores.data(), probs->dataPointer(), scores.size() * sizeof(float));
    } else {
        for (std::size_t i = 0; i < scores.size(); ++i) {
            scores[i] = static_cast<float>(probs->value(static_cast<std::int64_t>(i)));
        }
    }
    return scores;
}

// Answers map a position in chars to a label. A target missing from dictReadings is decided
// freely; one with an entry is decided within it, or skipped if the entry gives no constraint.
// Positions out of range and characters unknown to the catalogue are skipped, not reported.
std::map<std::int64_t, std::string> MandarinG2pwModel::disambiguate(
    const std::vector<std::string>& chars, const std::vector<std::int64_t>& targets,
    const std::map<std::int64_t, std::vector<MandarinPinyinNormalizer::Syllable>>& dictReadings) {
    std::map<std::int64_t, std::string> answers;
    if (targets.empty()) return answers;
    const std::lock_guard lock(mutex_);
    // One encoding serves all targets of the sentence, since they differ just in mask, character
    // index and token position.
    const auto encoded = tokenizer_.encode(chars, maxLength_);
    const std::vector<std::int64_t> sentenceShape = {1, static_cast<std::int64_t>(encoded.inputIds.size())};
    const auto inputIds = g2pwTensor(sentenceShape, encoded.inputIds, ml::DataType::int32);
    const auto attentionMask = g2pwTensor(sentenceShape, encoded.attentionMask, ml::DataType::int32);
    const auto tokenTypeIds = g2pwTensor(sentenceShape, encoded.tokenTypeIds, ml::DataType::int32);
    const auto labelCount = catalog_.labels().size();
    TargetInputs targetInputs;
    std::vector<float> mask(labelCount);
    for (const auto t : targets) {
        // The token positions are tested apart from chars, because the position is read by the
        // same index further down and that list need not be as long.
        if (t < 0 || t >= static_cast<std::int64_t>(chars.size()) ||
            t >= static_cast<std::int64_t>(encoded.tokenPositionForChar.size())) {
            continue;
        }
        const auto& character = chars[static_cast<std::size_t>(t)];
        const auto candidates = catalog_.candidates(character);
        if (!candidates || candidates->empty()) continue;
        const auto charIndex = catalog_.charIndex().find(character);
        if (charIndex == catalog_.charIndex().end()) continue;
        std::optional<G2pwConstraint> constraint;
        if (const auto readings = dictReadings.find(t); readings != dictReadings.end()) {
            constraint = g2pwConstraint(readings->second, *candidates, catalog_, character);
            if (!constraint) continue;
        }
        // The mask is reused between targets, so the ones left by the previous character must be
        // cleared first. With five labels and candidates 1 and 3 it becomes 0, 1, 0, 1, 0.
        std::fill(mask.begin(), mask.end(), 0.0F);
        for (const auto index : *candidates) {
            if (index >= 0 && static_cast<std::size_t>(index) < labelCount) mask[static_cast<std::size_t>(index)] = 1.0F;
        }
        const auto scores = runModel(inputIds, attentionMask, tokenTypeIds, targetInputs, mask,
                                     static_cast<std::int32_t>(charIndex->second),
                                     static_cast<std::int32_t>(encoded.tokenPositionForChar[static_cast<std::size_t>(t)]));
        const auto answer = constraint ? g2pwConstrainedPick(*constraint, scores)
                                       : g2pwUnconstrainedPick(*candidates, scores, catalog_);
        if (answer) answers[t] = *answer;
    }
    return answers;
}

}  // namespace ombrisonic
