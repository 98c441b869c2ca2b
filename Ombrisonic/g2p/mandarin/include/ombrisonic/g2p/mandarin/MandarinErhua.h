#pragma once
// Erhua: whether a written 儿 (or 兒) is the r-colouring of the syllable before
// it, and the merge of marked er syllables into their predecessors; and the
// word-boundary rule that joins function-like pieces to their neighbours.
// Stateless apart from constant word lists built once.

#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

namespace MandarinErhua {
// Words whose final 儿 is always / never the r-suffix.
const std::unordered_set<std::string>& mustErhua();
const std::unordered_set<std::string>& notErhua();

// word and preceding are lists of characters; preceding is what came before
// in the chunk, consulted when word is the 儿 alone.
bool isSuffix(const std::vector<std::string>& word, const std::vector<std::string>& preceding);
void merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);
// The same; returns the removed indices, highest first, so a parallel list can follow.
std::vector<std::size_t> mergeCollectingRemoved(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);
}  // namespace MandarinErhua

namespace MandarinWordBoundaries {
struct Word {
    std::vector<std::string> text;  // characters
    std::vector<std::int64_t> tones;
    bool operator==(const Word&) const = default;
};
// One flag per word: true when it begins a joined unit (word 0 always, unless it is alone).
std::vector<bool> wordStarts(const std::vector<Word>& words);
}  // namespace MandarinWordBoundaries

}  // namespace ombrisonic
