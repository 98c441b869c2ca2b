#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace ombrisonic::safetensors {

namespace {

// A JSON integer that fits int64 and is at least 0.
bool safetensorsReadCount(const nlohmann::json& value, std::int64_t& out) {
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(raw);
        return true;
    }
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return out >= 0;
    }
    return false;
}

bool safetensorsReadEntry(const nlohmann::json& value, std::uint64_t dataSize, TensorEntry& entry) {
    if (!value.is_object()) return false;
    const auto dtype = value.find("dtype");
    if (dtype == value.end() || !dtype->is_string()) return false;
    const auto shape = value.find("shape");
    if (shape == value.end() || !shape->is_array()) return false;
    const auto offsets = value.find("data_offsets");
    if (offsets == value.end() || !offsets->is_array() || offsets->size() != 2) return false;
    entry.dtype = dtype->get<std::string>();
    entry.shape.reserve(shape->size());
    for (const auto& dimension : *shape) {
        std::int64_t count = 0;
        if (!safetensorsReadCount(dimension, count)) return false;
        entry.shape.push_back(count);
    }
    std::int64_t begin = 0;
    std::int64_t end = 0;
    if (!safetensorsReadCount((*offsets)[0], begin) || !safetensorsReadCount((*offsets)[1], end)) return false;
    if (end < begin || static_cast<std::uint64_t>(end) > dataSize) return false;
    entry.begin = static_cast<std::uint64_t>(begin);
    entry.end = static_cast<std::uint64_t>(end);
    return true;
}

}  // namespace

std::variant<Container, HeaderProblem> parseContainer(std::vector<std::uint8_t> bytes) {
    if (bytes.size() < 8) return HeaderProblem{HeaderFault::truncatedHeader, {}};
    std::uint64_t headerLength = 0;
    for (int i = 7; i >= 0; --i) headerLength = (headerLength << 8) | bytes[static_cast<std::size_t>(i)];
    // Read as signed: the top bit set is a negative length.
    if (headerLength > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        headerLength > bytes.size() - 8) {
        return HeaderProblem{HeaderFault::badHeader, {}};
    }
    const auto* headerBegin = bytes.data() + 8;
    const auto header = nlohmann::json::parse(headerBegin, headerBegin + headerLength);
    if (!header.is_object()) return HeaderProblem{HeaderFault::badHeader, {}};

    const std::uint64_t dataSize = bytes.size() - 8 - headerLength;
    Container container;
    for (const auto& [key, value] : header.items()) {
        if (key == "__metadata__") continue;
        TensorEntry entry;
        if (!safetensorsReadEntry(value, dataSize, entry)) return HeaderProblem{HeaderFault::badEntry, key};
        container.entries.emplace(key, std::move(entry));
    }
    container.dataStart = static_cast<std::size_t>(8 + headerLength);
    container.bytes = std::move(bytes);
    return container;
}

std::span<const std::uint8_t> tensorBytes(const Container& container, const TensorEntry& entry) {
    const std::size_t total = container.bytes.size();
    if (container.dataStart > total || entry.begin > entry.end) throw std::out_of_range("tensor range");
    const std::uint64_t dataSize = total - container.dataStart;
    if (entry.end > dataSize) throw std::out_of_range("tensor range");
    return {container.bytes.data() + container.dataStart + entry.begin,
            static_cast<std::size_t>(entry.end - entry.begin)};
}

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot open " + path);
    }
    stream.seekg(0, std::ios::end);
    const auto size = stream.tellg();
    if (size < 0) throw std::system_error(EIO, std::generic_category(), "cannot read " + path);
    stream.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !stream.read(reinterpret_cast<char*>(bytes.data()), size)) {
        throw std::system_error(EIO, std::generic_category(), "cannot read " + path);
    }
    return bytes;
}

}  // namespace ombrisonic::safetensors
