/*
 * Puts a space between an e-mail or web address and a CJK character that touches it, and copies
 * everything else as it stands. The text is cut into the longest possible runs of address
 * characters, and each run is judged as a whole. Characters between the runs are copied one at a
 * time.
 */
#include "tn_glued_addresses.h"

#include "textnorm/text_util.h"

#include <vector>

namespace textnorm {

namespace {

bool is_ascii_word_char(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9'); }

// What an address is written with.
bool is_address_part(char32_t cp) {
    if (is_ascii_word_char(cp)) return true;
    switch (cp) {
        case '.': case '_': case '%': case '+': case '-': case '@': case ':': case '/': case '~': case '?':
        case '=': case '&': case '#': return true;
        default: return false;
    }
}

// `prefix` must be in lower case. A text shorter than the prefix simply fails to match.
bool opens_with_lowered(std::string_view text, std::string_view prefix) {
    return text::to_lower(text.substr(0, prefix.size())) == prefix;
}

// An e-mail address with a letter or digit on both sides of its "@", or a
// web address the reader takes ("http://", "https://", "www.").
bool is_written_address(std::string_view run) {
    // Once a run holds "@", only the characters around the first one decide, and the web prefixes
    // are not tried: "a@b" passes, "@b" does not.
    const std::size_t at = run.find('@');
    if (at != std::string_view::npos) {
        return at > 0 && at + 1 < run.size() && is_ascii_word_char(static_cast<unsigned char>(run[at - 1])) &&
               is_ascii_word_char(static_cast<unsigned char>(run[at + 1]));
    }
    return opens_with_lowered(run, "http://") || opens_with_lowered(run, "https://") || opens_with_lowered(run, "www.");
}

}  // namespace

std::string part_glued_addresses(std::string_view text) {
    // An address needs one of these three marks, so text without them skips the decoding. Text
    // that is not valid UTF-8 is returned unchanged.
    if (!text::is_valid_utf8(text) || (text.find('@') == std::string_view::npos && text.find("://") == std::string_view::npos &&
                                       text.find('.') == std::string_view::npos)) {
        return std::string(text);
    }
    const std::vector<text::CodePoint> cps = text::code_points(text);
    // One past the last code point there is no offset to read, so the end of the text stands in.
    const auto end_of = [&](std::size_t j) { return j < cps.size() ? cps[j].offset : text.size(); };
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < cps.size()) {
        if (!is_address_part(cps[i].cp)) {
            out += text.substr(cps[i].offset, cps[i].length);
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < cps.size() && is_address_part(cps[j].cp)) ++j;
        const std::string_view run = text.substr(cps[i].offset, end_of(j) - cps[i].offset);
        const bool address = is_written_address(run);
        // A neighbour that is a space or other non-CJK character adds nothing, so an address
        // already set apart gains no second space.
        if (address && i > 0 && text::is_cjk(cps[i - 1].cp)) out += ' ';
        out += run;
        if (address && j < cps.size() && text::is_cjk(cps[j].cp)) out += ' ';
        // The run holds at least the code point at i, so j is past i and the loop moves on.
        i = j;
    }
    return out;
}

}  // namespace textnorm
