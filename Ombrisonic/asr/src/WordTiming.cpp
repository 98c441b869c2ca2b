/*
 * Converts a word timing to and from JSON, where reading needs all three keys with matching types,
 * ignores extra keys and lists the values in field order.
 */
#include "ombrisonic/asr/WordTiming.h"

#include "RecognitionJson.h"

namespace ombrisonic {

std::string WordTiming::toJson() const {
    return nlohmann::json{{"word", word}, {"startTime", startTime}, {"endTime", endTime}}.dump();
}

WordTiming WordTiming::fromJson(const std::string& json) {
    return detail::parseJsonObject(json, "word timing", [](const nlohmann::json& object) {
        return WordTiming{object.at("word").get<std::string>(), object.at("startTime").get<double>(),
                          object.at("endTime").get<double>()};
    });
}

}  // namespace ombrisonic
