#pragma once
// Short sounds played through the sound server without waiting for them to
// end. Thread-safe.

#include "platform/audio/AudioFormat.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

// Interleaved 32-bit float samples and their format; shared with the playback.
struct SoundClip {
    AudioFormat format;
    std::vector<float> samples;
};

class SoundPlayer {
public:
    explicit SoundPlayer(std::string clientName);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays `clip` at `volume` (linear, clamped to 0...1). A clip still playing
    // under the same key stops first, so it restarts. False when no sound
    // server answers or the stream cannot start.
    bool play(const std::string& key, std::shared_ptr<const SoundClip> clip, double volume);

    // Stops the clip playing under `key`, if any.
    void stop(const std::string& key);

    class Impl;  // internal

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio
