#pragma once
// Haptic cues and their pairing with the cue sounds. Every cue first asks
// whether haptic feedback is on ("hapticFeedback", read straight from the
// user defaults). This platform has no haptic device, so the application's
// performer does nothing; the setting is honoured all the same.
// Main thread only.

#include "platform/haptics/HapticPattern.h"
#include "talvero/SoundFeedback.h"
#include "talvero/UserDefaults.h"

#include <functional>
#include <memory>

namespace talvero {

using HapticPattern = platform::haptics::HapticPattern;

// The pattern that follows each cue sound: level change with start, generic
// with finish, alignment with cancel and attention.
HapticPattern hapticPattern(SoundFeedback::Cue cue);

class HapticFeedback {
public:
    using Performer = platform::haptics::HapticPerformer;

    HapticFeedback(std::shared_ptr<const UserDefaultsReader> defaults, Performer performer);

    // The application's: the standard user defaults and no device.
    static HapticFeedback& shared();

    // The stored "hapticFeedback" when it is a Bool; true when it is missing or anything else.
    bool enabled() const;
    // Performs `pattern` now when enabled (commands and page controls: no sound).
    void perform(HapticPattern pattern) const;
    // Plays the cue sound, then the pattern paired with it.
    void cue(SoundFeedback& sounds, SoundFeedback::Cue cue) const;

private:
    std::shared_ptr<const UserDefaultsReader> defaults_;
    Performer performer_;
};

// HapticFeedback::shared().enabled().
bool hapticFeedbackEnabled();

}  // namespace talvero
