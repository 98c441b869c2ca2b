#pragma once
// The haptic patterns a cue can ask for and the performer that plays them:
// one vocabulary for the visual kit's widgets and the core's cues and view
// models, neither of which may include the other. Header only.

#include <functional>

namespace platform::haptics {

enum class HapticPattern { generic, alignment, levelChange };

// Plays a pattern now. The application has one; tests inject recorders.
using HapticPerformer = std::function<void(HapticPattern)>;

}  // namespace platform::haptics
