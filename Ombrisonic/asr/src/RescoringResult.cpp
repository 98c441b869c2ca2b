/*
 * Turns a rescoring result into JSON text and back. Writing leaves out optional fields that are
 * unset, and reading takes a missing key and an explicit null alike as unset, so a round trip
 * keeps them empty. The public toJson and fromJson wrap the detail functions, which work on JSON
 * objects so that other forms can nest a result.
 */
#include "ombrisonic/asr/RescoringResult.h"

#include "RecognitionJson.h"

namespace ombrisonic {
namespace {

nlohmann::json rangeToJson(const RescoringResult::Range& range) {
    return nlohmann::json::array({range.lowerBound, range.upperBound});
}

// Expects a two-element array in the order lower, upper, as rangeToJson writes it; another shape
// throws rather than counting as unset.
std::optional<RescoringResult::Range> optionalRange(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_array() || found->size() != 2) {
        throw std::invalid_argument(std::string(key) + " is not a pair of integers");
    }
    RescoringResult::Range range{found->at(0).get<std::int64_t>(), found->at(1).get<std::int64_t>()};
    // Equal bounds pass: [4, 4] is accepted, while [5, 4] throws.
    if (range.lowerBound > range.upperBound) {
        throw std::invalid_argument(std::string(key) + " has its lower bound above its upper bound");
    }
    return range;
}

template <typename T>
std::optional<T> optionalValue(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return found->get<T>();
}

}  // namespace

namespace detail {

nlohmann::json rescoringResultToJson(const RescoringResult& result) {
    nlohmann::json object{{"originalWord", result.originalWord}, {"originalScore", result.originalScore}};
    if (result.replacementWord) object["replacementWord"] = *result.replacementWord;
    if (result.replacementScore) object["replacementScore"] = *result.replacementScore;
    object["shouldReplace"] = result.shouldReplace;
    object["reason"] = result.reason;
    if (result.wordRange) object["wordRange"] = rangeToJson(*result.wordRange);
    if (result.tokenRange) object["tokenRange"] = rangeToJson(*result.tokenRange);
    return object;
}

// The four fields read with at() are required, and a missing one throws a JSON exception. fromJson
// reaches this through parseJsonObject, which turns that into std::invalid_argument; a direct
// caller sees both exception types.
RescoringResult rescoringResultFromJson(const nlohmann::json& object) {
    if (!object.is_object()) throw std::invalid_argument("rescoring result is not a JSON object");
    RescoringResult result;
    result.originalWord = object.at("originalWord").get<std::string>();
    result.originalScore = object.at("originalScore").get<float>();
    result.replacementWord = optionalValue<std::string>(object, "replacementWord");
    result.replacementScore = optionalValue<float>(object, "replacementScore");
    result.shouldReplace = object.at("shouldReplace").get<bool>();
    result.reason = object.at("reason").get<std::string>();
    result.wordRange = optionalRange(object, "wordRange");
    result.tokenRange = optionalRange(object, "tokenRange");
    return result;
}

}  // namespace detail

std::string RescoringResult::toJson() const { return detail::rescoringResultToJson(*this).dump(); }

RescoringResult RescoringResult::fromJson(const std::string& json) {
    return detail::parseJsonObject(json, "rescoring result", detail::rescoringResultFromJson);
}

}  // namespace ombrisonic
