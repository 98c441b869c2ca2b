/*
 * Loads the PLDA psi values from a JSON file as doubles. loadPldaPsi takes the first candidate
 * path present under the root and hands its text to decodePldaPsi, which walks down to a base64
 * string, decodes it and reads the bytes as 32-bit floats. A missing file, key or wrong type
 * raises OfflineDiarizationError, while malformed JSON leaves as the parser's own exception.
 */
#include "ombrisonic/diarization/offline/PldaParameters.h"

#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ombrisonic {

namespace {

OfflineDiarizationError pldaDecodeFailure() {
    return OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters");
}

bool pldaAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Standard base64, characters outside the alphabet skipped.
std::vector<unsigned char> pldaBase64(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
            kept.push_back(c);
        } else if (pldaAlphabet(c)) {
            if (padding > 0) throw pldaDecodeFailure();  // data after padding
            kept.push_back(c);
        }
    }
    // Padding characters stay in the kept text, so a complete encoding has a length divisible by
    // four.
    if (kept.size() % 4 != 0 || padding > 2) throw pldaDecodeFailure();
    if (kept.empty()) return {};
    std::vector<unsigned char> bytes(kept.size() / 4 * 3);
    const int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(kept.data()),
                                        static_cast<int>(kept.size()));
    if (written < 0) throw pldaDecodeFailure();
    // EVP_DecodeBlock counts padded positions as zero bytes, so they are cut off here: eight
    // characters ending in "==" decode to 6 bytes, of which 4 remain, one float.
    bytes.resize(static_cast<std::size_t>(written) - padding);
    return bytes;
}

}  // namespace

std::vector<double> decodePldaPsi(const std::string& json) {
    const auto document = nlohmann::json::parse(json);
    const auto child = [](const nlohmann::json& parent, const char* key) -> const nlohmann::json& {
        if (!parent.is_object() || parent.empty()) throw pldaDecodeFailure();
        const auto found = parent.find(key);
        if (found == parent.end()) throw pldaDecodeFailure();
        return *found;
    };
    const auto& data = child(child(child(document, "tensors"), "psi"), "data_base64");
    if (!data.is_string()) throw pldaDecodeFailure();
    const auto bytes = pldaBase64(data.get<std::string>());
    if (bytes.size() < 4) throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");
    std::vector<double> psi;
    psi.reserve(bytes.size() / 4);
    // One to three trailing bytes are ignored: 10 bytes give two values.
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
        // Shifts fix the byte order as little-endian whatever the host uses: 00 00 80 3F becomes
        // 0x3F800000, which is 1.0.
        const std::uint32_t bits = static_cast<std::uint32_t>(bytes[offset]) |
                                   (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
                                   (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
                                   (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
        psi.push_back(static_cast<double>(std::bit_cast<float>(bits)));
    }
    return psi;
}

std::vector<double> loadPldaPsi(const std::filesystem::path& root) {
    static constexpr std::array<const char*, 4> candidates = {
        "plda-parameters.json", "speaker-diarization/plda-parameters.json",
        "speaker-diarization-coreml/plda-parameters.json", "speaker-diarization-offline/plda-parameters.json"};
    for (const char* candidate : candidates) {
        const auto path = root / candidate;
        std::error_code error;
        // symlink_status does not follow links, so a dangling link counts as present and ends in
        // the read error below instead of falling through to the next candidate.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) continue;
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            throw OfflineDiarizationError::processingFailed("Cannot read PLDA parameters file " + path.string());
        }
        std::ostringstream text;
        text << file.rdbuf();
        return decodePldaPsi(text.str());
    }
    throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " + root.string());
}

}  // namespace ombrisonic
