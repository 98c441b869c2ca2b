#pragma once
// Lattice morphological analysis over a MeCab-format dictionary: dictionary
// words and per-category unknown words at every reachable position, joined
// to their cheapest predecessor, read back along the cheapest path. A value
// over a shared immutable dictionary; calls are independent.

#include "ombrisonic/g2p/japanese/JapaneseMecabDictionary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

class JapaneseTokenizer {
public:
    struct Word {
        std::string surface;
        std::string pron;  // feature field 1; empty for unknown words
        std::string kana;  // feature field 2; empty for unknown words
        std::int64_t charType = 0;
        bool isUnknown = false;
        bool operator==(const Word&) const = default;
    };

    explicit JapaneseTokenizer(std::shared_ptr<const JapaneseMecabDictionary> dictionary);

    // Words in text order; none for an empty text or when no path reaches its end.
    std::vector<Word> tokenize(std::string_view text) const;

    const JapaneseMecabDictionary& dictionary() const noexcept { return *dictionary_; }

private:
    std::shared_ptr<const JapaneseMecabDictionary> dictionary_;
};

}  // namespace ombrisonic
