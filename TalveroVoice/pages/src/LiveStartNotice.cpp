#include "talvero/pages/LiveStartNotice.h"

#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"

namespace talvero::pages {

std::optional<LiveStartNotice> liveStartNotice(bool isLiveListening, const std::optional<LiveStartProblem>& problem,
                                               bool selectedModelInstalled) {
    if (isLiveListening || !problem) return std::nullopt;
    const bool modelMissing = problem->kind == LiveStartProblem::Kind::modelMissing;
    if (modelMissing && selectedModelInstalled) return std::nullopt;
    std::string text = problem->message;
    if (!problem->wayOut.empty()) text += " " + problem->wayOut;
    if (modelMissing) return LiveStartNotice{problem->kind, text, "Models", AppSection::models};
    return LiveStartNotice{problem->kind, text, "Settings", AppSection::settings};
}

bool selectedModelInstalled(const SettingsStore& settings, const ModelStore& models) {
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
