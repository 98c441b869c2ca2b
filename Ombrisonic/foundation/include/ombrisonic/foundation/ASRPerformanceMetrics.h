#pragma once
// Timing and memory figures of one transcription.

#include <optional>
#include <string>

namespace ombrisonic {

struct ASRPerformanceMetrics {
    double preprocessorTime = 0;     // seconds
    double encoderTime = 0;          // seconds
    double decoderTime = 0;          // seconds
    double totalProcessingTime = 0;  // seconds
    float rtfx = 0;                  // audio duration / processing time
    float peakMemoryMB = 0;
    std::optional<float> gpuUtilization;  // percent

    // Eight lines joined by "\n", no final line feed.
    std::string summary() const;

    // A JSON object keyed by the field names; gpuUtilization only when present.
    std::string toJson() const;
    // Requires the six always-present fields; other keys are ignored. Throws
    // std::invalid_argument naming the problem on malformed input.
    static ASRPerformanceMetrics fromJson(const std::string& json);

    bool operator==(const ASRPerformanceMetrics&) const = default;
};

}  // namespace ombrisonic
