/*
 * Splits UTF-8 into code points with byte offsets and sorts those code points into digits,
 * multipliers and points. The run finders and the word match index the decoded form, while the
 * offsets let a caller cut the original bytes for any range. The numeral test builds on the digit
 * and group multiplier tests, so a character added to either also lengthens runs. Text replacement
 * works on the raw bytes without decoding.
 */
#include "zh_text.h"

#include <unicode/utf8.h>

namespace textnorm::itn::zh::detail {

Chars decode(std::string_view text) {
    Chars chars;
    chars.cps.reserve(text.size());
    chars.offsets.reserve(text.size() + 1);
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        chars.offsets.push_back(i);
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(s, i, length, c);
        chars.cps.push_back(static_cast<char32_t>(c));
    }
    // The closing offset gives the last code point an end: 三x has offsets 0, 3 and 4.
    chars.offsets.push_back(length);
    return chars;
}

std::optional<unsigned> digit_value(char32_t cp) {
    switch (cp) {
        case U'零': case U'〇': return 0;
        case U'一': case U'壹': return 1;
        case U'二': case U'两': case U'兩': case U'贰': case U'貳': return 2;
        case U'三': case U'叁': case U'參': return 3;
        case U'四': case U'肆': return 4;
        case U'五': case U'伍': return 5;
        case U'六': case U'陆': case U'陸': return 6;
        case U'七': case U'柒': return 7;
        case U'八': case U'捌': return 8;
        case U'九': case U'玖': return 9;
        default: return std::nullopt;
    }
}

bool is_wan(char32_t cp) { return cp == U'万' || cp == U'萬'; }
bool is_yi(char32_t cp) { return cp == U'亿' || cp == U'億'; }
bool is_point(char32_t cp) { return cp == U'点' || cp == U'點'; }

bool is_numeral(char32_t cp) {
    switch (cp) {
        case U'十': case U'拾': case U'百': case U'佰': case U'千': case U'仟':
        // 幺 extends a run although digit_value has no value for it, so being a numeral does not
        // imply being a digit.
        case kYao:
            return true;
        default:
            return is_group_multiplier(cp) || digit_value(cp).has_value();
    }
}

std::size_t numeral_run_end(const Chars& chars, std::size_t first) {
    std::size_t end = first;
    while (end < chars.size() && is_numeral(chars[end])) ++end;
    return end;
}

std::size_t numeral_run_begin(const Chars& chars, std::size_t floor, std::size_t end) {
    std::size_t begin = end;
    while (begin > floor && is_numeral(chars[begin - 1])) --begin;
    return begin;
}

bool matches_at(const Chars& chars, std::size_t i, std::u32string_view word) {
    // Checking i first keeps the unsigned subtraction from wrapping around.
    return i <= chars.size() && chars.size() - i >= word.size() &&
           chars.view(i, i + word.size()) == word;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position without moving pos, so the loop below would not
    // end.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = text.find(from, pos);
        if (found == std::string_view::npos) break;
        out.append(text.substr(pos, found - pos));
        out.append(to);
        pos = found + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string to_digits(std::uint64_t value) { return std::to_string(value); }

}  // namespace textnorm::itn::zh::detail
