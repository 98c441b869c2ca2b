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
    std::vector<std::int64_t> shape;  // every element >= 0 unless signedDimensions
    std::uint64_t begin = 0;          // byte range relative to the data region,
    std::uint64_t end = 0;            // begin <= end <= data region size
};

struct Container {
    std::vector<std::uint8_t> bytes;  // the whole file
    std::size_t dataStart = 0;        // 8 + header length
    std::map<std::string, TensorEntry> entries;
};

// The header of bytes the caller keeps.
struct Header {
    std::size_t dataStart = 0;  // 8 + header length
    std::map<std::string, TensorEntry> entries;
};

enum class HeaderFault { truncatedHeader, badHeader, badEntry };

// Which check failed, for engines that word each case apart.
enum class HeaderDetail {
    none,
    lengthTopBitSet,   // badHeader: the stored length read as signed is negative
    lengthPastEnd,     // badHeader: the stored length runs past the file
    notAnObject,       // badHeader: the JSON is no object
    entryNotAnObject,  // badEntry
    missingField,      // badEntry: no string "dtype", array "shape" or two-element "data_offsets"
    badShape,          // badEntry: a dimension that is no accepted integer
    badOffsets,        // badEntry: an offset that is no accepted integer, or a negative begin
    negativeSpan,      // badEntry: end before begin
    pastDataRegion,    // badEntry: end past the data region
};

struct HeaderProblem {
    HeaderFault fault;
    std::string key;  // the offending tensor for badEntry
    HeaderDetail detail = HeaderDetail::none;
    std::uint64_t headerLength = 0;  // as stored, once read
    std::int64_t begin = 0;          // the entry's offsets, for negativeSpan and pastDataRegion
    std::int64_t end = 0;
};

// What a reader accepts beyond the strict form.
struct HeaderOptions {
    bool integralFloats = false;        // 3.0 reads as 3 in shapes and offsets (never 3.5)
    bool signedDimensions = false;      // negative dimensions are kept
    bool skipNonObjectEntries = false;  // an entry that is no object is ignored, not refused
};

// Parses the header only; the entries point into the caller's bytes. A JSON
// syntax error is the parser's own exception, passed on. "__metadata__" is
// skipped whatever it holds. Numbers must be integers within int64.
std::variant<Header, HeaderProblem> parseHeader(std::span<const std::uint8_t> bytes, const HeaderOptions& options = {});

// parseHeader with the strict form, keeping the bytes.
std::variant<Container, HeaderProblem> parseContainer(std::vector<std::uint8_t> bytes);

// The bytes of a tensor, re-checked against the container; a range outside
// the data region throws std::out_of_range.
std::span<const std::uint8_t> tensorBytes(const Container& container, const TensorEntry& entry);

// Reads the whole file; the file system's error is thrown on failure.
std::vector<std::uint8_t> readWholeFile(const std::string& path);

}  // namespace ombrisonic::safetensors
