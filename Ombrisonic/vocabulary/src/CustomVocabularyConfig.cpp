/*
 * Converts the custom vocabulary configuration to and from JSON. Optional settings that are unset
 * are left out on writing, and read back as unset, so a round trip does not turn them into
 * explicit values. Defaults are not filled in here.
 */
#include "ombrisonic/vocabulary/CustomVocabularyConfig.h"

#include <nlohmann/json.hpp>

namespace ombrisonic {

template <typename T>
static std::optional<T> optionalJsonField(const nlohmann::json& object, const char* key) {
    // A missing key and an explicit null both mean unset. A value of the wrong type is not treated
    // as unset: get throws.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return found->get<T>();
}

template <typename T>
static void putJsonField(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

CustomVocabularyConfig CustomVocabularyConfig::decode(const std::string& json) {
    const auto document = nlohmann::json::parse(json);
    CustomVocabularyConfig config;
    config.alpha = optionalJsonField<float>(document, "alpha");
    config.minCtcScore = optionalJsonField<float>(document, "minCtcScore");
    config.minSimilarity = optionalJsonField<float>(document, "minSimilarity");
    config.minCombinedConfidence = optionalJsonField<float>(document, "minCombinedConfidence");
    config.minTermLength = optionalJsonField<std::int64_t>(document, "minTermLength");
    // "terms" is required, and so is "text" in each entry; at() throws when either is missing. An
    // empty list is accepted.
    for (const auto& term : document.at("terms").get<std::vector<nlohmann::json>>()) {
        // The term's constructor limits minSimilarity to 0 to 1, so a value of 1.4 in the file is
        // held, and later written, as 1.0.
        config.terms.emplace_back(term.at("text").get<std::string>(), optionalJsonField<float>(term, "weight"),
                                  optionalJsonField<std::vector<std::string>>(term, "aliases"),
                                  optionalJsonField<std::vector<std::int64_t>>(term, "tokenIds"),
                                  optionalJsonField<std::vector<std::int64_t>>(term, "ctcTokenIds"),
                                  optionalJsonField<float>(term, "minSimilarity"));
    }
    return config;
}

std::string CustomVocabularyConfig::encode() const {
    nlohmann::json document = nlohmann::json::object();
    putJsonField(document, "alpha", alpha);
    // Created even when there are no terms, because decode rejects a document without this key.
    auto& list = document["terms"] = nlohmann::json::array();
    for (const auto& term : terms) {
        nlohmann::json object{{"text", term.text()}};
        putJsonField(object, "weight", term.weight());
        putJsonField(object, "aliases", term.aliases());
        putJsonField(object, "tokenIds", term.tokenIds());
        putJsonField(object, "ctcTokenIds", term.ctcTokenIds());
        putJsonField(object, "minSimilarity", term.minSimilarity());
        list.push_back(std::move(object));
    }
    putJsonField(document, "minCtcScore", minCtcScore);
    putJsonField(document, "minSimilarity", minSimilarity);
    putJsonField(document, "minCombinedConfidence", minCombinedConfidence);
    putJsonField(document, "minTermLength", minTermLength);
    // The json object sorts its keys, so the order of the calls above does not affect the output.
    // dump throws if a string is not valid UTF-8.
    return document.dump();
}

}  // namespace ombrisonic
