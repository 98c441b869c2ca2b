#pragma once
// The computer's microphones, and whether something else is playing sound.
// Free functions without shared state: any thread; none throws.

#include <compare>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {
class SoundServerSourceWatch;
}

namespace talvero {

struct AudioInputDevice {
    std::uint32_t id = 0;  // the sound server's id for this session
    std::string uid;       // persistent: what the "microphoneUID" setting stores
    std::string name;      // what the user reads

    friend bool operator==(const AudioInputDevice&, const AudioInputDevice&) = default;
};

// Input devices in the sound server's order (outputs' monitors excluded);
// empty when none can be listed.
std::vector<AudioInputDevice> listInputDevices();

// The listed device with this UID; nothing for an empty UID (without listing).
std::optional<AudioInputDevice> findInputDevice(const std::string& uid);

// While the result lives, `changed` is told (on threads of the watch's own)
// when an input device comes, goes or is renamed, the default one changes,
// or the sound server starts or stops; `unanswered` (may be empty), first,
// when the server stops answering. Destroy it on the thread that made it.
std::unique_ptr<platform::audio::SoundServerSourceWatch> watchInputDevices(std::function<void()> changed,
                                                                           std::function<void()> unanswered = {});

// True while another application plays sound on the default output; our own
// cues do not count.
bool isOtherAudioPlaying();

}  // namespace talvero

template <>
struct std::hash<talvero::AudioInputDevice> {
    std::size_t operator()(const talvero::AudioInputDevice& device) const noexcept {
        const std::size_t h = std::hash<std::string>{}(device.uid) ^ (std::hash<std::string>{}(device.name) << 1);
        return h ^ (std::size_t{device.id} << 2);
    }
};
