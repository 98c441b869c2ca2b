/*
 * Turns a remembered live start problem into a notice with a text, a button label and the section
 * it leads to, and words the one-line live status. A notice is dropped once listening runs, or
 * once the model or microphone it complains about is in order. The status line takes the finished
 * notice, so a problem that was dropped also stops showing there.
 */
#include "talvero/pages/LiveStartNotice.h"

#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/MicrophoneTexts.h"

namespace talvero::pages {

std::optional<LiveStartNotice> liveStartNotice(bool isLiveListening, const std::optional<LiveStartProblem>& problem,
                                               bool selectedModelInstalled,
                                               PermissionsCenter::MicrophoneState microphone, bool soundSettings) {
    if (isLiveListening || !problem) return std::nullopt;
    switch (problem->kind) {
        case LiveStartProblem::Kind::modelMissing: {
            // The problem was recorded at the failed start; a model installed since then makes it
            // out of date.
            if (selectedModelInstalled) return std::nullopt;
            const std::string wayOut = problem->wayOut.empty() ? "" : " " + problem->wayOut;
            return LiveStartNotice{problem->kind, problem->message + wayOut, "Models", AppSection::models};
        }
        case LiveStartProblem::Kind::microphoneNeeded: {
            if (microphone == PermissionsCenter::MicrophoneState::granted) return std::nullopt;
            // Worded from the microphone's present state and not from the stored message, so the
            // advice follows a change such as no input becoming a silent one.
            const MicrophoneHelp help = microphoneHelp(microphone, soundSettings);
            return LiveStartNotice{problem->kind, help.status + " " + help.how, "Settings", AppSection::settings};
        }
        // No present state is checked for a failed capture, so its notice stays until listening
        // starts or the problem is cleared.
        case LiveStartProblem::Kind::captureFailed: break;
    }
    const std::string wayOut = problem->wayOut.empty() ? "" : " " + problem->wayOut;
    return LiveStartNotice{problem->kind, problem->message + wayOut, "Settings", AppSection::settings};
}

bool selectedModelInstalled(const SettingsStore& settings, const ModelStore& models) {
    // The stored ID is resolved through the catalog's selection first, so the lookup uses the ID
    // of the model that selection yields.
    return models.installedIDs.get().count(ModelDescriptor::selected(settings.defaultModelID.get()).id) != 0;
}

std::string liveStatusLine(bool isLiveListening, const std::string& liveStatus,
                           const std::optional<LiveStartNotice>& notice) {
    if (isLiveListening) return liveStatus;
    if (!notice) return "Live listening is off";
    switch (notice->kind) {
        case LiveStartProblem::Kind::modelMissing:
            return "Not started: install a speech model";
        case LiveStartProblem::Kind::microphoneNeeded:
            return "Not started: the microphone cannot be used";
        case LiveStartProblem::Kind::captureFailed:
            return "Not started: the microphone did not start";
    }
    return "Live listening is off";
}

}  // namespace talvero::pages
