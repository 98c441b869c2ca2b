#include "talvero/pages/QuickStartCard.h"

#include "talvero/AppEnvironment.h"
#include "talvero/AudioDevices.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/MicrophoneTexts.h"

#include <chrono>

namespace talvero::pages {

std::vector<QuickStartStep> quickStartSteps(bool pushToTalk) {
    return {{1, "Microphone", "Pick the mic you actually speak into."},
            {2, "How does dictation start?",
             pushToTalk ? "Press and hold, release to finish" : "Press once to start, again to stop"},
            {3, "Press your shortcut and speak", "The text appears in the app you are using."}};
}

std::string quickStartMicrophoneDetail(PermissionsCenter::MicrophoneState microphone, bool soundSettings) {
    if (microphone == PermissionsCenter::MicrophoneState::granted) return std::string(quickStartSteps(false)[0].detail);
    const MicrophoneHelp help = microphoneHelp(microphone, soundSettings);
    return help.status + " " + help.how;
}

std::string selectedMicrophoneName(const std::vector<AudioInputDevice>& devices, const std::string& uid) {
    if (!uid.empty()) {
        for (const auto& device : devices) {
            if (device.uid == uid) return device.name;
        }
    }
    return "System Default";
}

namespace {

MainTask runMicrophoneTest(std::weak_ptr<AppEnvironment> weak, std::shared_ptr<TimerScheduler> timers) {
    MainTask start;
    {
        auto environment = weak.lock();
        if (!environment) co_return;
        start = environment->startRecording(TranscriptSource::dictation, /*viaHotkey=*/true, /*isFormat=*/false);
    }
    co_await start;
    timers->after(std::chrono::milliseconds(microphoneTestMilliseconds), [weak] {
        if (auto environment = weak.lock()) environment->stopRecording(false);
    });
}

}  // namespace

void startMicrophoneTest(const std::shared_ptr<AppEnvironment>& environment,
                         const std::shared_ptr<TimerScheduler>& timers) {
    if (!environment || !timers) return;
    runMicrophoneTest(environment, timers);
}

}  // namespace talvero::pages
