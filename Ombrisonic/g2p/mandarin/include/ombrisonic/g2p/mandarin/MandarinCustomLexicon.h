#pragma once
// User overrides of Mandarin word pronunciations: word -> tokens, each a
// tone-number pinyin syllable (ni3) or a raw symbol spelling (@ㄋㄧ3). Text
// format: one "word token..." per line, "#" comments. Failures are
// KokoroAneError inputProcessingFailed. Immutable value; any thread.

#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace ombrisonic {

class MandarinCustomLexicon {
public:
    // A symbol spelling passed through as written.
    struct Bopomofo {
        std::string text;
        bool operator==(const Bopomofo&) const = default;
    };
    using Token = std::variant<MandarinPinyinNormalizer::Syllable, Bopomofo>;
    using Entries = std::unordered_map<std::string, std::vector<Token>>;
    using TokenTexts = std::map<std::string, std::vector<std::string>>;

    struct Match {
        std::size_t length;
        const std::vector<Token>* tokens;
    };

    // Validates every word and token.
    explicit MandarinCustomLexicon(const TokenTexts& words);
    // Ready entries, not checked.
    explicit MandarinCustomLexicon(Entries entries);

    static const MandarinCustomLexicon& empty();
    // Read errors (std::filesystem::filesystem_error) pass through unchanged.
    static MandarinCustomLexicon load(const std::filesystem::path& from);
    static MandarinCustomLexicon parse(std::string_view text);
    // Characters the symbol tokens may use.
    static const std::unordered_set<std::string>& vocabCharacters();

    bool isEmpty() const { return entries_.empty(); }
    // Keys composed (NFC).
    const Entries& entries() const { return entries_; }
    std::int64_t maxKeyCharCount() const { return maxKeyCharCount_; }

    // The argument's tokens win for words in both.
    MandarinCustomLexicon merged(const MandarinCustomLexicon& with) const;
    // The longest entry starting at start in characters, or nothing.
    std::optional<Match> longestMatch(const std::vector<std::string>& characters, std::size_t start) const;

    bool operator==(const MandarinCustomLexicon& other) const {
        return maxKeyCharCount_ == other.maxKeyCharCount_ && entries_ == other.entries_;
    }

private:
    MandarinCustomLexicon() = default;
    static Token parseToken(const std::string& token, const std::string& word);
    void computeMaxKeyCharCount();

    Entries entries_;
    std::int64_t maxKeyCharCount_ = 0;
};

}  // namespace ombrisonic
