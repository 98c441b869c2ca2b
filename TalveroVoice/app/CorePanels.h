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

namespace talvero::desktop {
class WaylandOverlays;
}

namespace talvero::app {

// `overlays`: the layer shell's surfaces the panels draw into (null: windows of their own).
std::shared_ptr<CapsulePanel> makeRecordingPanel(SettingsStore& settings,
                                                 std::shared_ptr<desktop::WaylandOverlays> overlays = {});
std::shared_ptr<CapsulePanel> makeLivePanel(SettingsStore& settings,
                                            std::shared_ptr<desktop::WaylandOverlays> overlays = {});
std::shared_ptr<StatusPanel> makeStatusPanel(SettingsStore& settings, std::shared_ptr<TimerScheduler> timers,
                                             std::shared_ptr<desktop::WaylandOverlays> overlays = {});

}  // namespace talvero::app
