#pragma once
// The Mandarin pronunciation dictionary: readings of phrases and of single
// characters, in tone-mark pinyin, from "pinyin_phrases.bin" and
// "pinyin_single.bin" (headerless runs of length-prefixed little-endian records).
// Immutable once built; safe to read from any thread.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

class MandarinPinyinDict {
public:
    using Phrases = std::unordered_map<std::string, std::vector<std::string>>;
    using Singles = std::unordered_map<std::uint32_t, std::vector<std::string>>;

    class LoadError : public std::runtime_error {
    public:
        enum class Case { truncated };
        // part names the piece of the payload that failed ("singles pinyin", ...).
        static LoadError truncated(const std::string& part);
        Case errorCase() const noexcept { return Case::truncated; }
        const std::string& part() const noexcept { return part_; }
        std::string errorDescription() const { return what(); }

    private:
        explicit LoadError(const std::string& part);
        std::string part_;
    };

    MandarinPinyinDict(Phrases phrases, Singles singles);
    // Read failures (std::filesystem::filesystem_error) pass through unchanged.
    static MandarinPinyinDict load(const std::filesystem::path& singlesURL, const std::filesystem::path& phrasesURL);
    static Singles parseSingles(std::span<const std::uint8_t> payload);
    static Phrases parsePhrases(std::span<const std::uint8_t> payload);

    // Keys are composed (NFC); look words up through phrase().
    const Phrases& phrases() const { return phrases_; }
    const Singles& singles() const { return singles_; }
    // Characters in the longest phrase key; at least 1.
    std::int64_t maxPhraseCharCount() const { return maxPhraseCharCount_; }

    // The readings of the word (canonical equivalence), or null.
    const std::vector<std::string>* phrase(std::string_view word) const;
    // The readings of the character's first scalar, or null.
    const std::vector<std::string>* single(std::uint32_t scalar) const;

private:
    Phrases phrases_;
    Singles singles_;
    std::int64_t maxPhraseCharCount_ = 1;
};

}  // namespace ombrisonic
