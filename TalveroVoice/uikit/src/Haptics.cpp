/*
 * Passes haptic requests to one process-wide performer, after an optional gate has let them
 * through. With no gate set, haptics count as enabled; with no performer set, a request does
 * nothing.
 */
#include "talvero/uikit/Haptics.h"

#include <utility>

namespace talvero::uikit {

namespace {

struct HapticsState {
    Haptics::Performer performer;
    Haptics::Gate gate;
};

HapticsState& hapticsState() {
    static HapticsState state;
    return state;
}

}  // namespace

void Haptics::setPerformer(Performer performer) { hapticsState().performer = std::move(performer); }
void Haptics::setGate(Gate gate) { hapticsState().gate = std::move(gate); }

bool Haptics::enabled() {
    const auto& gate = hapticsState().gate;
    return !gate || gate();
}

void Haptics::perform(HapticPattern pattern) {
    if (!enabled()) return;
    if (const auto& performer = hapticsState().performer) performer(pattern);
}

// Fires on the way down only, so a press and its release give one haptic.
void pressHaptic(bool wasPressed, bool isPressed) {
    (void)wasPressed;
    if (!isPressed) return;
    Haptics::perform(HapticPattern::generic);
}

}  // namespace talvero::uikit
