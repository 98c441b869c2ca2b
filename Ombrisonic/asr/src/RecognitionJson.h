#pragma once
// JSON forms of the recognition value types, shared by their toJson/fromJson so that
// nested values use their own forms. Readers throw nlohmann::json::exception or
// std::invalid_argument; the public fromJson functions turn both into std::invalid_argument.

#include "ombrisonic/asr/ASRResult.h"
#include "ombrisonic/asr/RescoringResult.h"
#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/WordTiming.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace ombrisonic::detail {

nlohmann::json tokenTimingToJson(const TokenTiming& timing);
TokenTiming tokenTimingFromJson(const nlohmann::json& object);

nlohmann::json rescoringResultToJson(const RescoringResult& result);
RescoringResult rescoringResultFromJson(const nlohmann::json& object);

// Parses `json` with `read`, reporting every failure as std::invalid_argument prefixed by `what`.
template <typename Read>
auto parseJsonObject(const std::string& json, const char* what, Read read) {
    try {
        const auto object = nlohmann::json::parse(json);
        if (!object.is_object()) throw std::invalid_argument("not a JSON object");
        return read(object);
    } catch (const nlohmann::json::exception& error) {
        throw std::invalid_argument(std::string(what) + ": " + error.what());
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(std::string(what) + ": " + error.what());
    }
}

}  // namespace ombrisonic::detail
