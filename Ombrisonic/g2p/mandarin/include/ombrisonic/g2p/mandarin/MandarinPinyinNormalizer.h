#pragma once
// The pinyin syllable every Mandarin stage works on, and the two ways to read
// one from text: tone-mark pinyin (hǎo, never fails) and tone-number pinyin
// (hao3, rejects anything that is not letters plus a tone digit 1-5).
// Pure; callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic::MandarinPinyinNormalizer {

struct Syllable {
    // Toneless spelling; ü is written v.
    std::string base;
    // 1-4, 5 for the neutral tone.
    std::int64_t tone = 5;
    // A following er suffix has been merged into this syllable.
    bool erhua = false;
    // This er is the r-suffix of the syllable before it, still to be merged.
    bool isErhuaSuffix = false;

    // base compares under canonical equivalence.
    bool operator==(const Syllable& other) const;
};

// Tone-marked pinyin: marked vowels become their base letters, the last marked
// tone wins, everything else passes through unchanged.
Syllable normalize(std::string_view text);
// Letters followed by one ASCII digit 1-5; lower-cased, ü as v.
std::optional<Syllable> parseDigitForm(std::string_view text);

}  // namespace ombrisonic::MandarinPinyinNormalizer
