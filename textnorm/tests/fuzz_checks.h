#pragma once
// What the fuzz tests of the flat interface check on every result: the
// returned string is freed through the interface and is valid UTF-8.

#include "textnorm/ruvo.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace textnorm::test_support {

struct RuvoFree {
    void operator()(char* text) const { ruvo_free_string(text); }
};

// A string the flat interface returned, freed on scope exit.
using OwnedResult = std::unique_ptr<char, RuvoFree>;

inline bool valid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace textnorm::test_support
