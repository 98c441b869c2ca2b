/*
 * Holds the process-wide animation switches and gives the length of each animation. Callers take a
 * zero length as a sign to skip the animation.
 */
#include "talvero/uikit/Motion.h"

namespace talvero::uikit {

namespace {

struct MotionState {
    bool animationsEnabled = true;
    bool reduceMotion = false;
};

MotionState& motionState() {
    static MotionState state;
    return state;
}

}  // namespace

std::chrono::milliseconds Motion::duration(Animation animation) {
    // Only animationsEnabled shortens lengths here; reduceMotion is a separate flag that callers
    // have to check themselves, as LiveIndicator does.
    if (!motionState().animationsEnabled) return std::chrono::milliseconds{0};
    switch (animation) {
        case Animation::buttonPress: return std::chrono::milliseconds{140};
        case Animation::livePulse: return std::chrono::milliseconds{1350};
    }
    return std::chrono::milliseconds{0};
}

bool Motion::animationsEnabled() { return motionState().animationsEnabled; }
void Motion::setAnimationsEnabled(bool enabled) { motionState().animationsEnabled = enabled; }
bool Motion::reduceMotion() { return motionState().reduceMotion; }
void Motion::setReduceMotion(bool reduce) { motionState().reduceMotion = reduce; }

}  // namespace talvero::uikit
