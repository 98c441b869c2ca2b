#pragma once
// Contextual tone changes on a list of syllables, in place: 不 and 一 before
// their neighbours, then runs of third tones. Only tones change. Stateless.

#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic {

namespace MandarinToneSandhi {
void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);
}  // namespace MandarinToneSandhi

// For callers that know words and their part-of-speech tags: keeps a one-syllable
// numeral 一 ("m") and the A不A pattern, and splits the third-tone rule into one
// inside words and one across them.
namespace MandarinToneSandhiPOS {
// Half-open syllable index range of one word.
using WordRange = std::pair<std::size_t, std::size_t>;
// Ranges reaching outside the list are clipped; words without a tag count as untagged.
void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables, const std::vector<WordRange>& words,
           const std::vector<std::string>& tags);
}  // namespace MandarinToneSandhiPOS

}  // namespace ombrisonic
