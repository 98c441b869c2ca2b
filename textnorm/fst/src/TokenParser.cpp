/*
 * Recursive-descent parser that turns classifier output into a tree of fields. The text is decoded
 * once into code points with their byte offsets, and all methods advance one shared position over
 * them. `parseFields` reads keys and calls `parse_value`, which comes back to it through
 * `parseGroup` for nested groups. Malformed text raises no error: parsing stops early and returns
 * the fields read so far.
 */
#include "TokenParser.h"

#include "textnorm/text_util.h"

namespace textnorm::fst::driver {

TokenParser::TokenParser(std::string_view text) : byteLength_(text.size()) {
    for (const auto& cp : text::code_points(text)) {
        chars_.push_back(cp.cp);
        offsets_.push_back(cp.offset);
    }
}

// `pos` counts code points; a position at the end maps to the text's length in bytes.
std::size_t TokenParser::byte_offset(std::size_t pos) const {
    return pos < offsets_.size() ? offsets_[pos] : byteLength_;
}

void TokenParser::skipWhitespace() {
    while (!atEnd() && text::is_white_space(peek())) ++pos_;
}

// Accepts ASCII only, so the cast to `char` loses nothing. An empty result tells `parseFields` to
// stop.
std::string TokenParser::parse_key() {
    std::string key;
    while (!atEnd()) {
        char32_t c = peek();
        bool keyChar = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_';
        if (!keyChar) break;
        key.push_back(static_cast<char>(c));
        ++pos_;
    }
    return key;
}

std::vector<Field> TokenParser::parse_fields() { return parseFields(nullptr); }

std::vector<Field> TokenParser::parse_fields_with_ends(std::vector<std::size_t>& byte_ends) {
    byte_ends.clear();
    return parseFields(&byte_ends);
}

// Leaves a closing brace unread for `parseGroup`. Beyond the depth limit it returns no fields and
// consumes nothing, which bounds the recursion.
std::vector<Field> TokenParser::parseFields(std::vector<std::size_t>* byteEnds) {
    std::vector<Field> fields;
    if (depth_ > kMaxDepth) return fields;
    ++depth_;
    for (;;) {
        skipWhitespace();
        if (atEnd() || peek() == U'}') break;
        std::string key = parse_key();
        if (key.empty()) break;
        skipWhitespace();
        // The word after the colon is skipped and not stored; the presence of the key is what
        // counts.
        if (key == kPreserveOrder) {
            if (!atEnd() && peek() == U':') ++pos_;
            skipWhitespace();
            while (!atEnd() && ((peek() >= U'A' && peek() <= U'Z') || (peek() >= U'a' && peek() <= U'z'))) ++pos_;
            fields.push_back({std::move(key), Val{Val::Flag{}}});
        } else {
            Val value = parse_value();
            fields.push_back({std::move(key), std::move(value)});
        }
        // Taken before the whitespace that follows the field. Nested groups go through
        // `parse_fields`, so only outermost fields are recorded.
        if (byteEnds) byteEnds->push_back(byte_offset(pos_));
    }
    --depth_;
    return fields;
}

Val TokenParser::parseGroup() {
    auto fields = parse_fields();
    skipWhitespace();
    if (!atEnd() && peek() == U'}') ++pos_;
    return Val{Val::Group{std::move(fields)}};
}

Val TokenParser::parse_value() {
    skipWhitespace();
    if (!atEnd() && peek() == U'{') {
        ++pos_;
        return parseGroup();
    }
    if (!atEnd() && peek() == U':') {
        ++pos_;
        skipWhitespace();
        std::string value;
        if (atEnd()) return Val{Val::Text{std::move(value)}};
        if (peek() == U'"') ++pos_;
        // The value ends at a quote followed by a space or by the end of the text.
        while (!atEnd()) {
            char32_t c = peek();
            // Quotes inside a value survive if no space follows: `"5"" ` gives `5"`. Testing for
            // the end first keeps the lookahead within `chars_`.
            if (c == U'"' && (pos_ + 1 == chars_.size() || chars_[pos_ + 1] == U' ')) {
                ++pos_;
                break;
            }
            text::append_utf8(value, c);
            ++pos_;
        }
        return Val{Val::Text{std::move(value)}};
    }
    return parseGroup();
}

}  // namespace textnorm::fst::driver
