#pragma once
// Map keys of the Mandarin tables are composed (NFC). Most lookups are of
// ASCII or CJK text that composition cannot change; those skip the Unicode
// round trip.

#include "G2PText.h"

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::mandarintext {

// True when every scalar is ASCII or in U+3000..U+9FFF other than the two
// combining kana marks: text that no composition or decomposition touches.
inline bool isComposedAsIs(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        const auto scalar = g2ptext::decodeScalarAt(text, at, length);
        if (scalar < 0x3000 || scalar > 0x9FFF || scalar == 0x3099 || scalar == 0x309A) return false;
        at += length;
    }
    return true;
}

// Grapheme clusters; text of ASCII (no CR) and CJK scalars is one cluster per
// scalar, which skips building a break iterator.
inline std::vector<std::string> characters(std::string_view text) {
    if (text.find('\r') == std::string_view::npos && isComposedAsIs(text)) {
        std::vector<std::string> out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            std::size_t length = 1;
            if (static_cast<unsigned char>(text[at]) >= 0x80) g2ptext::decodeScalarAt(text, at, length);
            out.emplace_back(text.substr(at, length));
            at += length;
        }
        return out;
    }
    return g2ptext::graphemes(text);
}

inline std::string composedKey(std::string_view text) {
    return isComposedAsIs(text) ? std::string(text) : g2ptext::nfc(text);
}

}  // namespace ombrisonic::mandarintext
