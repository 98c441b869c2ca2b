// Sizes in the header of a WAV file whose writer died before it finished it.
// Only the RIFF chunk walk and its size fields: the samples are not read.
#include "platform/audio/WAVWriter.h"

#include "Decoder.h"
#include "platform/audio/AudioError.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

namespace platform::audio {

namespace {

// Built from the highest byte down, so the host's byte order does not matter: 10 00 00 00 gives
// 16. The unsigned cast keeps a byte of 0x80 or more from spreading its sign over the higher bits.
std::uint32_t littleEndian32(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The reverse, lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
std::array<char, 4> littleEndianBytes(std::uint32_t value) {
    std::array<char, 4> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

}  // namespace

// Sizes come from the file's real length, not from the size stored with the data chunk. Every
// refusal is thrown before the first write, so a refused file stays as it was. Returns the count
// of whole frames kept.
std::uint64_t repairWAVHeader(const std::filesystem::path& path) {
    const auto refuse = [&](const std::string& why) {
        return AudioError(AudioError::Code::corruptFile, fmt::format("Cannot repair {}: {}", detail::quoted(path), why));
    };
    std::error_code sizeError;
    const std::uint64_t fileSize = std::filesystem::file_size(path, sizeError);
    if (sizeError) throw AudioError(AudioError::Code::fileNotFound, fmt::format("No file at {}", detail::quoted(path)));
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) throw AudioError(AudioError::Code::openFailed, fmt::format("Cannot open {}", detail::quoted(path)));

    std::array<char, 12> riff{};
    if (!file.read(riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        throw refuse("it is not a RIFF WAVE file");
    }
    std::optional<std::uint32_t> blockAlign;
    std::optional<std::uint64_t> factSizeAt;
    std::uint64_t at = 12;
    for (;;) {
        std::array<char, 8> chunk{};
        file.seekg(static_cast<std::streamoff>(at));
        // Each pass moves on by at least 8 bytes, so a file without a data chunk ends here.
        if (at + chunk.size() > fileSize || !file.read(chunk.data(), chunk.size())) throw refuse("it has no data chunk");
        const std::uint32_t size = littleEndian32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
            // 14 bytes reach just past the block align at 12 and 13, the bytes of one frame over
            // all channels.
            std::array<char, 14> format{};
            if (size < format.size() || !file.read(format.data(), format.size())) throw refuse("its format is cut");
            blockAlign = static_cast<std::uint32_t>(static_cast<unsigned char>(format[12]) |
                                                    static_cast<unsigned char>(format[13]) << 8);
        } else if (std::memcmp(chunk.data(), "fact", 4) == 0 && size >= 4) {
            factSizeAt = at + 8;
        } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
            break;  // the samples run to the end of the file
        }
        // An odd chunk is followed by a pad byte its size does not count: 5 bytes at 12 put the
        // next chunk at 26.
        at += chunk.size() + size + (size & 1u);
    }
    if (!blockAlign || *blockAlign == 0) throw refuse("it has no format before its data");

    const std::uint64_t dataStart = at + 8;
    // Division drops an unfinished frame: 1006 bytes in blocks of 4 give 251 frames, 1004 bytes.
    const std::uint64_t frames = (fileSize - dataStart) / *blockAlign;
    const std::uint64_t dataBytes = frames * *blockAlign;
    // The RIFF size leaves out its own first 8 bytes and has 32 bits. The data size and frame
    // count are smaller, so this one check covers the cast in put.
    if (dataStart + dataBytes - 8 > 0xFFFFFFFFu) throw refuse("it is too long for a WAV header");
    // The seek is also what lets the stream turn from reading to writing.
    const auto put = [&](std::uint64_t offset, std::uint64_t value) {
        const auto bytes = littleEndianBytes(static_cast<std::uint32_t>(value));
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(bytes.data(), bytes.size());
    };
    put(4, dataStart + dataBytes - 8);
    put(at + 4, dataBytes);
    if (factSizeAt) put(*factSizeAt, frames);  // a float file's frame count
    // Flushed first, so that a failure of any of the writes shows in the one check below.
    file.flush();
    if (!file) throw AudioError(AudioError::Code::writeFailed, fmt::format("Cannot write {}", detail::quoted(path)));
    file.close();
    std::error_code cut;
    std::filesystem::resize_file(path, dataStart + dataBytes, cut);  // a frame the writer did not finish
    if (cut) throw AudioError(AudioError::Code::writeFailed, fmt::format("Cannot write {}", detail::quoted(path)));
    return frames;
}

}  // namespace platform::audio
