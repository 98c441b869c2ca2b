#pragma once
// Byte-level BPE of the Nano engine: added tokens cut out first, pre-tokens by
// pattern, UTF-8 bytes as printable byte characters, merges by rank, ids from
// the vocabulary. Immutable after loading; usable from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrisonic {

namespace chatterbox_text {
class SplitPattern;
}

class ChatterboxNanoTokenizer {
public:
    using ByteChars = std::array<std::string, 256>;
    using MergeRanks = std::unordered_map<std::string, std::int64_t>;

    // Throws the file system's or JSON parser's error unchanged, or malformedAsset.
    ChatterboxNanoTokenizer(const std::filesystem::path& vocabJson, const std::filesystem::path& mergesTxt,
                            const std::filesystem::path& addedTokensJson);
    ~ChatterboxNanoTokenizer();

    // Every vocabulary and added-token id must lie in 0..<limit; throws malformedAsset.
    void validate(std::int64_t limit) const;
    // Token ids, no start or stop token; never fails.
    std::vector<std::int64_t> encode(std::string_view text) const;
    std::vector<std::string> encodeWord(std::string_view preToken) const { return encodeWord(preToken, byteChars_); }
    std::vector<std::string> applyMerges(std::vector<std::string> symbols) const {
        return applyMerges(std::move(symbols), mergeRank_);
    }

    // Callable alone by other byte-level tokenizers.
    static std::vector<std::string> encodeWord(std::string_view preToken, const ByteChars& byteChars);
    static std::vector<std::string> applyMerges(std::vector<std::string> symbols, const MergeRanks& mergeRank);
    static const ByteChars& byteToUnicodeTable();
    // merges.txt lines split at U+000A only; empty and "#" lines skipped.
    static MergeRanks parseMerges(std::string_view text);

    // The clean-up before encoding.
    static std::string normalizePunctuation(std::string_view text);

    const std::unordered_map<std::string, std::int64_t>& vocab() const noexcept { return vocab_; }
    // Longest content (in characters) first; equal lengths in reading order.
    const std::vector<std::pair<std::string, std::int64_t>>& addedTokens() const noexcept { return addedTokens_; }
    const MergeRanks& mergeRank() const noexcept { return mergeRank_; }

private:
    std::unordered_map<std::string, std::int64_t> vocab_;
    std::vector<std::pair<std::string, std::int64_t>> addedTokens_;
    std::vector<std::vector<std::string>> addedTokenClusters_;
    MergeRanks mergeRank_;
    std::unique_ptr<chatterbox_text::SplitPattern> splitRegex_;
    const ByteChars& byteChars_;
};

}  // namespace ombrisonic
