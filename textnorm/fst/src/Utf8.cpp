/*
 * Checks, decodes and writes UTF-8. One scanner, validPrefix, holds the byte rules; sequenceLength
 * reduces its answer to a length or 0, and isValid and decode step through the text by that
 * length. decodeLossy calls the scanner itself, since it also needs the length of a broken prefix.
 */
#include "Utf8.h"

namespace textnorm::fst::utf8 {
namespace {

// char may be signed; without the cast, bytes from 0x80 up could compare as negative.
unsigned char at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Bytes of the well-formed prefix of a sequence starting at `pos` (Unicode table 3-7),
// and whether that prefix is a complete character.
std::size_t validPrefix(std::string_view s, std::size_t pos, bool& complete) {
    complete = false;
    unsigned char b0 = at(s, pos);
    if (b0 < 0x80) {
        complete = true;
        return 1;
    }
    std::size_t need = 0;
    // Only the second byte's range narrows: the limits after E0 and F0 keep out overlong forms,
    // after ED surrogates, after F4 values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    std::size_t len = 1;
    for (std::size_t k = 0; k < need; ++k) {
        // E2 82 at the end of the text returns 2 with complete still false.
        if (pos + len >= s.size()) return len;
        unsigned char b = at(s, pos + len);
        unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
        if (b < l || b > h) return len;
        ++len;
    }
    complete = true;
    return len;
}

}  // namespace

std::size_t sequenceLength(std::string_view bytes, std::size_t pos) {
    bool complete = false;
    std::size_t len = validPrefix(bytes, pos, complete);
    return complete ? len : 0;
}

bool isValid(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = sequenceLength(bytes, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string decodeLossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        bool complete = false;
        std::size_t len = validPrefix(bytes, i, complete);
        if (complete) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            // Length 0 means the byte cannot start a sequence; it is skipped alone, or the loop
            // would not advance.
            i += len == 0 ? 1 : len;
        }
    }
    return out;
}

Decoded decode(std::string_view text) {
    Decoded d;
    d.chars.reserve(text.size());
    d.offsets.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = sequenceLength(text, i);
        char32_t c;
        // One U+FFFD per bad byte, so a cut-off E2 82 gives two here but one in decodeLossy.
        if (len == 0) {
            c = U'\uFFFD';
            len = 1;
        } else if (len == 1) {
            c = at(text, i);
        } else {
            // The shift keeps the lead byte's payload bits. With len 3 the mask is 0x0F, so E2 82
            // AC goes 0x2, 0x82, 0x20AC.
            c = at(text, i) & (0xFF >> (len + 1));
            for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (at(text, i + k) & 0x3F);
        }
        d.chars.push_back(c);
        d.offsets.push_back(i);
        i += len;
    }
    return d;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace textnorm::fst::utf8
