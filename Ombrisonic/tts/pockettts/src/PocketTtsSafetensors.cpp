/*
 * Turns the header of a safetensors file into a map from tensor name to type, shape and byte
 * range. The shared header reader does the parsing and reports faults as values; parseSafetensors
 * passes those to pocketSafetensorsThrow, which words them as LoadError exceptions with the file
 * label in front. Tensor bytes are not copied, so a caller needs the original data to read values.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace ombrisonic::PocketTtsConstantsLoader {

namespace {

// This reader keeps negative dimensions, takes integral floats and ignores
// entries that are no objects.
constexpr safetensors::HeaderOptions kPocketHeaderOptions{true, true, true};

// Has to throw on every path, since it is declared noreturn and parseSafetensors reads the header
// right after calling it. Details without their own message leave the switch and reach the general
// throw at the end.
[[noreturn]] void pocketSafetensorsThrow(const safetensors::HeaderProblem& problem, const std::string& prefix,
                                         std::int64_t byteCount) {
    using safetensors::HeaderDetail;
    const std::string& key = problem.key;
    switch (problem.detail) {
        case HeaderDetail::lengthTopBitSet:
            throw LoadError::invalidSize(prefix + "header length " + std::to_string(problem.headerLength) +
                                             " exceeds Int.max",
                                         std::numeric_limits<std::int64_t>::max(), byteCount);
        // The sizes reported are the bytes available and the header length claimed.
        case HeaderDetail::lengthPastEnd:
            throw LoadError::invalidSize(prefix + "header overflow", byteCount,
                                         static_cast<std::int64_t>(problem.headerLength));
        case HeaderDetail::notAnObject: throw LoadError::malformed(prefix + "header is not a JSON object");
        case HeaderDetail::badShape: throw LoadError::malformed(prefix + "bad shape for '" + key + "'");
        case HeaderDetail::badOffsets: throw LoadError::malformed(prefix + "bad offsets for '" + key + "'");
        case HeaderDetail::negativeSpan:
            throw LoadError::invalidSize(prefix + "negative span for '" + key + "'", problem.begin, problem.end);
        case HeaderDetail::pastDataRegion: {
            // The header length fits (it is below the byte count); the sum may not.
            std::int64_t absoluteEnd = 0;
            // Offsets in the header count from the start of the data region, so the 8-byte length
            // field and the header are added to get a file position. A header of 100 bytes and an
            // end of 500 give 608, which is past the end of a 600-byte file.
            if (__builtin_add_overflow(8 + static_cast<std::int64_t>(problem.headerLength), problem.end,
                                       &absoluteEnd)) {
                throw LoadError::malformed(prefix + "bad offsets for '" + key + "'");
            }
            throw LoadError::invalidSize(prefix + "tensor '" + key + "' overflows file", byteCount, absoluteEnd);
        }
        case HeaderDetail::none:
            // A truncated header carries no detail of its own; it is reported against the 8 bytes
            // that the length field takes.
            if (problem.fault == safetensors::HeaderFault::truncatedHeader) {
                throw LoadError::invalidSize(prefix + "too small", 8, byteCount);
            }
            break;
        case HeaderDetail::entryNotAnObject:
        case HeaderDetail::missingField: break;
    }
    throw LoadError::malformed(prefix + "malformed entry '" + key + "'");
}

}  // namespace

// Throws LoadError for a bad header, whether the JSON library or the header reader found the
// fault, so callers have one error type to handle for it.
std::map<std::string, SafetensorsTensor> parseSafetensors(std::span<const std::uint8_t> data,
                                                          const std::string& label) {
    const std::string prefix = label + ".safetensors: ";
    const auto byteCount = static_cast<std::int64_t>(data.size());
    std::variant<safetensors::Header, safetensors::HeaderProblem> parsed;
    try {
        parsed = safetensors::parseHeader(data, kPocketHeaderOptions);
    } catch (const nlohmann::json::exception& error) {
        throw LoadError::malformed(prefix + "header JSON parse failed: " + error.what());
    }
    if (const auto* problem = std::get_if<safetensors::HeaderProblem>(&parsed)) {
        pocketSafetensorsThrow(*problem, prefix, byteCount);
    }
    const auto& header = std::get<safetensors::Header>(parsed);
    // Adding dataStart makes the offsets count from the start of data. With dataStart 108, an
    // entry from 0 to 400 is stored as offset 108 and length 400.
    const auto dataStart = static_cast<std::int64_t>(header.dataStart);
    std::map<std::string, SafetensorsTensor> tensors;
    for (const auto& [key, entry] : header.entries) {
        // Both offsets lie within the data region, so these fit.
        tensors.emplace(key, SafetensorsTensor{entry.dtype, entry.shape,
                                               dataStart + static_cast<std::int64_t>(entry.begin),
                                               static_cast<std::int64_t>(entry.end - entry.begin)});
    }
    return tensors;
}

}  // namespace ombrisonic::PocketTtsConstantsLoader
