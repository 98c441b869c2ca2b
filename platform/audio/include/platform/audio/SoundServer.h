#pragma once
// Questions to the sound server that need no stream. Each function keeps
// one connection between calls (made anew once the server dropped it), asked
// by one caller at a time, so every function may run on any thread; a server
// that does not answer is waited for a few seconds at most; none throws.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

// An input source of the sound server. Monitors of outputs are never listed.
struct SoundServerSource {
    std::uint32_t index = 0;  // the server's id for this session
    std::string name;         // persistent across reboots and re-plugging
    std::string description;  // what a person reads
    std::uint32_t channels = 0;

    friend bool operator==(const SoundServerSource&, const SoundServerSource&) = default;
};

// Input sources in the server's order; empty when no server answers.
std::vector<SoundServerSource> listSoundServerSources();

// True while another process plays into the default output (a stream that is
// not corked); streams of this process do not count.
bool isOtherProcessPlaying();

}  // namespace platform::audio
