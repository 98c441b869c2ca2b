#pragma once
// The floating panels as the headless core sees them; the user interface
// implements them over its Qt controllers, tests record the calls.
// Main thread only.

#include <string>

namespace talvero {

class AppEnvironment;

// The recording capsule or the live-listening capsule.
class CapsulePanel {
public:
    virtual ~CapsulePanel() = default;
    // Shows the capsule bound to the environment's levels, time and preview.
    virtual void show(AppEnvironment& environment) = 0;
    // Orders the panel out and releases it.
    virtual void hide() = 0;
};

// The transient status panel.
class StatusPanel {
public:
    virtual ~StatusPanel() = default;
    // Replaces a panel still up; hides itself after `seconds`. `symbol` is a
    // symbol name of the kit ("checkmark", "xmark", ...).
    virtual void show(const std::string& title, const std::string& symbol, double seconds) = 0;
    virtual void hide() = 0;
};

}  // namespace talvero
