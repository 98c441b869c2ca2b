#pragma once
// Tells when the sound server's input sources change: a microphone plugged
// in, removed or renamed. It keeps one connection of its own for as long as
// it lives. Made and destroyed on one thread; `changed` runs on the watch's
// own thread and should only hand the news on (it must not destroy the watch).

#include <functional>
#include <memory>

namespace platform::audio {

class SoundServerSourceWatch {
public:
    virtual ~SoundServerSourceWatch() = default;
    // Connected and subscribed: changes will be told.
    virtual bool watching() const = 0;
};

// Nothing is told when no sound server answers (watching() is then false).
// Once the watch is destroyed `changed` has returned and runs no more.
std::unique_ptr<SoundServerSourceWatch> watchSoundServerSources(std::function<void()> changed);

}  // namespace platform::audio
