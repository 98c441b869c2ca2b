#pragma once
// What Home and the tray say about a start of live listening that did not
// happen: the problem while it still holds, and the page that leads out of
// it. Pure functions. Main thread only.

#include "talvero/AppSection.h"
#include "talvero/LiveStartProblem.h"
#include "talvero/PermissionsCenter.h"

#include <optional>
#include <string>

namespace talvero {
class ModelStore;
class SettingsStore;
}  // namespace talvero

namespace talvero::pages {

struct LiveStartNotice {
    LiveStartProblem::Kind kind;
    std::string text;         // the problem and what to do
    std::string actionLabel;  // the button to the page that helps: "Models" or "Settings"
    AppSection destination;
    friend bool operator==(const LiveStartNotice&, const LiveStartNotice&) = default;
};

// None while listening, without a problem, once a missing model is
// installed (the selected one, as `selectedModelInstalled` tells) or once
// the microphone that was missing works (`microphone`, the state now). A
// microphone still missing is told as it stands now, not as it was at the
// start (`soundSettings`: the desktop has a sound settings program).
std::optional<LiveStartNotice> liveStartNotice(bool isLiveListening, const std::optional<LiveStartProblem>& problem,
                                               bool selectedModelInstalled,
                                               PermissionsCenter::MicrophoneState microphone,
                                               bool soundSettings);

// Whether the model live listening would use is installed now.
bool selectedModelInstalled(const SettingsStore& settings, const ModelStore& models);

// The tray's disabled status line: the live status while listening, why
// the last start did not happen while that holds, else "Live listening is off".
std::string liveStatusLine(bool isLiveListening, const std::string& liveStatus,
                           const std::optional<LiveStartNotice>& notice);

}  // namespace talvero::pages
