#pragma once
// The Japanese front end: the dictionary and tokenizer of one asset folder
// ("sys.dic", "unk.dic", "char.bin", "matrix.bin") and its word list
// ("ja_words.txt"). Immutable after construction, so calls may run from any
// thread at once.

#include "ombrisonic/g2p/japanese/JapaneseCutlet.h"
#include "ombrisonic/g2p/japanese/JapaneseTokenizer.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ombrisonic {

class JapaneseG2P {
public:
    // Throws the dictionary's KokoroAneError modelNotLoaded, or the file
    // system's error for a missing, unreadable or non-UTF-8 word list.
    explicit JapaneseG2P(const std::filesystem::path& directory);

    // Throws KokoroAneError inputProcessingFailed for empty input or no phonemes.
    std::string phonemize(std::string_view text) const;

    // The word list's lines, trimmed of spaces and tabs; blank lines skipped.
    static JapaneseCutlet::WordSet parseWordList(std::string_view text);

    const JapaneseCutlet::WordSet& dictionaryWords() const noexcept { return dictionaryWords_; }
    const JapaneseTokenizer& tokenizer() const noexcept { return tokenizer_; }

private:
    JapaneseTokenizer tokenizer_;
    JapaneseCutlet::WordSet dictionaryWords_;
};

}  // namespace ombrisonic
