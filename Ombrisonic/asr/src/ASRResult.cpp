/*
 * Holds a recognition result's derived figures, its copy with rescored text, and its conversion to
 * and from JSON. Writing and reading mirror each other: optional parts are left out when absent,
 * and a missing or null key reads back as absent. Nested types go through the shared helpers of
 * RecognitionJson.h or their own toJson and fromJson.
 */
#include "ombrisonic/asr/ASRResult.h"

#include "RecognitionJson.h"

#include <utility>

namespace ombrisonic {

// Audio length divided by processing time, so larger is faster: a duration of 30 handled in 2
// gives 15.
float ASRResult::rtfx() const noexcept {
    return static_cast<float>(duration) / static_cast<float>(processingTime);
}

// Works on a copy and leaves this result as it was. The three lists are replaced outright, so
// passing nullopt clears an earlier value. Timings and confidence are carried over and still
// describe the tokens from before the rescoring.
ASRResult ASRResult::withRescoring(std::string newText, std::optional<std::vector<std::string>> detectedTerms,
                                   std::optional<std::vector<std::string>> appliedTerms,
                                   std::optional<std::vector<RescoringResult>> replacements) const {
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detectedTerms);
    copy.ctcAppliedTerms = std::move(appliedTerms);
    copy.ctcReplacements = std::move(replacements);
    return copy;
}

std::string ASRResult::toJson() const {
    nlohmann::json object{{"text", text}, {"confidence", confidence}};
    object["duration"] = duration;
    object["processingTime"] = processingTime;
    if (tokenTimings) {
        // The reference is bound to the element inside the object, so the pushes below fill the
        // result in place. A present but empty list is written as [] and stays distinct from an
        // absent one.
        auto& array = object["tokenTimings"] = nlohmann::json::array();
        for (const auto& timing : *tokenTimings) array.push_back(detail::tokenTimingToJson(timing));
    }
    // The metrics serialize to a string; parsing it again nests them as an object instead of a
    // quoted string.
    if (performanceMetrics) object["performanceMetrics"] = nlohmann::json::parse(performanceMetrics->toJson());
    if (ctcDetectedTerms) object["ctcDetectedTerms"] = *ctcDetectedTerms;
    if (ctcAppliedTerms) object["ctcAppliedTerms"] = *ctcAppliedTerms;
    if (ctcReplacements) {
        auto& array = object["ctcReplacements"] = nlohmann::json::array();
        for (const auto& replacement : *ctcReplacements) array.push_back(detail::rescoringResultToJson(replacement));
    }
    // With its default settings dump throws if a string is not valid UTF-8.
    return object.dump();
}

ASRResult ASRResult::fromJson(const std::string& json) {
    return detail::parseJsonObject(json, "recognition result", [](const nlohmann::json& object) {
        ASRResult result;
        // These four keys are required: at() throws when one is missing.
        result.text = object.at("text").get<std::string>();
        result.confidence = object.at("confidence").get<float>();
        result.duration = object.at("duration").get<double>();
        result.processingTime = object.at("processingTime").get<double>();
        if (const auto found = object.find("tokenTimings"); found != object.end() && !found->is_null()) {
            std::vector<TokenTiming> timings;
            // get_ref throws when the value is not an array, so a wrongly typed list is not read
            // as an empty one.
            for (const auto& item : found->get_ref<const nlohmann::json::array_t&>()) {
                timings.push_back(detail::tokenTimingFromJson(item));
            }
            result.tokenTimings = std::move(timings);
        }
        if (const auto found = object.find("performanceMetrics"); found != object.end() && !found->is_null()) {
            result.performanceMetrics = ASRPerformanceMetrics::fromJson(found->dump());
        }
        if (const auto found = object.find("ctcDetectedTerms"); found != object.end() && !found->is_null()) {
            result.ctcDetectedTerms = found->get<std::vector<std::string>>();
        }
        if (const auto found = object.find("ctcAppliedTerms"); found != object.end() && !found->is_null()) {
            result.ctcAppliedTerms = found->get<std::vector<std::string>>();
        }
        if (const auto found = object.find("ctcReplacements"); found != object.end() && !found->is_null()) {
            std::vector<RescoringResult> replacements;
            for (const auto& item : found->get_ref<const nlohmann::json::array_t&>()) {
                replacements.push_back(detail::rescoringResultFromJson(item));
            }
            result.ctcReplacements = std::move(replacements);
        }
        return result;
    });
}

}  // namespace ombrisonic
