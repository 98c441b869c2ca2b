#pragma once
// Turns a word into the alignment head's label ids: normalised the way the
// head's training text was, then byte-pair merged over Unicode scalars with
// byte pieces as the fallback. Immutable once built; share it freely.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrisonic {

class CohereAlignmentTokenizer {
public:
    static constexpr std::string_view defaultWordStartToken = "\xE2\x96\x81";  // U+2581

    // CohereAsrError modelNotFound when no file exists at the path; read and
    // JSON errors pass through.
    static CohereAlignmentTokenizer load(const std::filesystem::path& path,
                                         std::string_view wordStartToken = defaultWordStartToken);
    // CohereAsrError invalidInput when "model" / "vocab" is missing or malformed.
    static CohereAlignmentTokenizer loadData(std::string_view json,
                                             std::string_view wordStartToken = defaultWordStartToken);

    CohereAlignmentTokenizer(std::unordered_map<std::string, int64_t> vocab,
                             const std::vector<std::pair<std::string, std::string>>& merges,
                             std::string wordStartToken, const std::string& unkToken);

    // NFKC, full lower case and case folding, white space collapsed, punctuation
    // and symbols dropped (a "." between digits stays), spaces trimmed.
    static std::string normalizeWord(std::string_view word);
    std::vector<int64_t> encodeWord(std::string_view word) const;

    const std::string& wordStartToken() const { return wordStartToken_; }
    int64_t blankId() const { return blankId_; }
    int64_t unkId() const { return unkId_; }
    const std::unordered_map<std::string, int64_t>& vocab() const { return vocab_; }

private:
    std::unordered_map<std::string, int64_t> vocab_;
    int64_t blankId_ = 0;
    int64_t unkId_ = 0;
    std::string wordStartToken_;
    std::unordered_map<std::string, int64_t> mergeRanks_;
};

}  // namespace ombrisonic
