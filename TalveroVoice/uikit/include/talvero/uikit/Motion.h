#pragma once
// Animation lengths and the reduce-motion preference, in one place. Tests turn
// animations off, which makes every length zero. Main thread only.

#include <chrono>

namespace talvero::uikit {

enum class Animation {
    buttonPress,  // a signal button's press scale and dimming, ease-out
    livePulse,    // one cycle of the live indicator's ring, ease-out, repeated
};

class Motion {
public:
    // The length of `animation`; zero while animations are off.
    static std::chrono::milliseconds duration(Animation animation);

    static bool animationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // The desktop's "reduce motion" preference (MotionPreference feeds it).
    static bool reduceMotion();
    static void setReduceMotion(bool reduce);
};

}  // namespace talvero::uikit
