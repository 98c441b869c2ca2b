/*
 * Turns an audio file into a disk-backed sample source by one of two routes. A .wav file whose
 * header shows mono 16-bit PCM at the target rate is used in place, starting at its data offset.
 * Other input is converted to 32-bit floats in a nameless temporary file, whose descriptor then
 * passes to the source. The header walk reads through a function, so the same code serves bytes in
 * memory and files on disk. Standard exceptions raised on either route leave makeDiskBackedSource
 * as AudioSourceError.
 */
#include "ombrisonic/foundation/AudioSourceFactory.h"

#include "ombrisonic/foundation/AudioSourceError.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/TextFormatting.h"

#include <platform/audio/AudioFile.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrisonic {
namespace {

// Little-endian and without a bounds check: the caller makes sure at + 1 is inside the span. Bytes
// 80 3E give 0x3E80, which is 16000.
std::uint32_t readU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8);
}

// The low half comes first, and both halves are already 32-bit unsigned, so the shift loses no
// bits: 44 AC 00 00 gives 44100.
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return readU16(bytes, at) | (readU16(bytes, at + 2) << 16);
}

// The array type admits only four-character tags plus their terminator, which is not compared.
// Four bytes must exist from at onwards.
bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, const char (&tag)[5]) {
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// The conversion's output: a file without a name, so nothing is left behind
// whatever happens to the process; the descriptor goes to the source.
class UnnamedOutput {
public:
    explicit UnnamedOutput(std::filesystem::path folder) : folder_(std::move(folder)) {
        // O_TMPFILE takes the folder, not a file name. Read access is needed too, because the
        // source later reads through this same descriptor.
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // These codes stand for missing O_TMPFILE support. Other failures, such as a full disk or
        // denied access, skip the fallback and reach the throw below.
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            // A file system without unnamed files: a named one, unlinked once open.
            const std::filesystem::path named = AudioSourceFactory::makeTemporaryURL();
            // O_EXCL and O_NOFOLLOW make the open fail rather than reuse a file or follow a link
            // already at that path.
            fd_ = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) ::unlink(named.c_str());
        }
        if (fd_ < 0) {
            throw AudioSourceError::processingFailed("Failed to create temporary audio buffer at " + folder_.string());
        }
    }
    ~UnnamedOutput() {
        // After release() the field is -1, so a descriptor that now belongs to the source is not
        // closed here.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would hold the same descriptor number and close it a second time.
    UnnamedOutput(const UnnamedOutput&) = delete;
    UnnamedOutput& operator=(const UnnamedOutput&) = delete;
    int get() const { return fd_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Write errors the kernel has delayed can surface here, while the conversion can still be
    // reported as failed.
    void synchronize() const {
        if (::fsync(fd_) != 0) {
            throw std::system_error(errno, std::system_category(),
                                    fmt::format("Cannot flush the temporary file in {}", folder_.string()));
        }
    }
    // The descriptor, no longer closed here.
    int release() { return std::exchange(fd_, -1); }

private:
    std::filesystem::path folder_;
    int fd_ = -1;
};

// A RIFF/WAVE image or file as the header walk reads it: its size, and a
// reader of any range inside it.
struct WavBytes {
    std::uint64_t size = 0;
    // The walk checks each range against size before it asks, and the in-memory reader relies on
    // that.
    std::function<void(std::uint64_t offset, std::uint8_t* into, std::size_t count)> read;
};

// parsePcm16Wav's chunk walk; it reads only the chunk headers and the "fmt " body.
std::optional<AudioSourceFactory::Pcm16WavLayout> walkPcm16Wav(const WavBytes& wav, std::int64_t expectedSampleRate) {
    const std::uint64_t size = wav.size;
    // Twelve bytes hold "RIFF", a size field and "WAVE". That size field is not consulted; the
    // real size bounds the walk.
    if (size < 12) return std::nullopt;
    std::array<std::uint8_t, 12> riff{};
    wav.read(0, riff.data(), riff.size());
    if (!hasTag(riff, 0, "RIFF") || !hasTag(riff, 8, "WAVE")) return std::nullopt;
    // One more 8-byte chunk header must fit after those 12 bytes. This starts the loop's
    // invariant: header + 8 never exceeds size.
    if (size < 20) return std::nullopt;

    bool formatMatches = false;
    std::uint64_t header = 12;  // a full 8-byte header is known to fit here
    for (;;) {
        std::array<std::uint8_t, 8> chunk{};
        wav.read(header, chunk.data(), chunk.size());
        const std::uint64_t chunkSize = readU32(chunk, 4);
        const std::uint64_t body = header + 8;
        if (hasTag(chunk, 0, "data")) {
            // A data chunk that comes before a matching "fmt " chunk ends the walk without a
            // layout.
            if (!formatMatches) return std::nullopt;
            const std::uint64_t present = size - body;
            // A declared size beyond the end is cut to what is present. With 1044 bytes in total,
            // a body at 44 and a declared 0xFFFFFFFF, usable is 1000, which makes 500 samples. An
            // odd last byte is dropped by the division.
            const auto usable = std::min(present, chunkSize);
            return AudioSourceFactory::Pcm16WavLayout{static_cast<std::int64_t>(body),
                                                      static_cast<std::int64_t>(usable / 2)};
        }
        if (hasTag(chunk, 0, "fmt ")) {
            if (size - body < 16) return std::nullopt;
            // 26 bytes reach just past the sub-format's first two bytes at offset 24. A shorter
            // read leaves the rest zero, and present records how much is real.
            std::array<std::uint8_t, 26> format{};
            const auto present = static_cast<std::size_t>(std::min<std::uint64_t>(format.size(), size - body));
            wav.read(body, format.data(), present);
            std::uint32_t formatTag = readU16(format, 0);
            const std::uint32_t channels = readU16(format, 2);
            const std::uint32_t sampleRate = readU32(format, 4);
            const std::uint32_t bitsPerSample = readU16(format, 14);
            // Extensible format: the sub-format's first two bytes are the real tag.
            if (formatTag == 0xFFFE && chunkSize >= 40 && present >= 26) formatTag = readU16(format, 24);
            // Each "fmt " chunk sets the verdict anew, so the last one before the data counts.
            formatMatches = formatTag == 1 && channels == 1 && sampleRate == expectedSampleRate && bitsPerSample == 16;
        }
        // Chunks are padded to an even size.
        const std::uint64_t next = body + chunkSize + (chunkSize & 1);
        // With "fmt " at 12 and a 16-byte body, next is 36 and the data body starts at 44. The
        // sums are 64-bit, so a chunk size near 2^32 cannot wrap. Every pass advances by at least
        // 8 bytes, so the walk ends.
        if (next + 8 > size) return std::nullopt;
        header = next;
    }
}

// The header walk over a file, reading only what it asks for.
std::optional<AudioSourceFactory::Pcm16WavLayout> readPcm16WavLayout(const std::filesystem::path& path,
                                                                     std::int64_t expectedSampleRate) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::filesystem::filesystem_error("Cannot open file", path,
                                                std::error_code(errno, std::system_category()));
    }
    // The reader holds references to locals, which is enough because the walk finishes before this
    // function returns.
    const WavBytes wav{std::filesystem::file_size(path),
                       [&file, &path](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
                           file.seekg(static_cast<std::streamoff>(offset));
                           file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
                           // A short read also sets the stream's fail state, so a file that
                           // shrinks during the walk raises an error instead of yielding a
                           // half-filled header.
                           if (!file) {
                               throw std::filesystem::filesystem_error(
                                   "Cannot read file", path, std::make_error_code(std::errc::io_error));
                           }
                       }};
    return walkPcm16Wav(wav, expectedSampleRate);
}

}  // namespace

