#pragma once
// What the transcript overlay of the floating capsules shows, read from the
// application's live state: the title, the running transcript (its tail),
// the elapsed time, the level meter and the buttons' help texts. The
// `OverlayState` holds the values the application core keeps up to date; the
// view observes them. Main thread only; the free functions are pure.

#include "platform/observe/Observable.h"

#include <functional>
#include <string>
#include <vector>

namespace talvero::pages {

enum class OverlayMode { dictation, live };

// The application state the overlay and the panels read, and the operations
// their buttons call (each may be empty in previews).
struct OverlayState {
    platform::Observable<double> elapsed{0.0};                // seconds since the recording started
    platform::Observable<std::vector<float>> levels;          // dictation levels, [0, 1]
    platform::Observable<std::vector<float>> liveLevels;      // live-listening levels, [0, 1]
    platform::Observable<std::string> dictationPreview;
    platform::Observable<std::string> livePreview;
    platform::Observable<std::string> liveStatus;
    platform::Observable<bool> liveAudioPaused{false};
    platform::Observable<bool> defaultModelActive{false};
    platform::Observable<std::string> capsulePositionRaw{std::string("cursor")};  // the setting

    std::function<void()> cancelDictation;
    std::function<void()> undoLiveInsertionAndStop;
    // Starts stopping the take (with the flag false) and returns at once.
    std::function<void()> stopRecording;
    // Stops live listening, turning the live-mode setting off and playing the cue.
    std::function<void()> stopLiveListening;
};

// At most 170 user-perceived characters shown whole; a longer text keeps its
// last 170, drops everything up to and including the first space among them,
// and starts with "…".
std::string transcriptTail(const std::string& text);
// Whole seconds as "%d:%02d" (minutes not capped at 59).
std::string elapsedText(double seconds);
// The 36 resting levels shown while live audio is paused.
const std::vector<float>& restingLevels();

// The view's texts for the state as it is now.
std::string overlayTitle(OverlayMode mode, const OverlayState& state);
std::string overlayDisplayText(OverlayMode mode, const OverlayState& state);  // before the tail rule
std::vector<float> overlayMeterLevels(OverlayMode mode, const OverlayState& state);
std::string cancelHelpText(OverlayMode mode);
std::string stopHelpText(OverlayMode mode);

}  // namespace talvero::pages
