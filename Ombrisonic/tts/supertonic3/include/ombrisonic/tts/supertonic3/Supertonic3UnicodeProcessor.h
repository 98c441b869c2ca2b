#pragma once
// Supertonic-3's text front end: the chunker (paragraphs, sentences, clauses,
// words; lengths in grapheme clusters), the normaliser (NFKD, fixed tables,
// closing period, language tags) and the encoder (128 ids through the
// unicode indexer, lengths in scalars). An immutable value; thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

class Supertonic3UnicodeProcessor {
public:
    struct Encoded {
        // One row of 128 ids per text; -1 for a scalar past the indexer.
        std::vector<std::vector<std::int64_t>> textIds;
        // Per text one [1][128] mask: 1 below the text's length, else 0.
        std::vector<std::vector<std::vector<float>>> textMask;
    };

    explicit Supertonic3UnicodeProcessor(std::vector<std::int64_t> indexer) : indexer_(std::move(indexer)) {}

    const std::vector<std::int64_t>& indexer() const noexcept { return indexer_; }

    // Chunks of at most maxLength (>= 1) characters where the text allows.
    static std::vector<std::string> chunkText(std::string_view text, std::int64_t maxLength);
    // "<lang>" + normalised text + "</lang>"; the code is not checked here.
    static std::string preprocessText(std::string_view text, std::string_view language);
    // Throws unsupportedLanguage for the first unknown code. The lists have the same length.
    Encoded encode(const std::vector<std::string>& texts, const std::vector<std::string>& languages) const;

    static std::vector<std::string> splitParagraphs(std::string_view text);
    static std::vector<std::string> splitSentences(std::string_view text);
    static std::vector<std::string> splitAtCommas(std::string_view text);
    static void chunkSentences(const std::vector<std::string>& sentences, std::int64_t maxLength,
                               std::vector<std::string>& out);
    static void chunkClauses(const std::vector<std::string>& clauses, std::int64_t maxLength,
                             std::vector<std::string>& out);
    static void chunkWords(std::string_view clause, std::int64_t maxLength, std::vector<std::string>& out);
    static std::string removeEmoji(std::string_view text);
    static std::vector<std::vector<float>> lengthToMask(const std::vector<std::int64_t>& lengths,
                                                        std::int64_t maxLength);

private:
    std::vector<std::int64_t> indexer_;
};

}  // namespace ombrisonic
