#pragma once
// The "Quick start" card's logic: the captions of its three steps, the name on
// the microphone menu and the two-second-and-a-half microphone test that runs
// as a dictation started by the shortcut. Main thread only.

#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingState.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {
class AppEnvironment;
struct AudioInputDevice;
class TimerScheduler;
}  // namespace talvero

namespace talvero::pages {

struct QuickStartStep {
    int number;
    std::string_view title;
    std::string_view detail;
};

// The three steps in order; step 2's detail follows pushToTalk.
std::vector<QuickStartStep> quickStartSteps(bool pushToTalk);

// Step 1's detail: its caption while the microphone works, else what is
// wrong and the way out (`soundSettings`: the desktop has a sound settings program).
std::string quickStartMicrophoneDetail(PermissionsCenter::MicrophoneState microphone, bool soundSettings);

// "System Default" for an empty UID or one no listed device has; else the
// first matching device's name.
std::string selectedMicrophoneName(const std::vector<AudioInputDevice>& devices, const std::string& uid);

// The test: starts a recording exactly as the dictation shortcut does, waits
// 2.5 s on `timers` after the start has returned, then stops it through the
// ordinary stop. Returns at once; nothing happens once the environment is gone.
// `told` (main thread) gets what the page says of it: that it records, then
// what it found (it could not start and why, what it heard, no speech, or
// why it stopped by itself); may be empty. It is told only while the
// returned handle is held (the page that shows it keeps the latest).
std::shared_ptr<void> startMicrophoneTest(const std::shared_ptr<AppEnvironment>& environment,
                                          const std::shared_ptr<TimerScheduler>& timers,
                                          std::function<void(const std::string&)> told = {});

// What the test found once its recording ended: `state` after it,
// `interruption` why it stopped by itself (empty: it did not), `heard` its
// text (empty: none), `message` the recording's last action message ("No
// speech detected.").
std::string microphoneTestOutcome(const RecordingState& state, const std::string& interruption,
                                  const std::string& heard, const std::string& message);

// How long the test records.
inline constexpr int microphoneTestMilliseconds = 2500;

}  // namespace talvero::pages
