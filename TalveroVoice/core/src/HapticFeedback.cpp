/*
 * Pairs a sound cue with a haptic pattern, so one call gives both. The stored preference is read
 * again on every haptic request, and the shared instance is built with a performer that does
 * nothing.
 */
#include "talvero/HapticFeedback.h"

#include "talvero/IniUserDefaults.h"

#include <utility>

namespace talvero {

HapticPattern hapticPattern(SoundFeedback::Cue cue) {
    switch (cue) {
        case SoundFeedback::Cue::start: return HapticPattern::levelChange;
        case SoundFeedback::Cue::finish: return HapticPattern::generic;
        case SoundFeedback::Cue::cancel:
        case SoundFeedback::Cue::attention: return HapticPattern::alignment;
    }
    // Reached when the value matches no enumerator, which a cast could produce.
    return HapticPattern::alignment;
}

HapticFeedback::HapticFeedback(std::shared_ptr<const UserDefaultsReader> defaults, Performer performer)
    : defaults_(std::move(defaults)), performer_(std::move(performer)) {}

HapticFeedback& HapticFeedback::shared() {
    // No haptic device on this platform: the performer does nothing.
    static HapticFeedback instance(IniUserDefaults::standard(), [](HapticPattern) {});
    return instance;
}

// With no stored value the haptics count as on.
bool HapticFeedback::enabled() const { return defaults_->boolValue("hapticFeedback").value_or(true); }

void HapticFeedback::perform(HapticPattern pattern) const {
    if (enabled() && performer_) performer_(pattern);
}

void HapticFeedback::cue(SoundFeedback& sounds, SoundFeedback::Cue cue) const {
    // The sound is requested whatever the haptic preference says.
    sounds.play(cue);
    perform(hapticPattern(cue));
}

bool hapticFeedbackEnabled() { return HapticFeedback::shared().enabled(); }

}  // namespace talvero
