/*
 * Reads the safetensors layout: an 8-byte little-endian length, a JSON header of that length, then
 * the tensor data. parseHeader checks the header and turns each entry into offsets relative to the
 * data region, reporting the first problem as a value. parseContainer keeps the result together
 * with the bytes, and tensorBytes returns views into them. readWholeFile loads a file into a
 * vector that parseContainer can take over.
 */
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace ombrisonic::safetensors {

namespace {

// A JSON integer within int64 (a float only when it is integral and allowed).
bool safetensorsReadInteger(const nlohmann::json& value, bool integralFloats, std::int64_t& out) {
    // Must come first: is_number_integer() is also true for unsigned values, and reading one above
    // the int64 maximum there would wrap to a negative number.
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
    if (integralFloats && value.is_number_float()) {
        // Only whole numbers pass: 3.0 becomes 3, 3.5 is refused. The range test has to precede
        // the cast, which is undefined for values int64 can't hold.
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

// Fills entry step by step, so after a failure it may be half filled and must be discarded, as
// parseHeader does.
HeaderDetail safetensorsReadEntry(const nlohmann::json& value, std::uint64_t dataSize, const HeaderOptions& options,
                                  TensorEntry& entry, HeaderProblem& problem) {
    if (!value.is_object()) return HeaderDetail::entryNotAnObject;
    const auto dtype = value.find("dtype");
    const auto shape = value.find("shape");
    const auto offsets = value.find("data_offsets");
    if (dtype == value.end() || !dtype->is_string() || shape == value.end() || !shape->is_array() ||
        offsets == value.end() || !offsets->is_array() || offsets->size() != 2) {
        return HeaderDetail::missingField;
    }
    entry.dtype = dtype->get<std::string>();
    entry.shape.reserve(shape->size());
    for (const auto& dimension : *shape) {
        std::int64_t count = 0;
        if (!safetensorsReadInteger(dimension, options.integralFloats, count) ||
            (count < 0 && !options.signedDimensions)) {
            return HeaderDetail::badShape;
        }
        entry.shape.push_back(count);
    }
    std::int64_t begin = 0;
    std::int64_t end = 0;
    if (!safetensorsReadInteger((*offsets)[0], options.integralFloats, begin) ||
        !safetensorsReadInteger((*offsets)[1], options.integralFloats, end) || begin < 0) {
        return HeaderDetail::badOffsets;
    }
    // Stored before the range checks so that a negative span or an end past the data is reported
    // with its numbers.
    problem.begin = begin;
    problem.end = end;
    if (end < begin) return HeaderDetail::negativeSpan;
    // begin is not negative and end is at least begin, so the cast to unsigned keeps the value.
    // Equal offsets are allowed and describe an empty tensor.
    if (static_cast<std::uint64_t>(end) > dataSize) return HeaderDetail::pastDataRegion;
    entry.begin = static_cast<std::uint64_t>(begin);
    entry.end = static_cast<std::uint64_t>(end);
    return HeaderDetail::none;
}

}  // namespace

std::variant<Header, HeaderProblem> parseHeader(std::span<const std::uint8_t> bytes, const HeaderOptions& options) {
    if (bytes.size() < 8) return HeaderProblem{HeaderFault::truncatedHeader, {}};
    std::uint64_t headerLength = 0;
    // Starts at the highest byte, as the length is little-endian: 0x10 0x01 followed by six zeros
    // gives 0x0110 = 272.
    for (int i = 7; i >= 0; --i) headerLength = (headerLength << 8) | bytes[static_cast<std::size_t>(i)];
    // Read as signed: the top bit set is a negative length.
    if (headerLength > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return HeaderProblem{HeaderFault::badHeader, {}, HeaderDetail::lengthTopBitSet, headerLength};
    }
    // Subtracting from the size can't wrap after the 8-byte check above, whereas adding 8 to the
    // length might overflow.
    if (headerLength > bytes.size() - 8) {
        return HeaderProblem{HeaderFault::badHeader, {}, HeaderDetail::lengthPastEnd, headerLength};
    }
    const auto* headerBegin = bytes.data() + 8;
    // Malformed JSON, including a header of length 0, leaves as nlohmann's parse exception and not
    // as a HeaderProblem.
    const auto header = nlohmann::json::parse(headerBegin, headerBegin + headerLength);
    if (!header.is_object()) return HeaderProblem{HeaderFault::badHeader, {}, HeaderDetail::notAnObject, headerLength};

    const std::uint64_t dataSize = bytes.size() - 8 - headerLength;
    Header parsed;
    for (const auto& [key, value] : header.items()) {
        // "__metadata__" is a reserved key that describes no tensor.
        if (key == "__metadata__" || (options.skipNonObjectEntries && !value.is_object())) continue;
        TensorEntry entry;
        HeaderProblem problem{HeaderFault::badEntry, key, HeaderDetail::none, headerLength};
        problem.detail = safetensorsReadEntry(value, dataSize, options, entry, problem);
        if (problem.detail != HeaderDetail::none) return problem;
        parsed.entries.emplace(key, std::move(entry));
    }
    parsed.dataStart = static_cast<std::size_t>(8 + headerLength);
    return parsed;
}

std::variant<Container, HeaderProblem> parseContainer(std::vector<std::uint8_t> bytes) {
    auto parsed = parseHeader(bytes);
    if (auto* problem = std::get_if<HeaderProblem>(&parsed)) return std::move(*problem);
    auto& header = std::get<Header>(parsed);
    Container container;
    container.dataStart = header.dataStart;
    container.entries = std::move(header.entries);
    // Moved only after parsing, because parseHeader reads through a span over this vector. The
    // entries hold offsets, not pointers, so they remain valid.
    container.bytes = std::move(bytes);
    return container;
}

// The span points into container.bytes and must not outlive it. With dataStart 72, an entry from
// 16 to 32 covers file bytes 88 to 104, end excluded.
std::span<const std::uint8_t> tensorBytes(const Container& container, const TensorEntry& entry) {
    const std::size_t total = container.bytes.size();
    // Entry and container arrive separately, so the range is checked again here; this order also
    // keeps both subtractions below from wrapping.
    if (container.dataStart > total || entry.begin > entry.end) throw std::out_of_range("tensor range");
    const std::uint64_t dataSize = total - container.dataStart;
    if (entry.end > dataSize) throw std::out_of_range("tensor range");
    return {container.bytes.data() + container.dataStart + entry.begin,
            static_cast<std::size_t>(entry.end - entry.begin)};
}

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        // Streams aren't required to set errno, so ENOENT stands in when it is zero.
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot open " + path);
    }
    stream.seekg(0, std::ios::end);
    const auto size = stream.tellg();
    if (size < 0) throw std::system_error(EIO, std::generic_category(), "cannot read " + path);
    stream.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and returns an empty vector. If fewer bytes arrive than
    // measured, the read fails and throws, so no partly filled buffer is returned.
    if (size > 0 && !stream.read(reinterpret_cast<char*>(bytes.data()), size)) {
        throw std::system_error(EIO, std::generic_category(), "cannot read " + path);
    }
    return bytes;
}

}  // namespace ombrisonic::safetensors
