#pragma once
// Reads an audio file (WAV, FLAC, AIFF, MP3, Ogg Vorbis/Opus, M4A/AAC and
// anything else the decoders know) as 32-bit float, one buffer per channel.
// Not thread-safe: one reader per thread.

#include "platform/audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace platform::audio {

class AudioPCMBuffer;

class AudioFile {
public:
    // Opens the file for reading. Throws AudioError naming the file:
    // fileNotFound, openFailed (not audio, unreadable, no audio stream),
    // corruptFile or unsupportedFormat.
    explicit AudioFile(const std::filesystem::path& path);
    ~AudioFile();
    // A moved-from file has an empty path, zero length and zero formats;
    // reading or seeking it throws AudioError(invalidArgument).
    AudioFile(AudioFile&&) noexcept;
    AudioFile& operator=(AudioFile&&) noexcept;
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const std::filesystem::path& path() const noexcept;

    // The file's own layout: its rate, channel count and the sample type
    // nearest to its encoding (8/16-bit PCM -> int16, 24/32-bit PCM -> int32,
    // float -> float32, double -> float64; lossy codecs -> float32), interleaved
    // when it stores frames that way.
    const AudioFormat& fileFormat() const noexcept;

    // What read() delivers: float32, not interleaved, file rate and channels.
    const AudioFormat& processingFormat() const noexcept;

    // Length in frames. Exact for PCM and FLAC files (from libsndfile). For
    // compressed formats it is the container's estimate; it is corrected to the
    // decoded count once the end of the stream has been reached, and a read
    // may deliver frames past an estimate that was too short.
    std::int64_t length() const noexcept;

    // Index of the next frame read() delivers.
    std::int64_t framePosition() const noexcept;

    // Moves the read position to a frame in [0, length()]. Exact for every
    // format (compressed formats seek to an earlier point and decode forward).
    // Throws AudioError(seekFailed) outside that range or when the decoder refuses.
    void setFramePosition(std::int64_t frame);

    // Reads up to `frames` frames (at most the buffer's capacity) into the
    // buffer from the current position and sets its frameLength to the count
    // read; 0 means the end of the file. The buffer must have the processing
    // format (else AudioError(invalidArgument)). A PCM or FLAC file that ends
    // before its declared length throws AudioError(truncatedFile) (compressed
    // formats only have an estimate: their end settles the length instead);
    // undecodable data throws corruptFile; an I/O error throws readFailed.
    // Frames decoded before a failure are delivered first, so the throw comes
    // from the next call, with the position where the failure happened.
    std::uint32_t read(AudioPCMBuffer& buffer, std::uint32_t frames);

    // Reads up to the buffer's capacity.
    std::uint32_t read(AudioPCMBuffer& buffer);

    class Decoder;  // internal

private:
    void requireDecoder() const;

    std::unique_ptr<Decoder> decoder_;
};

}  // namespace platform::audio
