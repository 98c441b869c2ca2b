#pragma once
// Writes a WAV file, 16-bit PCM or 32-bit float. Not thread-safe.

#include "platform/audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace platform::audio {

class AudioPCMBuffer;

enum class WAVSampleFormat { pcm16, float32 };

class WAVWriter {
public:
    // Creates (or replaces) the file. Integer sample rates only.
    // Throws AudioError(writeFailed) naming the file, or
    // AudioError(invalidArgument) for a bad rate or channel count.
    WAVWriter(const std::filesystem::path& path, std::uint32_t sampleRate, std::uint32_t channelCount,
              WAVSampleFormat sampleFormat = WAVSampleFormat::pcm16);
    ~WAVWriter();  // closes; errors on this path are lost: call close() to see them
    WAVWriter(WAVWriter&&) noexcept;
    WAVWriter& operator=(WAVWriter&&) noexcept;
    WAVWriter(const WAVWriter&) = delete;
    WAVWriter& operator=(const WAVWriter&) = delete;

    // Appends `frames` interleaved frames of float samples in [-1, 1]
    // (clipped when 16-bit). Throws AudioError(writeFailed).
    void write(const float* interleaved, std::uint64_t frames);

    // Appends the buffer's frameLength frames; any sample type and layout, but
    // the channel count must match (else AudioError(invalidArgument)).
    void write(const AudioPCMBuffer& buffer);

    std::uint64_t framesWritten() const noexcept;

    // Writes the header for what is written so far, so the file is readable
    // even if this process dies before close(). Throws AudioError(writeFailed).
    void updateHeader();

    // Finishes the header and closes the file. Throws AudioError(writeFailed).
    void close();

    class Impl;  // internal

private:
    std::unique_ptr<Impl> impl_;
};

// A WAV file whose writer died before close(): sets the header's sizes (RIFF,
// data and a float file's frame count) to the whole frames on disk, cutting
// off a frame it did not finish, and gives that frame count. The samples are
// not read. Throws AudioError (fileNotFound, openFailed, corruptFile for what
// is not a WAV file with its data last, writeFailed).
std::uint64_t repairWAVHeader(const std::filesystem::path& path);

}  // namespace platform::audio
