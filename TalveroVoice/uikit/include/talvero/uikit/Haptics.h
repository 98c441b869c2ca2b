#pragma once
// Haptic cues. The performer is injectable (a no-op on this platform, where no
// trackpad takes requests) and every cue first asks the gate, which main wires
// to the "hapticFeedback" setting. Main thread only.

#include <functional>

namespace talvero::uikit {

enum class HapticPattern { generic, alignment, levelChange };

class Haptics {
public:
    using Performer = std::function<void(HapticPattern)>;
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
