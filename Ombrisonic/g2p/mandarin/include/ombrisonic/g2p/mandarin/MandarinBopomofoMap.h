#pragma once
// Pinyin syllables to the Mandarin voice's symbol notation (Zhuyin initial,
// Zhuyin or CJK final, "R" for erhua, tone digit), and standard Zhuyin labels
// back to syllables. The two directions use different final alphabets and are
// not inverse. Constant tables built once; callable from any thread.

#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ombrisonic::MandarinBopomofoMap {

// syllable: toneless lower-case pinyin with v for ü. Nothing when a part has no symbol.
std::optional<std::string> encode(std::string_view syllable, std::int64_t tone, bool erhua);
// A Zhuyin label with a trailing tone digit or tone mark (unmarked = tone 1).
std::optional<MandarinPinyinNormalizer::Syllable> decode(std::string_view bopomofo);
// Punctuation that may pass into the symbol string.
const std::unordered_set<std::string>& allowedPunctuation();

}  // namespace ombrisonic::MandarinBopomofoMap
