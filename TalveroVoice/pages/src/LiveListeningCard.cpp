/*
 * Decides which live listening status to show, switches live mode through the application
 * environment, and supplies the option rows as texts paired with pointers to settings members.
 * Starting and stopping from the card end in the same environment calls as the switch.
 */
#include "talvero/pages/LiveListeningCard.h"

#include "talvero/AppEnvironment.h"
#include "talvero/SettingsStore.h"

namespace talvero::pages {

std::optional<LiveStatusRow> liveStatusRow(bool isLiveListening, bool liveModeEnabled, const std::string& liveStatus) {
    // Listening wins over the stored mode; liveStatus appears while the mode is on but nothing
    // listens, and with both off there is no row.
    if (isLiveListening) return LiveStatusRow{true, "Listening now"};
    if (liveModeEnabled) return LiveStatusRow{false, liveStatus};
    return std::nullopt;
}

void setLiveMode(AppEnvironment& environment, bool value) {
    // Stored before the start, because a start that cannot go ahead stores the mode off again;
    // storing it afterwards would overwrite that.
    environment.services().settings->liveModeEnabled.set(value);
    if (value) {
        environment.startLiveListening(/*interactive=*/true);
    } else {
        environment.stopLiveListening(/*persist=*/true, /*feedback=*/true);
    }
}

void startLiveFromCard(AppEnvironment& environment) { setLiveMode(environment, true); }

void stopLiveFromCard(AppEnvironment& environment) {
    environment.stopLiveListening(/*persist=*/true, /*feedback=*/true);
}

const std::vector<SettingSwitchRow>& liveOptionRows() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<SettingSwitchRow> rows{
        {"Insert into the active app", "When off, live text is shown only in the capsule.", &SettingsStore::liveInsert},
        {"Save live transcripts", "Adds each finished sentence to History.", &SettingsStore::liveSaveHistory},
        {"Require \u201CTalvero\u201D wake word", "Only utterances that begin with the wake word are processed.",
         &SettingsStore::liveWakeWord},
        {"Pause while other audio plays",
         "Stops listening while videos, calls or music are playing through this computer.",
         &SettingsStore::livePauseDuringAudio},
        {"Show live capsule", "A floating control with the latest sentence and a stop button.",
         &SettingsStore::showLiveCapsule},
    };
    return rows;
}

}  // namespace talvero::pages
