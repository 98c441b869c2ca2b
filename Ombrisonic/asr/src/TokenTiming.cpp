/*
 * Converts a token timing to and from JSON, with the member functions wrapping the detail
 * functions so that other code can embed the same object in larger documents.
 */
#include "ombrisonic/asr/TokenTiming.h"

#include "RecognitionJson.h"

namespace ombrisonic {

namespace detail {

nlohmann::json tokenTimingToJson(const TokenTiming& timing) {
    return nlohmann::json{{"token", timing.token},
                          {"tokenId", timing.tokenId},
                          {"startTime", timing.startTime},
                          {"endTime", timing.endTime},
                          {"confidence", timing.confidence}};
}

// Every key is required: at() throws on a missing one and get() on a mismatched type, while extra
// keys are ignored. The values are listed in the field order of TokenTiming.
TokenTiming tokenTimingFromJson(const nlohmann::json& object) {
    if (!object.is_object()) throw std::invalid_argument("token timing is not a JSON object");
    return TokenTiming{object.at("token").get<std::string>(), object.at("tokenId").get<std::int64_t>(),
                       object.at("startTime").get<double>(), object.at("endTime").get<double>(),
                       object.at("confidence").get<float>()};
}

}  // namespace detail

std::string TokenTiming::toJson() const { return detail::tokenTimingToJson(*this).dump(); }

TokenTiming TokenTiming::fromJson(const std::string& json) {
    return detail::parseJsonObject(json, "token timing", detail::tokenTimingFromJson);
}

}  // namespace ombrisonic
