/*
 * Walks UTF-8 text to trim, split, count, lower-case, validate and convert it. Nearly everything
 * that goes beyond ASCII steps through decode, which moves on by at least one byte even on bad
 * input, so the loops end; prev_cp does the same backwards. Outside validation and decode_lossy,
 * ill-formed bytes read as U+FFFD, which is not white space. The views returned point into the
 * caller's text and live no longer than it does. Lower-casing uses ICU, with a plain byte path for
 * ASCII.
 */
#include "textnorm/text_util.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

namespace textnorm::text {

namespace {

// Decodes one code point at i (advancing i past it); -1 for an ill-formed
// sequence, in which case i moves past the maximal ill-formed prefix.
int32_t decode(std::string_view s, std::size_t& i) {
    // Reads a byte unchecked, so i must be below s.size().
    const auto b0 = static_cast<uint8_t>(s[i]);
    ++i;
    if (b0 < 0x80) return b0;
    int need = 0;
    int32_t cp = 0;
    // Bounds for the next continuation byte. Only the first one after the lead is ever narrowed,
    // to shut out overlong forms, surrogates and values past U+10FFFF; the loop then restores the
    // full range.
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    // C0 and C1 could only begin overlong forms, so they fall through to -1 along with stray
    // continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 0; k < need; ++k) {
        if (i >= s.size()) return -1;
        const auto b = static_cast<uint8_t>(s[i]);
        // The offending byte is left unread, since it may start the next character: E2 82 41 gives
        // -1 and then "A".
        if (b < lo || b > hi) return -1;
        lo = 0x80;
        hi = 0xBF;
        // Each byte adds six bits: E2 80 93 goes from 0x2 to 0x80 to 0x2013, the en dash.
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

char32_t next_cp(std::string_view s, std::size_t& i) {
    const int32_t c = decode(s, i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// Reads the code point ending at i (moving i back to its start).
char32_t prev_cp(std::string_view s, std::size_t& i) {
    // Needs i > 0. Steps back over continuation bytes, four bytes in all at most, to a possible
    // lead byte.
    std::size_t start = i - 1;
    while (start > 0 && i - start < 4 && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    const int32_t c = decode(s, probe);
    // The sequence must end exactly at i. For "A" followed by a stray continuation byte, decoding
    // from "A" stops one byte short, so the stray byte alone is taken as U+FFFD.
    if (c < 0 || probe != i) {
        i = i - 1;
        return U'\uFFFD';
    }
    i = start;
    return static_cast<char32_t>(c);
}

struct CaseMapCloser {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

// One root-locale case map for the process; ICU allows concurrent use of a
// case map that is not modified.
const UCaseMap* root_case_map() {
    // Initialised once, even with several threads calling. A failed open leaves null for the life
    // of the process, which to_lower reports as an exception.
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCaseMap, CaseMapCloser> m(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) m.reset();
        return m;
    }();
    return map.get();
}

// White_Space among ASCII: tab, line feed, vertical tab, form feed, carriage
// return and space. Most text is ASCII, and this spares an ICU call a byte.
bool is_ascii_white_space(unsigned char b) {
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// Whether the code point starting at i is white space; advances i past it.
bool white_space_at(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return is_ascii_white_space(b);
    }
    return is_white_space(next_cp(s, i));
}

bool is_ascii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

bool is_white_space(char32_t cp) {
    return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0;
}

// Covers CJK punctuation, kana, the ideographs of the Basic Multilingual Plane and the full-width
// and half-width forms. Hangul syllables and ideographs above U+FFFF give false.
bool is_cjk(char32_t cp) {
    return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

// White space counts as a word character here, as do digits and other numbers; punctuation such as
// "-" does not.
bool is_word_char(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isUWhiteSpace(c)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        // Works on a copy, so that `begin` moves only once the character has proved to be white
        // space.
        std::size_t next = begin;
        if (!white_space_at(s, next)) break;
        begin = next;
    }
    std::size_t end = s.size();
    // Stops at `begin`, so text of white space alone gives an empty view.
    while (end > begin) {
        const auto last = static_cast<unsigned char>(s[end - 1]);
        if (last < 0x80) {
            if (!is_ascii_white_space(last)) break;
            --end;
            continue;
        }
        std::size_t prev = end;
        if (!is_white_space(prev_cp(s, prev))) break;
        end = prev;
    }
    return s.substr(begin, end - begin);
}

// Removes the suffix as often as it occurs: "a.." without "." is "a". An empty suffix is ruled out
// because removing it would never end.
std::string_view trim_end_matches(std::string_view s, std::string_view suffix) {
    while (!suffix.empty() && s.ends_with(suffix)) s.remove_suffix(suffix.size());
    return s;
}

std::vector<std::string_view> split_white_space(std::string_view s) {
    std::vector<std::string_view> words;
    // Converters split short spans many times over: one allocation for most.
    words.reserve(16);
    std::size_t i = 0;
    std::size_t word_start = 0;
    bool in_word = false;
    while (i < s.size()) {
        std::size_t start = i;
        bool ws = white_space_at(s, i);
        if (ws && in_word) {
            words.push_back(s.substr(word_start, start - word_start));
            in_word = false;
        } else if (!ws && !in_word) {
            word_start = start;
            in_word = true;
        }
    }
    // A word that runs to the end has no white space after it to close it.
    if (in_word) words.push_back(s.substr(word_start));
    return words;
}

// Counts the starts of words, giving the size split_white_space would return without building the
// list.
std::size_t count_words(std::string_view s) {
    std::size_t words = 0;
    bool in_word = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const bool ws = white_space_at(s, i);
        if (!ws && !in_word) ++words;
        in_word = !ws;
    }
    return words;
}


// Skips leading white space and stops at the end of the first word; text without a word gives an
// empty view.
std::string_view first_word(std::string_view s) {
    std::size_t i = 0;
    std::size_t start = 0;
    bool in_word = false;
    while (i < s.size()) {
        const std::size_t at = i;
        const bool ws = white_space_at(s, i);
        if (ws && in_word) return s.substr(start, at - start);
        if (!ws && !in_word) {
            start = at;
            in_word = true;
        }
    }
    return in_word ? s.substr(start) : std::string_view();
}

std::string to_lower(std::string_view s) {
    if (s.empty()) return {};
    // The root locale maps ASCII letters to ASCII letters and nothing else.
    if (is_ascii(s)) return ascii_lower(s);
    // ICU takes lengths as int32_t; allowing only a quarter of that range leaves room for output
    // longer than the input.
    if (s.size() > static_cast<std::size_t>(INT32_MAX / 4)) throw std::length_error("text too long");
    const UCaseMap* map = root_case_map();
    if (map == nullptr) throw std::runtime_error("case map unavailable");
    // The spare bytes let text that grows a little succeed on the first attempt.
    std::string out(s.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()),
                                         s.data(), static_cast<int32_t>(s.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU reports the full length needed, so the second attempt has room for
            // it and a terminating zero.
            out.assign(static_cast<std::size_t>(n) + 1, '\0');
            continue;
        }
        if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
        if (U_FAILURE(status)) throw std::runtime_error("lower-case mapping failed");
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    throw std::runtime_error("lower-case mapping failed");
}

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (decode(s, i) < 0) return false;
    }
    return true;
}

// Puts one U+FFFD for each maximal ill-formed prefix, not for each byte: E2 82 41 becomes U+FFFD
// and "A". Well-formed sequences are copied unchanged.
std::string decode_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        if (decode(s, i) < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(s.substr(start, i - start));
        }
    }
    return out;
}

// Works on UTF-8 too, as the bytes of non-ASCII characters are all 0x80 or above and stay as they
// are.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Letters outside ASCII must match byte for byte, so "É" and "é" differ.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF have no UTF-8 form, so U+FFFD is written for them.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // The lead byte takes the top four bits and the others six each: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Records where each code point starts and how many bytes it takes, so the entries cover s without
// gaps. An ill-formed sequence appears as U+FFFD with its length in s, not that of U+FFFD.
std::vector<CodePoint> code_points(std::string_view s) {
    std::vector<CodePoint> cps;
    cps.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i;
        char32_t cp = next_cp(s, i);
        cps.push_back({cp, start, i - start});
    }
    return cps;
}

std::u32string to_utf32(std::string_view s) {
    std::u32string out;
    // The byte count is an upper bound, since every code point takes at least one byte.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out += next_cp(s, i);
    return out;
}

}  // namespace textnorm::text
