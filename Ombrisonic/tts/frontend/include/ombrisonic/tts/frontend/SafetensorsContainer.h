#pragma once
// The bounds-checked core of the safetensors tensor container, shared by the
// engines that read one. It reports what is wrong as a fault code; each engine
// words its own messages.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ombrisonic::safetensors {

struct TensorEntry {
    std::string dtype;                // as stored, unchecked
    std::vector<std::int64_t> shape;  // every element >= 0
    std::uint64_t begin = 0;          // byte range relative to the data region,
    std::uint64_t end = 0;            // begin <= end <= data region size
};

struct Container {
    std::vector<std::uint8_t> bytes;  // the whole file
    std::size_t dataStart = 0;        // 8 + header length
    std::map<std::string, TensorEntry> entries;
};

enum class HeaderFault { truncatedHeader, badHeader, badEntry };

struct HeaderProblem {
    HeaderFault fault;
    std::string key;  // the offending tensor for badEntry
};

// Parses the header of a whole file held in memory. A JSON syntax error is the
// parser's own exception, passed on. "__metadata__" is skipped whatever it holds.
// Shape and offset elements must be JSON integers within int64.
std::variant<Container, HeaderProblem> parseContainer(std::vector<std::uint8_t> bytes);

// The bytes of a tensor, re-checked against the container; a range outside
// the data region throws std::out_of_range.
std::span<const std::uint8_t> tensorBytes(const Container& container, const TensorEntry& entry);

// Reads the whole file; the file system's error is thrown on failure.
std::vector<std::uint8_t> readWholeFile(const std::string& path);

}  // namespace ombrisonic::safetensors
