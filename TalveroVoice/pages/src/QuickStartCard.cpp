/*
 * Supplies the quick start texts and runs a short microphone test through the app's own recording
 * path. startMicrophoneTest creates the run and returns it as the owning handle; runMicrophoneTest
 * starts the recording and sets a timer, and finishMicrophoneTest then stops it and reports the
 * outcome. Between steps the coroutines and timer hold the environment and the run only weakly, so
 * each step locks both again and quietly ends if either is gone. The told callback may hear
 * several texts in one test, the later ones taking the place of the earlier.
 */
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

// The false passed for pushToTalk has no effect here: it changes only the second step, and this
// reads the first.
std::string quickStartMicrophoneDetail(PermissionsCenter::MicrophoneState microphone, bool soundSettings) {
    if (microphone == PermissionsCenter::MicrophoneState::granted) return std::string(quickStartSteps(false)[0].detail);
    const MicrophoneHelp help = microphoneHelp(microphone, soundSettings);
    return help.status + " " + help.how;
}

// An empty uid stands for the system's choice. A uid that matches no listed device, such as an
// unplugged microphone, gives the same name.
std::string selectedMicrophoneName(const std::vector<AudioInputDevice>& devices, const std::string& uid) {
    if (!uid.empty()) {
        for (const auto& device : devices) {
            if (device.uid == uid) return device.name;
        }
    }
    return "System Default";
}

// The order of the checks ranks the causes: an interruption hides a failure, and a failure hides
// text that was heard. With only the message "Too short" given, the result starts "The test
// recorded but heard no speech (Too short)."
std::string microphoneTestOutcome(const RecordingState& state, const std::string& interruption,
                                  const std::string& heard, const std::string& message) {
    if (!interruption.empty()) return "The test was cut short. " + interruption;
    if (state.kind == RecordingState::Kind::failed) return "The test did not work: " + state.message;
    if (!heard.empty()) return "The test heard: \u201C" + heard + "\u201D";
    return "The test recorded but heard no speech" + (message.empty() ? std::string() : " (" + message + ")") +
           ". Speak while it records, or unmute the microphone and raise its level, then test again.";
}

namespace {

// One test under way: what it tells, and whether a transcript came since it started.
struct MicrophoneTestRun {
    std::function<void(const std::string&)> told;
    // Shared on its own so that the output handler can set it without holding the run. The run
    // owns that handler's subscription, so capturing the run there would keep it alive through
    // itself.
    std::shared_ptr<bool> heard = std::make_shared<bool>(false);
    platform::Subscription output;
    platform::Subscription settled;

    void tell(const std::string& text) const {
        if (told) told(text);
    }
    // lastCleaned may still hold the text of an earlier dictation, so it is read only if a
    // transcript came during this run.
    void tellOutcome(const AppEnvironment& environment) const {
        tell(microphoneTestOutcome(environment.state.get(), environment.interruptionNote.get(),
                                   *heard ? environment.lastCleaned.get() : std::string(),
                                   environment.lastActionMessage.get().value_or(std::string())));
    }
};

MainTask finishMicrophoneTest(std::weak_ptr<AppEnvironment> weak, std::weak_ptr<MicrophoneTestRun> test) {
    // Declared outside the block so that the task outlives the strong pointers: they are released
    // before the wait and do not keep the environment or the run alive through it.
    MainTask stop;
    {
        auto environment = weak.lock();
        auto run = test.lock();
        if (!environment || !run) co_return;
        if (environment->state.get().kind == RecordingState::Kind::recording) {
            stop = environment->stopRecording(false);
        } else {
            // It ended by itself before: told once it has settled, and again as its explanation comes.
            const auto settle = [weak, test] {
                auto owner = weak.lock();
                auto shown = test.lock();
                // States that cannot start a recording are passed over, so a transcription still
                // running is not told as silence. Each later change that passes this check tells
                // the outcome again.
                if (owner && shown && owner->state.get().canStart()) shown->tellOutcome(*owner);
            };
            run->settled = environment->interruptionNote.observe([settle](const std::string&) { settle(); });
            run->output = environment->state.observe([settle](const RecordingState&) { settle(); });
            // The state may have settled before the observers were attached, and then no further
            // change need come.
            settle();
            co_return;
        }
    }
    co_await stop;
    // Either may have gone during the wait, so both are locked afresh.
    auto environment = weak.lock();
    if (auto run = test.lock(); environment && run) run->tellOutcome(*environment);
}

MainTask runMicrophoneTest(std::weak_ptr<AppEnvironment> weak, std::shared_ptr<TimerScheduler> timers,
                           std::weak_ptr<MicrophoneTestRun> test) {
    MainTask start;
    {
        auto environment = weak.lock();
        auto run = test.lock();
        if (!environment || !run) co_return;
        // Connected before the recording starts, so no transcript of this test can come unnoticed.
        run->output = environment->lastOutputChanged.connect([heard = run->heard] { *heard = true; });
        run->tell("Recording for two and a half seconds: speak now.");
        start = environment->startRecording(TranscriptSource::dictation, /*viaHotkey=*/true, /*isFormat=*/false);
    }
    co_await start;
    {
        auto environment = weak.lock();
        auto run = test.lock();
        if (!environment || !run) co_return;
        const RecordingState now = environment->state.get();
        // The wait can end without a recording running; then no timer is set and there is nothing
        // to stop.
        if (now.kind != RecordingState::Kind::recording) {
            // Refused (its reason), or cancelled meanwhile (nothing to tell).
            run->tell(now.kind == RecordingState::Kind::failed ? microphoneTestOutcome(now, {}, {}, {}) : std::string());
            co_return;
        }
    }
    // The recording may end by itself during this delay, which is why finishMicrophoneTest looks
    // at the state again before stopping it.
    timers->after(std::chrono::milliseconds(microphoneTestMilliseconds), [weak, test] { finishMicrophoneTest(weak, test); });
}

}  // namespace

// The caller must keep the returned handle for as long as it wants to be told. It is typeless, but
// shared_ptr still destroys the run as its real type. Without an environment or a scheduler
// nothing starts and the handle is null.
std::shared_ptr<void> startMicrophoneTest(const std::shared_ptr<AppEnvironment>& environment,
                                          const std::shared_ptr<TimerScheduler>& timers,
                                          std::function<void(const std::string&)> told) {
    if (!environment || !timers) return nullptr;
    auto run = std::make_shared<MicrophoneTestRun>();
    run->told = std::move(told);
    runMicrophoneTest(environment, timers, run);
    return run;
}

}  // namespace talvero::pages
