/*
 * Probes audio files and turns audio into temporary mono 32-bit float WAV files at 16000 Hz. The
 * probing functions open a file and report what they find as a value, so an unreadable file yields
 * a result and not an exception. Decoding pulls input blocks through a converter into a chunk
 * buffer and hands each filled chunk to the temporary-file writer, which claims a fresh path
 * first. The returned paths belong to the caller, who has to delete the files.
 */
#include "talvero/AudioFiles.h"

#include "talvero/TranscriptionError.h"
#include "talvero/WorkCancelled.h"

#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/TextFormatting.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/PCMConverter.h"
#include "platform/audio/WAVWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace talvero {

namespace fs = std::filesystem;
using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;

namespace {

// The shortest last chunk kept when another came before it.
constexpr std::uint32_t shortestTailSamples = 4800;
// Input frames read per step while cutting.
constexpr std::uint32_t chunkReadFrames = 65536;
// Chunks are held in memory whole: at most an hour each.
constexpr double longestChunkSamples = 16000.0 * 3600.0;

}  // namespace

// Zero stands for an unreadable file as well as for one without frames. Otherwise 441000 frames at
// 44100 Hz give 10.0 seconds.
double audioFileDuration(const fs::path& file) {
    try {
        platform::audio::AudioFile reader(file);
        const double rate = reader.processingFormat().sampleRate;
        return rate > 0 ? static_cast<double>(reader.length()) / rate : 0.0;
    } catch (const std::exception&) {
        return 0.0;
    }
}

AudioFileCheck checkAudioFile(const fs::path& file) {
    try {
        platform::audio::AudioFile reader(file);
        const AudioFormat format = reader.processingFormat();
        if (format.channelCount == 0 || !(format.sampleRate > 0)) return {};
        const double duration = static_cast<double>(reader.length()) / format.sampleRate;
        // A length above zero settles it without decoding. If not, one frame is read below, so a
        // file that reports no length but does yield audio still counts as sound, though with a
        // duration of 0.
        if (reader.length() > 0) return {AudioFileCheck::Kind::sound, duration};
        AudioPCMBuffer first(format, 1);
        if (reader.read(first) > 0) return {AudioFileCheck::Kind::sound, duration};
        return {AudioFileCheck::Kind::empty, 0};
    } catch (const std::exception&) {
        return {};
    }
}

fs::path makeTemporaryAudioPath(const fs::path& folder, const std::string& prefix) {
    const fs::path path = folder / (prefix + "-" + ombrisonic::newUUIDText() + ".wav");
    // O_EXCL makes creation fail if the name exists, so a file already there is never taken over.
    // Mode 0600 keeps the audio readable by its owner only. The empty file then holds the name
    // until a writer opens the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    ::close(fd);
    return path;
}

std::optional<fs::path> writeTemporaryAudioFile(std::span<const float> samples, const std::string& prefix,
                                                const fs::path& folder) {
    if (samples.empty() || samples.size() > UINT32_MAX) return std::nullopt;
    fs::path path;
    try {
        path = makeTemporaryAudioPath(folder, prefix);
        platform::audio::WAVWriter writer(path, 16000, 1, platform::audio::WAVSampleFormat::float32);
        writer.write(samples.data(), samples.size());
        // Closed inside the try, so an error thrown while finishing the file also ends in removal
        // and nullopt.
        writer.close();
        return path;
    } catch (const std::exception&) {
        std::error_code ignored;
        // The path is still empty when creating the file itself failed, and then there is nothing
        // to remove.
        if (!path.empty()) fs::remove(path, ignored);
        return std::nullopt;
    }
}

// Looking up the default folder can throw too; that becomes nullopt, like a failed write.
std::optional<fs::path> writeTemporaryAudioFile(std::span<const float> samples, const std::string& prefix) {
    try {
        return writeTemporaryAudioFile(samples, prefix, ombrisonic::privateTemporaryDirectory());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<fs::path> decodeAudioFile(const fs::path& file, double chunkSeconds, const fs::path& folder,
                                      std::stop_token stop) {
    platform::audio::AudioFile audio(file);  // open errors go to the caller as they are
    const AudioFormat input = audio.processingFormat();
    if (input.channelCount == 0 || !input.isValid()) throw TranscriptionError::notLoaded();

    // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
    // At 16000 Hz, 30 seconds give 480000 samples; zero, negative and non-finite requests end up
    // as 1.
    const double wanted = chunkSeconds * dictationSampleRate;
    const auto chunkSamples =
        static_cast<std::uint32_t>(std::clamp(std::isfinite(wanted) ? wanted : 1.0, 1.0, longestChunkSamples));
    platform::audio::PCMConverter converter(input, AudioFormat::monoFloat(dictationSampleRate));
    // One block serves the whole file: the callback refills it and lends the converter a pointer,
    // so it must outlive the conversion.
    AudioPCMBuffer block(input, chunkReadFrames);
    AudioPCMBuffer chunk(AudioFormat::monoFloat(dictationSampleRate), chunkSamples);

    const platform::audio::InputBlock readBlock = [&](std::uint32_t, platform::audio::InputStatus& status)
        -> const AudioPCMBuffer* {
        // A cancel stops an hour-long file within one read, not at its end.
        if (stop.stop_requested()) throw WorkCancelled();
        if (audio.read(block) == 0) {
            status = platform::audio::InputStatus::endOfStream;
            return nullptr;
        }
        status = platform::audio::InputStatus::haveData;
        return &block;
    };

    std::vector<fs::path> chunks;
    try {
        for (bool ended = false; !ended;) {
            // Covers a cancel that came while the previous chunk was being written, when no read
            // was there to notice it.
            if (stop.stop_requested()) throw WorkCancelled();
            // The last call can report the end and still deliver samples, so the flag only ends
            // the loop after this chunk is handled.
            ended = converter.convert(chunk, readBlock) == platform::audio::ConvertStatus::endOfStream;
            const std::uint32_t count = chunk.frameLength();
            if (count == 0) break;
            // With chunks of 480000, a file of 964000 samples leaves a tail of 4000, which is
            // dropped; a tail of 5000 is kept. A short file's only chunk is kept whatever its
            // length.
            if (count < shortestTailSamples && !chunks.empty()) break;
            const std::span<const float> samples(chunk.floatChannelData()[0], count);
            if (auto written = writeTemporaryAudioFile(samples, chunkFilePrefix, folder)) chunks.push_back(*written);
        }
    } catch (...) {
        // The caller never learns these names: they go here.
        for (const auto& written : chunks) {
            std::error_code ignored;
            fs::remove(written, ignored);
        }
        throw;
    }
    return chunks;
}

std::vector<fs::path> decodeAudioFile(const fs::path& file, double chunkSeconds, std::stop_token stop) {
    // A long file decodes to hundreds of megabytes: on disk, not the memory-backed
    // runtime folder, and in this process's own folder, which a later start
    // empties if the process is killed.
    return decodeAudioFile(file, chunkSeconds, ombrisonic::privateDiskTemporaryDirectory(), std::move(stop));
}

}  // namespace talvero
