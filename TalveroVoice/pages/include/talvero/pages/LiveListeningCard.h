#pragma once
// The "Live listening" card's logic: its status row, the background switch's
// write side, "Start" and "Stop", and the five option rows. Main thread only.

#include "talvero/pages/SettingSwitchRow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvero {
class AppEnvironment;
}

namespace talvero::pages {

struct LiveStatusRow {
    bool listening;    // success dot and "Stop"; else warning dot and "Start"
    std::string text;  // "Listening now", else the environment's status unchanged
    friend bool operator==(const LiveStatusRow&, const LiveStatusRow&) = default;
};

// Shown while listening or while the setting is on; absent otherwise.
std::optional<LiveStatusRow> liveStatusRow(bool isLiveListening, bool liveModeEnabled, const std::string& liveStatus);

// The switch: stores the setting, then stops (persisting, with the cue) or
// starts an interactive live listening whose outcome the environment shows.
void setLiveMode(AppEnvironment& environment, bool value);
// "Start": the setting on, then the same start.
void startLiveFromCard(AppEnvironment& environment);
// "Stop": the stop with persist and feedback; it turns the setting off itself.
void stopLiveFromCard(AppEnvironment& environment);

// Insert, save, wake word, pause during audio, live capsule.
const std::vector<SettingSwitchRow>& liveOptionRows();

}  // namespace talvero::pages
