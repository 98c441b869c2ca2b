/*
 * Presents the sound server's sources as the application's input devices and forwards source
 * watching and the playback query to the platform layer. No list is kept here: each listing or
 * search asks the server again.
 */
#include "talvero/AudioDevices.h"

#include "platform/audio/SoundServer.h"
#include "platform/audio/SoundServerSourceWatch.h"

namespace talvero {

std::vector<AudioInputDevice> listInputDevices() {
    std::vector<AudioInputDevice> devices;
    for (const auto& source : platform::audio::listSoundServerSources()) {
        // Sources without a channel or without a name are left out of the list and so cannot be
        // found by uid either.
        if (source.channels < 1 || source.name.empty()) continue;
        devices.push_back(AudioInputDevice{source.index, source.name, source.description});
    }
    return devices;
}

std::optional<AudioInputDevice> findInputDevice(const std::string& uid) {
    // An empty uid stands for no device and is answered without asking the server.
    if (uid.empty()) return std::nullopt;
    for (auto& device : listInputDevices()) {
        if (device.uid == uid) return device;
    }
    return std::nullopt;
}

std::unique_ptr<platform::audio::SoundServerSourceWatch> watchInputDevices(std::function<void()> changed,
                                                                           std::function<void()> unanswered) {
    return platform::audio::watchSoundServerSources(std::move(changed), std::move(unanswered));
}

bool isOtherAudioPlaying() { return platform::audio::isOtherProcessPlaying(); }

}  // namespace talvero
