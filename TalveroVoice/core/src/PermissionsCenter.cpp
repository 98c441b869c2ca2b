#include "talvero/PermissionsCenter.h"

#include "platform/audio/AudioCapture.h"

#include <utility>

namespace talvero {

PermissionsCenter::PermissionsCenter(Services services) : services_(std::move(services)) {}

PermissionsCenter::MicrophoneState PermissionsCenter::readMicrophone() const {
    if (!services_.microphoneAccess) return MicrophoneState::notDetermined;
    switch (services_.microphoneAccess()) {
    case platform::audio::CaptureAccess::granted: return MicrophoneState::granted;
    case platform::audio::CaptureAccess::denied: return MicrophoneState::denied;
    // No sound server answered: nothing is decided yet, it may start later.
    case platform::audio::CaptureAccess::noServer: return MicrophoneState::notDetermined;
    }
    return MicrophoneState::notDetermined;
}

void PermissionsCenter::refreshStatuses() {
    setMicrophone(readMicrophone());
    setAccessibility(services_.accessibilityTrusted && services_.accessibilityTrusted());
    setCalendar(services_.calendarStatus ? services_.calendarStatus() : calendarNotDetermined);
}

bool PermissionsCenter::requestMicrophoneAccess() {
    // Reading the access asks the sound server again; there is no prompt to wait for.
    refreshStatuses();
    return microphone.get() == MicrophoneState::granted;
}

void PermissionsCenter::openSettingsURL(std::string_view address) const {
    if (address == microphoneSettingsAddress) {
        if (services_.openSoundSettings) services_.openSoundSettings();
    } else if (address == calendarSettingsAddress) {
        if (services_.chooseCalendarFiles) services_.chooseCalendarFiles();
    }
}

}  // namespace talvero
