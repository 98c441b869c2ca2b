/*
 * Turns the recording state, the model's readiness and the microphone's state into the words,
 * button action, banner and bar heights shown for dictation. The hero label and hint come in
 * layers: the overload taking a microphone falls back to the one taking a model, which falls back
 * to the one that knows only the state. A missing model is therefore named before a missing
 * microphone, and a recording or transcription under way keeps its own words. Label and hint test
 * the same conditions in the same order, so both speak of the same problem. Nothing is remembered
 * between calls; only dismissFailure changes anything, the observable handed to it.
 */
#include "talvero/pages/HomeTexts.h"

#include "talvero/RecordingInterruption.h"
#include "talvero/pages/CountText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace talvero::pages {

using Kind = RecordingState::Kind;

// The configured shortcut stands unless keys are not watched and it uses the function key or
// modifiers alone; only then does Alt+Space take its place.
KeyCombo effectiveDictationShortcut(const KeyCombo& configured, bool keysWatched) {
    if (keysWatched || !(configured.usesFunction || configured.modifierOnly)) return configured;
    return KeyCombo{49, kCarbonOption, "Alt+Space", false, false};
}

// Splits at spaces and drops empty pieces: "Ctrl  A " gives "Ctrl" and "A", and an empty text
// gives no keys. A name joined by plus signs, such as "Alt+Space", stays one piece.
std::vector<std::string> keyCapNames(const std::string& display) {
    std::vector<std::string> keys;
    std::string::size_type start = 0;
    // A text ending in a space brings start to exactly size(); find then returns npos, the empty
    // piece is skipped and the loop ends.
    while (start <= display.size()) {
        const auto space = display.find(' ', start);
        const auto end = space == std::string::npos ? display.size() : space;
        if (end > start) keys.push_back(display.substr(start, end - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return keys;
}

// Drops the fraction, so 59.9 gives 59; negative, infinite and NaN input gives 0.
long long wholeSeconds(double seconds) {
    // The cap keeps the conversion defined.
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return static_cast<long long>(std::min(seconds, 9.0e15));
}

// Minutes run on past the hour: 3725 seconds reads "62:05".
std::string heroClockText(double seconds) {
    const long long whole = wholeSeconds(seconds);
    // With the cap in wholeSeconds the minutes have at most 15 digits, so the text always fits.
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// A half-sine envelope holds both ends at the 0.12 floor while two rectified sines ripple beneath
// it. Each ripple factor is at most 1, so no level passes 0.82 + 0.12 = 0.94.
std::vector<float> silhouetteLevels(int count, int shift) {
    // One bar would divide by count - 1 = 0 below; a negative count gives an empty list.
    if (count < 2) return std::vector<float>(static_cast<std::size_t>(std::max(count, 0)), 0.12f);
    const double pi = std::acos(-1.0);
    std::vector<float> levels(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double envelope = std::pow(std::sin(i / double(count - 1) * pi), 0.65);
        // The shift moves only the ripples, not the envelope, so different shifts share an outline
        // but differ in their bars.
        const double a = std::fabs(std::sin((i + shift) * 0.52));
        const double b = std::fabs(std::sin((i + shift) * 0.19 + 1.1));
        levels[static_cast<std::size_t>(i)] =
            static_cast<float>(envelope * (a * 0.55 + 0.45) * (b * 0.45 + 0.55) * 0.82 + 0.12);
    }
    return levels;
}

std::vector<float> heroIdleLevels() { return silhouetteLevels(36, 3); }
std::vector<float> livePausedLevels() { return silhouetteLevels(36, 11); }

// Recording wins over busy, and isStarting counts only while busy. The description below tests in
// the same order, so the two agree.
std::string recordButtonAccessibleName(bool isRecording, bool isBusy, bool isStarting) {
    if (isRecording) return "Stop recording";
    if (isBusy) return isStarting ? "Cancel start" : "Cancel transcription";
    return "Start recording";
}

std::string recordButtonAccessibleDescription(bool isRecording, bool isBusy, bool isStarting) {
    if (isRecording) return "Stops the recording and transcribes it.";
    if (isBusy && isStarting) return "Cancels the recording that waits for the sound server; nothing is recorded.";
    if (isBusy) return "Cancels the transcription.";
    return "Starts recording from the microphone.";
}

// Recording is not busy here: its button stops and transcribes, while the button in these two
// states cancels.
bool isBusy(const RecordingState& state) {
    return state.kind == Kind::requestingPermission || state.kind == Kind::transcribing;
}

// Starting is offered again after a failure, just as when idle.
RecordButtonAction recordButtonAction(const RecordingState& state) {
    switch (state.kind) {
    case Kind::recording: return RecordButtonAction::stop;
    case Kind::requestingPermission:
    case Kind::transcribing: return RecordButtonAction::cancel;
    case Kind::idle:
    case Kind::failed: break;
    }
    return RecordButtonAction::start;
}

std::string heroStateLabel(const RecordingState& state) {
    switch (state.kind) {
    case Kind::idle: return "Ready";
    case Kind::requestingPermission: return "Waiting for microphone access";
    case Kind::recording: return "Listening";
    case Kind::transcribing: return "Transcribing on device";
    case Kind::failed: return "Something needs attention";
    }
    return "Ready";
}

std::string heroHint(const RecordingState& state, const DictationTrigger& trigger, bool pushToTalk) {
    std::string keys;
    // Joins the keys with plus signs: "Ctrl" and "Space" become "Ctrl+Space".
    for (const auto& key : trigger.keys) keys += (keys.empty() ? "" : "+") + key;
    switch (state.kind) {
    case Kind::requestingPermission: return "Asking the sound server for the microphone";
    case Kind::recording:
        // Without keys there is nothing to press or release, so this comes before the push-to-talk
        // wording.
        if (keys.empty()) return "Click the record button to finish";
        return pushToTalk ? "Release to finish" : "Press " + keys + " to finish";
    case Kind::transcribing: return "Transcribing on this computer…";
    case Kind::idle:
    case Kind::failed: break;
    }
    // With no usable keys, the trigger's own text on what is missing replaces the invitation to
    // press them.
    return keys.empty() ? trigger.missing : "Press " + keys + " anywhere";
}

namespace {

// An idle hero, or one after a failure, says what dictation still needs
// while it cannot start: the press it offers would only fail again.
bool waiting(const RecordingState& state) { return state.kind == Kind::idle || state.kind == Kind::failed; }

using HeroMicrophone = PermissionsCenter::MicrophoneState;

// Whether the sound server's answer is what the hero shows (after the model).
bool microphoneMissing(const RecordingState& state, const ModelReadiness& model, HeroMicrophone microphone) {
    // Requiring a ready model leaves the model's own message in place until that need is met.
    return waiting(state) && model.ready && microphone != HeroMicrophone::granted;
}

}  // namespace

std::string heroStateLabel(const RecordingState& state, const ModelReadiness& model) {
    if (waiting(state) && !model.ready) return "Model needed";
    return heroStateLabel(state);
}

std::string heroHint(const RecordingState& state, const DictationTrigger& trigger, bool pushToTalk,
                     const ModelReadiness& model) {
    if (waiting(state) && !model.ready) return model.need;
    return heroHint(state, trigger, pushToTalk);
}

std::string heroStateLabel(const RecordingState& state, const ModelReadiness& model, HeroMicrophone microphone) {
    if (!microphoneMissing(state, model, microphone)) return heroStateLabel(state, model);
    return microphoneStateWord(microphone);
}

// A granted microphone has no word. An undetermined one shares the closing answer, which matches
// the closing hint of heroHint.
std::string microphoneStateWord(HeroMicrophone microphone) {
    switch (microphone) {
    case HeroMicrophone::granted: return {};
    case HeroMicrophone::denied: return "Sound server refused";
    case HeroMicrophone::noInput: return "No microphone";
    case HeroMicrophone::notAnswering: return "Sound server not answering";
    case HeroMicrophone::silent: return "No sound from the microphone";
    case HeroMicrophone::notLinked: return "Sound server connects no recording";
    case HeroMicrophone::notDetermined: break;
    }
    return "No sound server";
}

std::string heroHint(const RecordingState& state, const DictationTrigger& trigger, bool pushToTalk,
                     const ModelReadiness& model, HeroMicrophone microphone, bool soundSettings) {
    // From here on the microphone is not granted, so that case in the switch serves only to list
    // every state.
    if (!microphoneMissing(state, model, microphone)) return heroHint(state, trigger, pushToTalk, model);
    switch (microphone) {
    case HeroMicrophone::denied:
        return "Run Talvero Vurer as the user logged in to the desktop, whose sound server it is, then press "
               "record.";
    case HeroMicrophone::noInput:
        return "Plug in a microphone, or turn one on " + PermissionsCenter::microphoneSwitchPlace(soundSettings) +
               ", then press record.";
    case HeroMicrophone::silent:
        return "Check that the microphone is plugged in and not muted, or pick another one in Settings \u203A Quick "
               "start; if it is, restart the sound server and its session manager (for example "
               "\u201Csystemctl --user restart pipewire wireplumber\u201D). Then press record.";
    case HeroMicrophone::notLinked:
        return "Restart the sound server and its session manager (for example \u201Csystemctl --user restart "
               "pipewire wireplumber pipewire-pulse\u201D), then press record.";
    case HeroMicrophone::notAnswering:
        return "Restart the sound server (for example \u201Csystemctl --user restart pipewire-pulse\u201D or "
               "\u201Cpulseaudio -k\u201D), then press record.";
    case HeroMicrophone::notDetermined:
    case HeroMicrophone::granted: break;
    }
    return "Start PipeWire or PulseAudio (for example \u201Csystemctl --user start pipewire-pulse\u201D), then "
           "press record.";
}

std::string heroCancelLabel(const RecordingState& state) {
    // Asking for permission also counts as busy, so it must be tested first or it would read
    // "Cancel transcription".
    if (state.kind == Kind::recording || state.kind == Kind::requestingPermission) return "Cancel";
    if (isBusy(state)) return "Cancel transcription";
    return {};
}

std::string liveDescription(bool isLiveListening, bool audioPaused) {
    // A pause outranks listening, so both flags set still reads as paused.
    if (audioPaused) return "Paused because other audio is playing. Live resumes when the computer goes quiet.";
    if (isLiveListening) return "Listening in the background. Speak normally; each sentence is inserted at the cursor.";
    return "Hands-free dictation without a shortcut. Runs entirely on this computer.";
}

std::string liveStatusText(bool audioPaused, const std::string& preview) {
    if (audioPaused) return "Paused while audio plays";
    if (preview.empty()) return "Waiting for speech…";
    return preview;
}

// One banner at most: a failure first, then an interruption, then recordings left waiting. The
// last two need an idle state, so nothing shows while recording, asking for the microphone or
// transcribing.
std::optional<DictationBanner> dictationBanner(const RecordingState& state, std::size_t keptRecordings,
                                               bool modelDamaged, std::size_t keptNotes, const std::string& interruption) {
    DictationBanner banner;
    if (state.kind == Kind::failed) {
        // A cut recording that then failed: why it stopped and its way out, then
        // the failure and its own (the cut part was not transcribed after all).
        banner.message =
            interruption.empty() ? state.message : interruptionWithoutTranscript(interruption) + " " + state.message;
        banner.dismiss = true;
    } else if (state.kind == Kind::idle && !interruption.empty()) {
        banner.message = interruption;
        banner.dismiss = true;
    } else if (state.kind == Kind::idle && keptRecordings > 0) {
        // Says "notes" only when all that is kept are notes: 3 kept with 3 notes reads "3 notes",
        // with 2 notes "3 recordings".
        const bool notes = keptNotes == keptRecordings;
        banner.message = keptRecordings == 1 ? (notes ? "A note is waiting to be transcribed."
                                                      : "A recording is waiting to be transcribed.")
                                             : countText(static_cast<std::int64_t>(keptRecordings)) +
                                                   (notes ? " notes" : " recordings") + " are waiting to be transcribed.";
    } else {
        return std::nullopt;
    }
    // These offers go with whichever banner was chosen, so a failure can also offer to retry or
    // remove kept recordings. A damaged model withholds the retry but not the removal.
    banner.reinstall = modelDamaged;
    banner.retry = keptRecordings > 0 && !modelDamaged;
    banner.remove = keptRecordings > 0;
    return banner;
}

void dismissFailure(platform::Observable<RecordingState>& state) {
    // Only a failure returns to idle; a dismissal arriving after a new recording began leaves that
    // recording's state alone.
    if (state.get().kind == Kind::failed) state.set(RecordingState::idle());
}

}  // namespace talvero::pages
