#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace ombrisonic::PocketTtsConstantsLoader {

namespace {

// An integral JSON number within int64; fractions and overflow give nothing.
bool pocketSafetensorsInteger(const nlohmann::json& value, std::int64_t& out) {
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(raw);
        return true;
    }
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 itself is out of range.
        if (!std::isfinite(number) || number != std::trunc(number) || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0) {
            return false;
        }
        out = static_cast<std::int64_t>(number);
        return true;
    }
    return false;
}

}  // namespace

std::map<std::string, SafetensorsTensor> parseSafetensors(std::span<const std::uint8_t> data,
                                                          const std::string& label) {
    const std::string prefix = label + ".safetensors: ";
    const auto byteCount = static_cast<std::int64_t>(data.size());
    if (data.size() < 8) throw LoadError::invalidSize(prefix + "too small", 8, byteCount);

    std::uint64_t stored = 0;
    for (int i = 7; i >= 0; --i) stored = (stored << 8) | data[static_cast<std::size_t>(i)];
    if (stored > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw LoadError::invalidSize(prefix + "header length " + std::to_string(stored) + " exceeds Int.max",
                                     std::numeric_limits<std::int64_t>::max(), byteCount);
    }
    const auto headerLength = static_cast<std::int64_t>(stored);
    if (headerLength > byteCount - 8) throw LoadError::invalidSize(prefix + "header overflow", byteCount, headerLength);

    nlohmann::json header;
    try {
        const auto* begin = data.data() + 8;
        header = nlohmann::json::parse(begin, begin + headerLength);
    } catch (const nlohmann::json::exception& error) {
        throw LoadError::malformed(prefix + "header JSON parse failed: " + error.what());
    }
    if (!header.is_object()) throw LoadError::malformed(prefix + "header is not a JSON object");

    const std::int64_t dataStart = 8 + headerLength;
    std::map<std::string, SafetensorsTensor> tensors;
    for (const auto& [key, value] : header.items()) {
        if (key == "__metadata__" || !value.is_object()) continue;
        const auto dtype = value.find("dtype");
        const auto shape = value.find("shape");
        const auto offsets = value.find("data_offsets");
        if (dtype == value.end() || !dtype->is_string() || shape == value.end() || !shape->is_array() ||
            offsets == value.end() || !offsets->is_array() || offsets->size() != 2) {
            throw LoadError::malformed(prefix + "malformed entry '" + key + "'");
        }
        SafetensorsTensor tensor;
        tensor.dtype = dtype->get<std::string>();
        tensor.shape.reserve(shape->size());
        for (const auto& dimension : *shape) {
            std::int64_t size = 0;
            if (!pocketSafetensorsInteger(dimension, size)) {
                throw LoadError::malformed(prefix + "bad shape for '" + key + "'");
            }
            tensor.shape.push_back(size);
        }
        std::int64_t begin = 0;
        std::int64_t end = 0;
        std::int64_t absoluteEnd = 0;
        // A negative begin would point into the header or before the file;
        // sums past int64 cannot be compared honestly.
        if (!pocketSafetensorsInteger((*offsets)[0], begin) || !pocketSafetensorsInteger((*offsets)[1], end) ||
            begin < 0) {
            throw LoadError::malformed(prefix + "bad offsets for '" + key + "'");
        }
        if (end < begin) throw LoadError::invalidSize(prefix + "negative span for '" + key + "'", begin, end);
        if (__builtin_add_overflow(dataStart, end, &absoluteEnd)) {
            throw LoadError::malformed(prefix + "bad offsets for '" + key + "'");
        }
        if (absoluteEnd > byteCount) {
            throw LoadError::invalidSize(prefix + "tensor '" + key + "' overflows file", byteCount, absoluteEnd);
        }
        tensor.byteOffset = dataStart + begin;
        tensor.byteCount = end - begin;
        tensors.emplace(key, std::move(tensor));
    }
    return tensors;
}

}  // namespace ombrisonic::PocketTtsConstantsLoader
