/*
 * Renders one set of timings as a text block or as JSON, and reads that JSON back. The key names
 * are spelled out in both toJson and fromJson, so they must change together. The GPU figure is
 * optional throughout: the text shows N/A, the JSON omits it, and reading accepts it as absent or
 * null.
 */
#include "ombrisonic/foundation/ASRPerformanceMetrics.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ombrisonic {

std::string ASRPerformanceMetrics::summary() const {
    const std::string gpu = gpuUtilization ? fmt::format("{:.1f}%", *gpuUtilization) : "N/A";
    return fmt::format(
        "Performance Metrics:\n"
        "- Preprocessor: {:.3f}s\n"
        "- Encoder: {:.3f}s\n"
        "- Decoder: {:.3f}s\n"
        "- Total: {:.3f}s\n"
        "- RTFx: {:.1f}x real-time\n"
        "- Peak Memory: {:.1f} MB\n"
        "- GPU Utilization: {}",
        preprocessorTime, encoderTime, decoderTime, totalProcessingTime, rtfx, peakMemoryMB, gpu);
}

std::string ASRPerformanceMetrics::toJson() const {
    // dump() writes a NaN or infinite number as null.
    nlohmann::json object{{"preprocessorTime", preprocessorTime}, {"encoderTime", encoderTime},
                          {"decoderTime", decoderTime},           {"totalProcessingTime", totalProcessingTime},
                          {"rtfx", rtfx},                         {"peakMemoryMB", peakMemoryMB}};
    if (gpuUtilization) object["gpuUtilization"] = *gpuUtilization;
    return object.dump();
}

ASRPerformanceMetrics ASRPerformanceMetrics::fromJson(const std::string& json) {
    try {
        const auto object = nlohmann::json::parse(json);
        // This is not a JSON library exception, so it passes the catch below unchanged.
        if (!object.is_object()) throw std::invalid_argument("performance metrics: not a JSON object");
        ASRPerformanceMetrics metrics;
        // A missing key or a non-numeric value throws here and for the other required fields;
        // unknown keys are ignored.
        metrics.preprocessorTime = object.at("preprocessorTime").get<double>();
        metrics.encoderTime = object.at("encoderTime").get<double>();
        metrics.decoderTime = object.at("decoderTime").get<double>();
        metrics.totalProcessingTime = object.at("totalProcessingTime").get<double>();
        metrics.rtfx = object.at("rtfx").get<float>();
        metrics.peakMemoryMB = object.at("peakMemoryMB").get<float>();
        if (const auto gpu = object.find("gpuUtilization"); gpu != object.end() && !gpu->is_null()) {
            metrics.gpuUtilization = gpu->get<float>();
        }
        return metrics;
    } catch (const nlohmann::json::exception& error) {
        // Callers see std::invalid_argument for malformed text and for bad fields alike, with the
        // library's message kept.
        throw std::invalid_argument(std::string("performance metrics: ") + error.what());
    }
}

}  // namespace ombrisonic
