#pragma once
// The time a microphone row gives with its answer ("Checked at 2:02:31 PM"):
// the check the user asked for, and once the state shown is another than
// the one that check found, the moment the new state was read (the sound
// server's news are read as they come), so a time never stands under a
// state it did not find. Main thread only.

#include "talvero/PermissionsCenter.h"
#include "talvero/pages/DateEnvironment.h"

#include <optional>

namespace talvero::pages {

class MicrophoneCheck {
public:
    // The user's check found `state` at `at`.
    void checked(PermissionsCenter::MicrophoneState state, TimePoint at) {
        state_ = state;
        at_ = at;
    }
    // The state shown now, read at `now`: another than the checked one takes its time.
    void seen(PermissionsCenter::MicrophoneState state, TimePoint now) {
        if (at_ && state != state_) checked(state, now);
    }
    // Nothing before the user's first check.
    const std::optional<TimePoint>& at() const { return at_; }

private:
    PermissionsCenter::MicrophoneState state_ = PermissionsCenter::MicrophoneState::notDetermined;
    std::optional<TimePoint> at_;
};

}  // namespace talvero::pages
