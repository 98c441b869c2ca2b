#pragma once
// Custom-vocabulary bias of greedy transducer decoding: follows the text emitted
// so far and names, for the next step, the tokens that would start or continue a
// term and the logit bonus each gets. Terms and pieces meet in one text form:
// lower case, NFC, U+2581 before each word. Owned by one engine and touched only
// from its decode steps: not thread-safe.

#include "ombrisonic/vocabulary/CustomVocabularyTerm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

class NemotronVocabularyBias {
public:
    struct Candidate {
        std::int64_t tokenId;
        float boost;  // added to the token's logit
        bool operator==(const Candidate&) const = default;
    };

    static constexpr float defaultBoost = 4.5f;
    // A larger weight is a CTC rescoring value, not a logit bonus: it gets the default.
    static constexpr float maxTermWeight = 6.0f;

    // pieceById holds the raw vocabulary pieces; bracketed pieces ("<en>", special
    // tokens) are never candidates. A term without a weight up to maxTermWeight gets
    // unweightedBoost. Null when no term yields a usable form.
    static std::unique_ptr<NemotronVocabularyBias> make(const std::vector<CustomVocabularyTerm>& terms,
                                                        const std::map<std::int64_t, std::string>& pieceById,
                                                        float unweightedBoost = NemotronVocabularyBias::defaultBoost);

    // Ids without a usable piece (blank, tags, unknown) change nothing.
    void observeToken(std::int64_t tokenId);
    // Forgets the emitted text.
    void reset();
    // Ascending token id; computed once per emitted token. Valid until the next
    // observeToken or reset.
    const std::vector<Candidate>& currentCandidates();

    // Lower case, NFC, U+2581 before each word; a text starting with a CJK
    // character gets no markers and loses its whitespace.
    static std::u32string makePieceForm(const std::string& text);
    static bool containsCJK(std::u32string_view scalars);

    std::int64_t tailCap() const { return tailCap_; }

private:
    struct Entry {
        std::u32string pieceForm;
        float boost;
    };
    struct TrieNode {
        std::map<char32_t, std::size_t> children;
        std::vector<std::size_t> entryIndices;
    };
    using CandidateMap = std::map<std::int64_t, float>;

    NemotronVocabularyBias() = default;
    void collectCandidates(const Entry& entry, std::size_t offset, CandidateMap& into) const;

    std::vector<Entry> entries_;
    std::vector<TrieNode> trie_;  // [0] is the root
    CandidateMap freshStartCandidates_;
    std::unordered_map<std::u32string, std::vector<std::int64_t>> idsByPiece_;
    std::unordered_map<std::int64_t, std::u32string> pieceById_;
    std::u32string tail_;
    std::int64_t tailCap_ = 0;
    std::optional<std::vector<Candidate>> cached_;
};

// The greedy choice over logits with the bias's candidates: a candidate wins only
// with a strictly higher biased score; the first maximum on ties.
struct NemotronBiasedChoice {
    std::int64_t chosen = 0;
    std::int64_t unbiased = 0;
};
NemotronBiasedChoice nemotronBiasedArgmax(std::span<const float> logits, NemotronVocabularyBias* bias);

// The "bias-flip" diagnostic switch: on for any non-empty value other than "0"
// and any case of "false". Read once per process.
bool isBiasLogEnabled();
bool biasLogSwitchValue(const char* value);

}  // namespace ombrisonic
