#pragma once
// UTF-8 helpers for byte-labelled grammar output.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::fst::utf8 {

// Length of the well-formed sequence at `pos`, or 0 when the bytes there are not one.
std::size_t sequenceLength(std::string_view bytes, std::size_t pos);

bool isValid(std::string_view bytes);

// Decodes with each maximal ill-formed subpart replaced by U+FFFD.
std::string decodeLossy(std::string_view bytes);

// Characters (Unicode scalar values) of valid UTF-8 text with the byte offset of each.
struct Decoded {
    std::u32string chars;
    std::vector<std::size_t> offsets;
};
Decoded decode(std::string_view validText);

void append(std::string& out, char32_t c);

}  // namespace textnorm::fst::utf8