AudioSourceFactory::AudioSourceFactory() : logger_("AudioSourceFactory") {}

std::optional<AudioSourceFactory::Pcm16WavLayout> AudioSourceFactory::parsePcm16Wav(
    std::span<const std::uint8_t> bytes, std::int64_t expectedSampleRate) {
    // The lambda copies the span, not the bytes, so the caller's memory has to stay valid only for
    // this call.
    return walkPcm16Wav(
        {bytes.size(), [bytes](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
             std::memcpy(into, bytes.data() + offset, count);
         }},
        expectedSampleRate);
}

// Only composes a fresh path; creating the file is left to the caller.
std::filesystem::path AudioSourceFactory::makeTemporaryURL() {
    // An hour converted takes about 230 MB: on disk, not in the memory-backed
    // runtime folder, and in this process's own folder, which a later start
    // empties if the process is killed.
    return privateDiskTemporaryDirectory() / ("ombrisonic-streaming-" + newUUIDText() + ".raw");
}

AudioSourceFactory::DiskBackedSource AudioSourceFactory::makeDiskBackedSource(
    const std::filesystem::path& from, std::int64_t targetSampleRate,
    AudioConverter::ResamplerQuality resamplerQuality) const {
    const auto start = std::chrono::steady_clock::now();
    // The steady clock keeps the duration right when the system time is adjusted.
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    try {
        if (targetSampleRate <= 0) {
            throw std::invalid_argument(fmt::format("target sample rate must be above 0 (got {})", targetSampleRate));
        }

        std::string extension = from.extension().string();
        // Folding the case lets ".WAV" take the in-place route as well. tolower needs an unsigned
        // char, since a negative value is undefined for it.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".wav") {
            // No layout, for instance for a stereo file or one at another rate, falls through to
            // conversion. A file that cannot be opened throws instead and goes to the last catch.
            if (const auto layout = readPcm16WavLayout(from, targetSampleRate)) {
                logger_.debug(fmt::format("Mapped PCM wav in place: {} samples", layout->sampleCount));
                DiskBackedAudioSampleSource source(from, DiskBackedAudioSampleSource::Pcm16{layout->dataOffset},
                                                   std::nullopt, layout->sampleCount);
                return {std::move(source), elapsed()};
            }
        }

        platform::audio::AudioFile file(from);
        const platform::audio::AudioFormat sourceFormat = file.processingFormat();
        const auto targetRate = static_cast<double>(targetSampleRate);

        UnnamedOutput output(privateDiskTemporaryDirectory());

        logger_.debug(fmt::format("Streaming conversion {}Hz×{}ch → {}Hz×{}ch", decimalText(sourceFormat.sampleRate),
                                  sourceFormat.channelCount, decimalText(targetRate), 1));
        std::int64_t tracked = 0;
        // This inner handler only logs the stage that failed; the rethrown error gets its prefix
        // in the outer one.
        try {
            AudioConverter converter(targetRate, resamplerQuality, false);
            converter.streamAudioFileToHandle(file, output.get(), tracked);
        } catch (const std::exception& error) {
            logger_.error(std::string("Streaming conversion failed before file mapping: ") + error.what());
            throw;
        }
        output.synchronize();

        struct stat info {};
        if (::fstat(output.get(), &info) != 0) {
            throw std::system_error(errno, std::system_category(),
                                    "Cannot inspect the temporary file in " + output.folder().string());
        }
        logger_.debug(fmt::format("Streaming audio temp file size={} bytes", static_cast<std::int64_t>(info.st_size)));
        logger_.debug(fmt::format("Streaming audio total samples={}", tracked));
        // A float sample takes 4 bytes, so 64000 bytes are 16000 samples, one second at 16 kHz.
        // The count comes from the file's real size, not from the converter's tally.
        const auto sampleCount = static_cast<std::int64_t>(info.st_size / 4);
        const std::filesystem::path folder = output.folder();
        // release() hands the descriptor over, so output's destructor has nothing left to close.
        DiskBackedAudioSampleSource source(DiskBackedAudioSampleSource::UnnamedFile{output.release(), folder},
                                           DiskBackedAudioSampleSource::Float32{}, sampleCount);
        // A difference is only logged; the source keeps the count taken from the file size.
        if (sampleCount != tracked) {
            logger_.warning(
                fmt::format("Mapped sample count mismatch (reported={}, tracked={}); continuing", sampleCount, tracked));
        }
        return {std::move(source), elapsed()};
    } catch (const AudioSourceError&) {
        // AudioSourceError is itself a std::exception, so without this clause the next handler
        // would wrap it again and double the prefix.
        throw;
    } catch (const std::exception& error) {
        const std::string text = std::string("Streaming audio source creation failed: ") + error.what();
        logger_.error(text);
        throw AudioSourceError::processingFailed(text);
    }
}

}  // namespace ombrisonic
