/*
 * Builds the wording of the dictation log records from durations, the model ID and the delivery
 * outcome. The transcribed text in the output is left out, and the finished string is returned for
 * the caller to log.
 */
#include "DictationLog.h"

#include <charconv>
#include <cmath>

namespace talvero::dictationlog {

std::string seconds(double value) {
    // Infinity and NaN are logged as "0.00 s".
    if (!std::isfinite(value)) value = 0;
    char buffer[32];
    // to_chars ignores the process locale (Qt sets it from the environment).
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, written.ptr) + " s";
}

std::string transcribed(const TranscriptionOutput& output, double duration, bool noText,
                        const std::optional<InsertionOutcome>& insertion, const std::string& reason) {
    std::string delivery = "shown in the window, not inserted";
    // Checked first, so an insertion outcome passed along with noText is ignored.
    if (noText) {
        delivery = "no text to deliver (no speech, or a voice command)";
    } else if (insertion == InsertionOutcome::inserted) {
        delivery = "typed into the focused window";
    } else if (insertion == InsertionOutcome::copied) {
        delivery = "copied to the clipboard";
    } else if (insertion == InsertionOutcome::copiedAfterFailure) {
        delivery = "typing stopped part-way; copied to the clipboard";
    }
    // The reason explains why typing did not happen or finish, so it is left off after a
    // successful insertion.
    if (!noText && insertion && insertion != InsertionOutcome::inserted && !reason.empty()) delivery += ": " + reason;
    return "dictation: transcribed " + seconds(duration) + " of audio with " + output.modelID + " in " +
           seconds(output.processingTime) + "; " + delivery;
}

}  // namespace talvero::dictationlog
