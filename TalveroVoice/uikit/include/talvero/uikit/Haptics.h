#pragma once
// The widgets' haptic cues. The performer is injectable (main hands them to
// the application's one performer, the core's HapticFeedback, which checks
// the "hapticFeedback" setting; no device takes them here) and every cue
// first asks the gate. Main thread only.

#include "platform/haptics/HapticPattern.h"

#include <functional>

namespace talvero::uikit {

using HapticPattern = platform::haptics::HapticPattern;

class Haptics {
public:
    using Performer = platform::haptics::HapticPerformer;
    using Gate = std::function<bool()>;

    // Defaults: a performer that does nothing, a gate that allows.
    static void setPerformer(Performer performer);
    static void setGate(Gate gate);

    static bool enabled();
    // Performs `pattern` now when the gate allows it.
    static void perform(HapticPattern pattern);
};

// The buttons' press cue: the generic pattern when the new state is pressed
// (a release gives none) and haptics are enabled.
void pressHaptic(bool wasPressed, bool isPressed);

}  // namespace talvero::uikit
