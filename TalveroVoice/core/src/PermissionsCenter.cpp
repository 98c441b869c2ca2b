#include "talvero/PermissionsCenter.h"

#include "platform/audio/AudioCapture.h"

#include <utility>

namespace talvero {

PermissionsCenter::PermissionsCenter(Services services) : services_(std::move(services)) {}

PermissionsCenter::MicrophoneState PermissionsCenter::readMicrophone() const { return readMicrophoneAnswer().state; }

PermissionsCenter::MicrophoneAnswer PermissionsCenter::readMicrophoneAnswer() const {
    using platform::audio::CaptureAccess;
    if (!services_.microphoneAccess) return {MicrophoneState::notDetermined, microphoneProblem(CaptureAccess::noServer, "", canOpenSoundSettings())};
    const CaptureAnswer answer = services_.microphoneAccess();
    switch (answer.access) {
    case CaptureAccess::granted: return {MicrophoneState::granted, ""};
    case CaptureAccess::noInput: return {MicrophoneState::noInput, microphoneProblem(answer.access, answer.failure, canOpenSoundSettings())};
    case CaptureAccess::denied: return {MicrophoneState::denied, microphoneProblem(answer.access, answer.failure, canOpenSoundSettings())};
    case CaptureAccess::noServer: break;
    }
    // No sound server answered: nothing is decided yet, it may start later.
    return {MicrophoneState::notDetermined, microphoneProblem(CaptureAccess::noServer, answer.failure, canOpenSoundSettings())};
}

std::string PermissionsCenter::microphoneProblem(platform::audio::CaptureAccess access, const std::string& reason,
                                                 bool soundSettings) {
    const std::string because = reason.empty() ? std::string() : " (" + reason + ")";
    if (access == platform::audio::CaptureAccess::noInput) {
        return "No microphone is connected: the sound server has no input to record from" + because +
               ". Plug in a microphone, or turn one on " + microphoneSwitchPlace(soundSettings) + ", then try again.";
    }
    if (access == platform::audio::CaptureAccess::denied) {
        return "The sound server refused this application's connection" + because +
               ", so the microphone cannot be used. Run the application as the user logged in to the desktop, "
               "whose sound server it is, then try again.";
    }
    return "No sound server is running" + because +
           ", so the microphone cannot be used. Start PulseAudio or PipeWire (for example "
           "\"systemctl --user start pipewire-pulse\" or \"pulseaudio --start\"), then try again.";
}

std::string PermissionsCenter::microphoneSwitchPlace(bool soundSettings) {
    return soundSettings ? "in the sound settings" : "with \u201Cwpctl\u201D or \u201Cpactl\u201D";
}

void PermissionsCenter::refreshStatuses() {
    setMicrophone(readMicrophone());
    refreshDesktopStatuses();
}

void PermissionsCenter::refreshDesktopStatuses() {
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
