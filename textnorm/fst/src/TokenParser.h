#pragma once
// Parser of the classifier's token text. One parser per call; not shared.

#include <cstddef>
#include <string_view>
#include <vector>

#include "Token.h"
#include <string>

namespace textnorm::fst::driver {

class TokenParser {
public:
    explicit TokenParser(std::string_view text);

    // Reads fields until the end, a "}" (not consumed) or an empty key.
    std::vector<Field> parse_fields();
    // parse_fields at the top level, also giving the byte offset right after each field's value.
    std::vector<Field> parse_fields_with_ends(std::vector<std::size_t>& byte_ends);
    Val parse_value();
    std::string parse_key();

    std::size_t position() const { return pos_; }
    // Byte offset of character position `pos`; the text's byte length at the end.
    std::size_t byte_offset(std::size_t pos) const;

    // Groups nested deeper than this read as empty, so token text cannot exhaust the stack.
    static constexpr std::size_t kMaxDepth = 64;

private:
    bool atEnd() const { return pos_ >= chars_.size(); }
    char32_t peek() const { return chars_[pos_]; }
    void skipWhitespace();
    Val parseGroup();
    std::vector<Field> parseFields(std::vector<std::size_t>* byteEnds);

    std::u32string chars_;
    std::vector<std::size_t> offsets_;
    std::size_t byteLength_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
};

}  // namespace textnorm::fst::driver
