#pragma once
// Mandarin text to the Kokoro Mandarin voice's phoneme string: numbers read,
// punctuation normalised, custom lexicon, dictionary phrases, HMM words,
// single-character readings, g2pW polyphones, erhua, tone sandhi, "/" between
// words. A value: copies share the loaded tables; the model serialises calls.

#include "ombrisonic/g2p/mandarin/MandarinCustomLexicon.h"
#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrisonic {

class MandarinPinyinDict;
class MandarinJiebaHmm;
class MandarinG2pwModel;

class MandarinG2P {
public:
    // One piece of the analysed sentence.
    struct Segment {
        enum class Kind { pinyin, syllables, punctuation, literal, disambiguated };
        Kind kind = Kind::literal;
        std::vector<std::string> readings;                  // pinyin: tone-marked readings
        std::vector<MandarinPinyinNormalizer::Syllable> syllables;  // syllables; disambiguated: one
        std::string word;                                   // pinyin, syllables: the text read; disambiguated: the character
        std::string text;                                   // punctuation, literal
        std::optional<std::string> source;                  // punctuation: the input character it came from
    };

    struct PolyphoneTarget {
        std::int64_t segmentIdx;
        std::int64_t charPos;
    };

    // Output scalar offset of a punctuation mark -> the mark as it stood in the input.
    using PunctuationSources = std::map<std::int64_t, std::string>;

    // hmm and g2pw may be null: one word per character, dictionary picks only.
    MandarinG2P(std::shared_ptr<const MandarinPinyinDict> dict, std::shared_ptr<const MandarinJiebaHmm> jiebaHmm,
                std::shared_ptr<MandarinG2pwModel> g2pw);
    MandarinG2P(std::shared_ptr<const MandarinPinyinDict> dict, MandarinCustomLexicon customLexicon);

    // Throws KokoroAneError inputProcessingFailed for empty input or empty output.
    std::pair<std::string, PunctuationSources> phonemizeWithPunctuation(std::string_view text) const;
    std::string phonemize(std::string_view text) const;

    // Any CJK ideograph (main, extension A-H, compatibility) or 〇.
    static bool looksLikeHanzi(std::string_view text);

    const MandarinCustomLexicon& customLexicon() const { return customLexicon_; }
    void setCustomLexicon(MandarinCustomLexicon lexicon) { customLexicon_ = std::move(lexicon); }

private:
    std::shared_ptr<const MandarinPinyinDict> dict_;
    std::shared_ptr<const MandarinJiebaHmm> jiebaHmm_;
    std::shared_ptr<MandarinG2pwModel> g2pw_;
    MandarinCustomLexicon customLexicon_;
};

}  // namespace ombrisonic
