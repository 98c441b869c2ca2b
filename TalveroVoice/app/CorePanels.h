#pragma once
// The core's floating panels over the Qt controllers of the user interface:
// each capsule reads an overlay state that mirrors the environment's levels,
// time, previews and live status for as long as the capsule is shown.
// Main thread only.

#include "talvero/HUDPanels.h"
#include "talvero/TimerScheduler.h"

#include <memory>

namespace talvero {
class SettingsStore;
}

namespace talvero::app {

std::shared_ptr<CapsulePanel> makeRecordingPanel(SettingsStore& settings);
std::shared_ptr<CapsulePanel> makeLivePanel(SettingsStore& settings);
std::shared_ptr<StatusPanel> makeStatusPanel(SettingsStore& settings, std::shared_ptr<TimerScheduler> timers);

}  // namespace talvero::app
