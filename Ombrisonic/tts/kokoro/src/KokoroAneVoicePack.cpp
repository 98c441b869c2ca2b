/*
 * Reads a table of voice floats from raw bytes or from JSON and cuts the row for a given count out
 * of it. Both loaders end in the constructor, which checks the element count once, so slice and
 * binaryData can index the storage without checks of their own.
 */
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"

#include "ombrisonic/g2p/KokoroAneError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ombrisonic {

// load and binaryData copy bytes straight to and from floats with no swapping, so a big-endian
// host would read scrambled values.
static_assert(std::endian::native == std::endian::little, "voice files are little-endian float32");

KokoroAneVoicePack::KokoroAneVoicePack(std::vector<float> storage) : storage_(std::move(storage)) {
    if (storage_.size() != elementCount) {
        throw KokoroAneError::invalidVoicePack("expected " + std::to_string(elementCount) +
                                               " fp32 elements, got " + std::to_string(storage_.size()));
    }
}

KokoroAneVoicePack KokoroAneVoicePack::load(const std::filesystem::path& url) {
    std::error_code ec;
    // The error_code overload does not throw, so a path whose status can't be read is also
    // reported as a missing voice pack.
    if (!std::filesystem::exists(url, ec)) throw KokoroAneError::voicePackMissing(url);
    std::ifstream in(url, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("cannot open voice pack", url,
                                                     std::make_error_code(std::errc::io_error));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::filesystem::filesystem_error("cannot read voice pack", url,
                                                          std::make_error_code(std::errc::io_error));
    // Must come before the division below: 1,026 bytes would give room for 256 floats (1,024
    // bytes), and the memcpy would write 2 bytes past the end.
    if (bytes.size() % sizeof(float) != 0) {
        throw KokoroAneError::invalidVoicePack("file size " + std::to_string(bytes.size()) +
                                               " is not a multiple of sizeof(Float)=4");
    }
    std::vector<float> values(bytes.size() / sizeof(float));
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
    return KokoroAneVoicePack(std::move(values));
}

KokoroAneVoicePack KokoroAneVoicePack::loadJSON(const std::string& text) {
    const auto json = nlohmann::json::parse(text);
    if (!json.is_object()) throw KokoroAneError::invalidVoicePack("JSON voice pack is not an object");
    std::vector<float> values;
    values.reserve(elementCount);
    constexpr int rows = 510;
    constexpr std::size_t cols = 256;
    for (int k = 1; k <= rows; ++k) {
        // Keys count from "1", so row k lands at offset (k - 1) * 256. Keys outside 1 to 510 are
        // ignored, and the order of keys in the JSON has no effect.
        const auto found = json.find(std::to_string(k));
        const bool valid = found != json.end() && found->is_array() && found->size() == cols &&
                           std::all_of(found->begin(), found->end(), [](const auto& v) { return v.is_number(); });
        if (!valid) {
            throw KokoroAneError::invalidVoicePack("JSON voice pack row " + std::to_string(k) +
                                                   " missing or not 256 numbers");
        }
        for (const auto& v : *found) values.push_back(static_cast<float>(v.template get<double>()));
    }
    return KokoroAneVoicePack(std::move(values));
}

KokoroAneVoicePack KokoroAneVoicePack::loadJSON(std::span<const std::uint8_t> bytes) {
    return loadJSON(std::string(bytes.begin(), bytes.end()));
}

KokoroAneVoicePack::Slice KokoroAneVoicePack::slice(std::int64_t count) const {
    // Count 1 picks row 0. Zero and negative counts also give row 0, and counts above 510 stay on
    // the last row, 509, so the read ends at element 130,560 at most.
    const std::int64_t row = std::min<std::int64_t>(std::max<std::int64_t>(count - 1, 0), 509);
    const auto offset = static_cast<std::size_t>(row) * 256;
    const auto* base = storage_.data() + offset;
    // The second half of the row goes into the first member and the first half into the second.
    // For count 3 the offset is 512, so the members hold elements 640 to 767 and 512 to 639.
    return Slice{std::vector<float>(base + 128, base + 256), std::vector<float>(base, base + 128)};
}

std::vector<std::uint8_t> KokoroAneVoicePack::binaryData() const {
    std::vector<std::uint8_t> bytes(fileByteCount);
    std::memcpy(bytes.data(), storage_.data(), bytes.size());
    return bytes;
}

}  // namespace ombrisonic
