#pragma once
// Turns an audio file into a disk-backed sample source at a requested rate: a
// matching 16-bit PCM WAV is read in place, anything else is converted in one
// streaming pass into a temporary file of raw floats on disk that has no name
// (it goes with the source, whatever ends the process) and is then read in
// place. Neither is mapped or loaded: the source reads windows as asked.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/DiskBackedAudioSampleSource.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace ombrisonic {

// A small value; its operations keep no state and may run on any thread.
class AudioSourceFactory {
public:
    struct DiskBackedSource {
        DiskBackedAudioSampleSource source;
        double loadDuration = 0.0;  // seconds the preparation took
    };

    // Where the samples of a WAV usable in place are.
    struct Pcm16WavLayout {
        std::int64_t dataOffset = 0;   // byte offset of the first sample
        std::int64_t sampleCount = 0;  // whole samples present, at most the declared data size
        bool operator==(const Pcm16WavLayout&) const = default;
    };

    AudioSourceFactory();

    const AppLogger& logger() const { return logger_; }

    // Blocks for the whole conversion. A converted source's file has no name,
    // so its temporaryFileURL is absent and removeTemporaryFile() has nothing
    // to do: the file goes when the last copy of the source does. On failure
    // nothing is left behind. Throws AudioSourceError(processingFailed).
    DiskBackedSource makeDiskBackedSource(const std::filesystem::path& from, std::int64_t targetSampleRate,
                                          AudioConverter::ResamplerQuality resamplerQuality) const;

    // The layout of a RIFF/WAVE image that is mono 16-bit integer PCM at
    // expectedSampleRate with its "fmt " chunk before its "data" chunk; nothing otherwise.
    static std::optional<Pcm16WavLayout> parsePcm16Wav(std::span<const std::uint8_t> bytes,
                                                       std::int64_t expectedSampleRate);

    // "ombrisonic-streaming-<UUID>.raw" in privateDiskTemporaryDirectory() (created
    // when missing). Throws std::filesystem::filesystem_error when no such folder can be made.
    static std::filesystem::path makeTemporaryURL();

private:
    AppLogger logger_;
};

}  // namespace ombrisonic
