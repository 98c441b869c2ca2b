#pragma once
// What the home page's hero, live card, banners and record button show, as
// pure functions of the application's state. Thread-safe (pure), apart from
// dismissFailure, which writes the given state (main thread).

#include "platform/observe/Observable.h"
#include "talvero/KeyCombo.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingState.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/pages/ModelReadiness.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talvero::pages {

// The combination that really starts dictation where the application grabs
// the keys (X11): an Fn or modifier-only one needs its keys watched, without
// that Alt+Space stands in.
KeyCombo effectiveDictationShortcut(const KeyCombo& configured, bool keysWatched);

// The key caps of a display text: cut at each space, empty pieces dropped.
std::vector<std::string> keyCapNames(const std::string& display);

// Seconds truncated toward zero; negative or not finite: 0.
long long wholeSeconds(double seconds);
// "m:ss" of whole seconds (minutes not folded into hours); negative or
// non-finite seconds show as "0:00".
std::string heroClockText(double seconds);
// The hero meter's fixed silhouette when nothing records (36 values).
std::vector<float> heroIdleLevels();
// The live card's fixed bars while paused (36 values).
std::vector<float> livePausedLevels();
// The shape both are cut from: `count` bars under a sine envelope, each
// 0.12 + 0.82 x envelope x two rippled factors of (index + shift).
std::vector<float> silhouetteLevels(int count, int shift);

// "Stop recording", "Cancel transcription" or "Start recording"; while a
// start waits for the sound server (`isStarting`, busy) "Cancel start", since
// a press then cancels that start.
std::string recordButtonAccessibleName(bool isRecording, bool isBusy, bool isStarting = false);
// What a press does, for a screen reader's description.
std::string recordButtonAccessibleDescription(bool isRecording, bool isBusy, bool isStarting = false);

// Requesting permission or transcribing.
bool isBusy(const RecordingState& state);

enum class RecordButtonAction { start, stop, cancel };
RecordButtonAction recordButtonAction(const RecordingState& state);

std::string heroStateLabel(const RecordingState& state);
// "Press Alt+Space anywhere" with the keys that start dictation here, or, with
// none, why not and what to do.
std::string heroHint(const RecordingState& state, const DictationTrigger& trigger, bool pushToTalk);
// The same while the default model may not be installed: an idle hero, or
// one after a failure, then says "Model needed" instead of "Ready" (or
// "Something needs attention"), with what is still needed as its hint.
std::string heroStateLabel(const RecordingState& state, const ModelReadiness& model);
std::string heroHint(const RecordingState& state, const DictationTrigger& trigger, bool pushToTalk,
                     const ModelReadiness& model);
// And with the sound server's answer: after the model, an idle or failed
// hero with no sound server, a refused connection or no microphone says so,
// with the way out as its hint (`soundSettings`: the desktop has a sound
// settings program to turn a microphone on in, else the server's commands).
std::string heroStateLabel(const RecordingState& state, const ModelReadiness& model,
                           PermissionsCenter::MicrophoneState microphone);
// What a status word says in place of "Ready" while the microphone cannot be
// used ("Sound server not answering", "No microphone"...); empty when granted.
std::string microphoneStateWord(PermissionsCenter::MicrophoneState microphone);
std::string heroHint(const RecordingState& state, const DictationTrigger& trigger, bool pushToTalk,
                     const ModelReadiness& model, PermissionsCenter::MicrophoneState microphone, bool soundSettings);
// The cancel button's label in the shortcut row; empty when the key caps show.
std::string heroCancelLabel(const RecordingState& state);

std::string liveDescription(bool isLiveListening, bool audioPaused);
std::string liveStatusText(bool audioPaused, const std::string& preview);

// The banner above the hero: a failed dictation, or recordings kept for a
// retry (after a failure, a crash or a phone's failed recording). A kept
// recording stays offered, with Retry and Delete, until one of them is used;
// closing a failure leaves it offered.
struct DictationBanner {
    std::string message;
    bool retry = false;      // "Retry": the newest kept recording
    bool reinstall = false;  // "Reinstall", in place of a Retry that could only fail on the damaged model
    bool remove = false;     // "Delete": the newest kept recording
    bool dismiss = false;    // the close button: a failure's alone
    bool operator==(const DictationBanner&) const = default;
};
// Nothing while a dictation is under way or nothing is to be shown.
// `keptNotes`: how many of the kept recordings are notes, named as such;
// `interruption`: why the last recording stopped by itself (empty: it did
// not), told before a failure (without its word of a transcript) and before the kept recordings.
std::optional<DictationBanner> dictationBanner(const RecordingState& state, std::size_t keptRecordings,
                                               bool modelDamaged, std::size_t keptNotes = 0,
                                               const std::string& interruption = {});

// The error banner's close: idle, written only from failed. Other errors
// (import, calendar, shortcut) show the banner while a dictation may run;
// writing idle then would leave the recorder capturing under an idle state.
void dismissFailure(platform::Observable<RecordingState>& state);

}  // namespace talvero::pages
