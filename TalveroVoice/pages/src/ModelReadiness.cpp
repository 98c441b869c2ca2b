/*
 * Turns a model's install state into a ready flag, a short label and a sentence that says what to
 * do next. Installed is the one ready state; the others are tested in turn, and a state that
 * matches none of them is answered as not installed.
 */
#include "talvero/pages/ModelReadiness.h"

#include <algorithm>
#include <cmath>

namespace talvero::pages {

namespace {

// Truncated, as the progress label shows it.
std::string percentText(double fraction) {
    // Cut, not rounded, so 0.999 gives 99% and 100% waits for a full 1.0. Values outside 0 to 1
    // are clamped, and NaN or infinity gives 0%, since converting those to an integer is
    // undefined.
    const double percent = std::isfinite(fraction) ? std::trunc(std::clamp(fraction, 0.0, 1.0) * 100.0) : 0.0;
    return std::to_string(static_cast<long long>(percent)) + "%";
}

}  // namespace

ModelReadiness modelReadiness(const ModelDescriptor& model, const ModelInstallState& state) {
    if (state.isInstalled()) return {true, model.name, {}};
    if (const auto* downloading = std::get_if<ModelInstallState::Downloading>(&state.value)) {
        // Formatted once so that the label and the sentence show the same figure.
        const std::string percent = percentText(downloading->fraction);
        return {false, "Installing · " + percent,
                model.name + " is still installing (" + percent + "). Dictation works once it is done."};
    }
    if (const auto* failed = std::get_if<ModelInstallState::Failed>(&state.value)) {
        // The message is written for the place beside Retry; here it says where that is.
        return {false, "Install failed",
                model.name + " did not install; Retry is on the Models page. " + failed->message};
    }
    if (const auto* partial = std::get_if<ModelInstallState::Partial>(&state.value)) {
        const std::string percent = percentText(partial->fraction);
        return {false, "Download paused · " + percent,
                "The download of " + model.name + " stopped at " + percent +
                    ". Press Resume on the Models page to finish it."};
    }
    if (const auto* damaged = std::get_if<ModelInstallState::Damaged>(&state.value)) {
        // The stored message is shown as it is, without the model's name or a page added.
        return {false, "Model damaged", damaged->message};
    }
    return {false, "Install a model",
            "Dictation needs a speech model: install " + model.name + " on the Models page."};
}

}  // namespace talvero::pages
