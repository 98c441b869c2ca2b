/*
 * Decodes token ids into text while pulling language tags out of the stream. Ids in the tag set
 * never reach the text; the first one with a known piece sets the detected language, and the base
 * vocabulary joins the rest.
 */
#include "ombrisonic/asr/nemotron/NemotronMultilingualTokenizer.h"

#include <utility>
#include <vector>

namespace ombrisonic {

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(const std::filesystem::path& vocabPath,
                                                             std::set<std::int64_t> langTagTokenIds)
    : base_(vocabPath), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(Tokenizer base, std::set<std::int64_t> langTagTokenIds)
    : base_(std::move(base)), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualDecoded NemotronMultilingualTokenizer::decode(std::span<const std::int64_t> ids) const {
    NemotronMultilingualDecoded decoded;
    std::vector<std::int64_t> kept;
    kept.reserve(ids.size());
    for (const std::int64_t id : ids) {
        if (!langTagTokenIds_.contains(id)) {
            kept.push_back(id);
            continue;
        }
        // Later tags are dropped without changing the result. A tag whose id has no piece leaves
        // the language unset, so the next tag is still tried.
        if (decoded.detectedLanguage) continue;
        if (const auto piece = base_.piece(id)) {
            // "<en-US>" gives "en-US", while a piece without both brackets is kept whole.
            const bool bracketed = piece->size() >= 2 && piece->front() == '<' && piece->back() == '>';
            decoded.detectedLanguage = bracketed ? piece->substr(1, piece->size() - 2) : *piece;
        }
    }
    // Joined, marker to blank and trimmed by the base vocabulary; then one blank per run.
    const std::string joined = base_.decode(kept);
    decoded.text.reserve(joined.size());
    for (const char c : joined) {
        // Only the space character is collapsed; tabs and line breaks pass through.
        if (c == ' ' && !decoded.text.empty() && decoded.text.back() == ' ') continue;
        decoded.text.push_back(c);
    }
    return decoded;
}

std::optional<std::int64_t> NemotronMultilingualTokenizer::langTagTokenId(const std::string& languageCode) const {
    const std::string wanted = "<" + languageCode + ">";
    for (const std::int64_t id : langTagTokenIds_) {
        // An id without a piece compares unequal and is passed over. The set is ordered, so the
        // lowest matching id wins.
        if (base_.piece(id) == wanted) return id;
    }
    return std::nullopt;
}

std::string stripAngleBrackets(const std::string& piece) {
    // The size test keeps a lone "<" intact, and "<>" becomes an empty string.
    if (piece.size() > 1 && piece.front() == '<' && piece.back() == '>') return piece.substr(1, piece.size() - 2);
    return piece;
}

}  // namespace ombrisonic
