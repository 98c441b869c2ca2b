#pragma once
// The multilingual engine's tokenizer: lowercase, NFKD, a language tag in
// front, spaces as a space token, added tokens cut out at "[", word and
// punctuation pieces merged over Unicode scalars. Immutable after loading.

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

class ChatterboxTokenizer {
public:
    // Throws the file system's or JSON parser's error unchanged, or malformedAsset.
    explicit ChatterboxTokenizer(const std::filesystem::path& tokenizerJson);
    ~ChatterboxTokenizer();

    // Every id encode can produce must lie in 0..<limit; throws malformedAsset.
    void validate(std::int64_t limit) const;
    // Token ids without the start and stop tokens; never fails.
    std::vector<std::int64_t> encode(std::string_view text, std::string_view languageCode) const;

    static std::string normalizePunctuation(std::string_view text);

    std::int64_t unkId() const noexcept { return unkId_; }
    // Longest content (in scalars) first; equal lengths in file order.
    const std::vector<std::pair<std::string, std::int64_t>>& addedTokens() const noexcept { return addedTokens_; }

private:
    void encodePiece(const std::string& piece, std::vector<std::int64_t>& ids) const;

    std::unordered_map<std::string, std::int64_t> vocab_;
    std::vector<std::pair<std::string, std::int64_t>> addedTokens_;
    std::unordered_map<std::string, std::int64_t> mergeRank_;
    std::int64_t unkId_ = 1;
    std::unique_ptr<chatterbox_text::SplitPattern> splitRegex_;
};

}  // namespace ombrisonic
