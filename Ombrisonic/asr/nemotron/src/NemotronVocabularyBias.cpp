/*
 * Raises the scores of tokens that would start or continue a custom vocabulary term. Terms and
 * token pieces are brought to the same lower-case, composed form, so they can be compared code
 * point by code point. Building the bias fills a piece-to-id index and a trie of term forms.
 * During decoding, observeToken keeps a short tail of emitted text, currentCandidates matches the
 * ends of that tail against the trie, and the argmax adds the resulting boosts to the logits. The
 * candidate list is cached until the tail changes.
 */
#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>

namespace ombrisonic {

namespace {

constexpr char32_t biasWordMarker = U'\u2581';

// The root locale keeps lower casing the same on every machine, whatever its language setting.
// Composing comes last, so the result is composed even where lower casing changed code points. If
// ICU fails, the lower-cased text is returned as it is.
icu::UnicodeString biasLowerNfc(const std::string& text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    value.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return value;
    icu::UnicodeString composed = nfc->normalize(value, status);
    return U_FAILURE(status) ? value : composed;
}

std::u32string biasScalars(const icu::UnicodeString& text) {
    std::u32string scalars;
    // length() counts UTF-16 units, so this is an upper bound: a surrogate pair takes two units
    // but yields one scalar.
    scalars.reserve(static_cast<std::size_t>(text.length()));
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        scalars.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return scalars;
}

// Covers kana, CJK ideographs with Extension A, Hangul syllables and compatibility ideographs.
bool biasIsCJK(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Calls visit(first index, end index, whitespace) for each extended grapheme cluster.
template <typename Visit>
void biasForEachCharacter(const icu::UnicodeString& text, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator each code point counts as a character of its own, so a base letter
    // and a separate accent are visited apart.
    if (U_FAILURE(status) || !characters) {
        for (std::int32_t i = 0; i < text.length();) {
            const UChar32 c = text.char32At(i);
            visit(i, i + U16_LENGTH(c), u_isUWhiteSpace(c) != 0);
            i += U16_LENGTH(c);
        }
        return;
    }
    characters->setText(text);
    std::int32_t start = characters->first();
    for (std::int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next()) {
        // The first code point decides for the whole cluster.
        visit(start, end, u_isUWhiteSpace(text.char32At(start)) != 0);
        start = end;
    }
}

std::size_t biasNonWhitespaceCharacters(const std::string& text) {
    std::size_t count = 0;
    biasForEachCharacter(icu::UnicodeString::fromUTF8(text),
                         [&](std::int32_t, std::int32_t, bool whitespace) { count += whitespace ? 0 : 1; });
    return count;
}

std::u32string biasNormalisedPiece(const std::string& piece) { return biasScalars(biasLowerNfc(piece)); }

}  // namespace

// Builds the spelling that pieces use: "New  York" becomes "▁new▁york", with one marker however
// many spaces there are and none for trailing ones. Text whose first code point is CJK gets no
// markers at all, so "東京 Tower" becomes "東京tower".
std::u32string NemotronVocabularyBias::makePieceForm(const std::string& text) {
    const icu::UnicodeString normalised = biasLowerNfc(text);
    const bool startsCJK = normalised.length() > 0 && biasIsCJK(static_cast<char32_t>(normalised.char32At(0)));
    std::u32string form;
    bool wordStart = true;
    biasForEachCharacter(normalised, [&](std::int32_t begin, std::int32_t end, bool whitespace) {
        if (whitespace) {
            wordStart = true;
            return;
        }
        if (wordStart && !startsCJK) form.push_back(biasWordMarker);
        wordStart = false;
        form += biasScalars(normalised.tempSubStringBetween(begin, end));
    });
    return form;
}

bool NemotronVocabularyBias::containsCJK(std::u32string_view scalars) {
    return std::any_of(scalars.begin(), scalars.end(), biasIsCJK);
}

// Returns null when no term survives the filters, which nemotronBiasedArgmax accepts as "no bias".
std::unique_ptr<NemotronVocabularyBias> NemotronVocabularyBias::make(
    const std::vector<CustomVocabularyTerm>& terms, const std::map<std::int64_t, std::string>& pieceById,
    float unweightedBoost) {
    std::unique_ptr<NemotronVocabularyBias> bias(new NemotronVocabularyBias());
    for (const CustomVocabularyTerm& term : terms) {
        // A weight above maxTermWeight is not clamped: the term gets unweightedBoost, as if it had
        // no weight.
        const float boost = term.weight() && *term.weight() <= maxTermWeight ? *term.weight() : unweightedBoost;
        // Written as a negation so that NaN is dropped along with zero and negative boosts. The
        // aliases go with the term.
        if (!(boost > 0.0f)) continue;
        std::vector<std::string> forms{term.text()};
        if (term.aliases()) forms.insert(forms.end(), term.aliases()->begin(), term.aliases()->end());
        for (const std::string& form : forms) {
            const bool cjk = containsCJK(biasScalars(icu::UnicodeString::fromUTF8(form)));
            // Short forms would match too much speech. Whitespace does not count, so "AI" and "a
            // b" are dropped at two characters, while "東京" passes the lower CJK limit.
            if (biasNonWhitespaceCharacters(form) < (cjk ? 2U : 3U)) continue;
            bias->entries_.push_back({makePieceForm(form), boost});
            // The longest form sets how much emitted text has to be remembered, since a longer
            // tail could not lie inside any term.
            bias->tailCap_ = std::max(bias->tailCap_, static_cast<std::int64_t>(bias->entries_.back().pieceForm.size()));
        }
    }
    if (bias->entries_.empty()) return nullptr;

    for (const auto& [id, piece] : pieceById) {
        // Pieces such as "<unk>" stay out of both maps, so they are never boosted and observeToken
        // ignores them.
        if (!piece.empty() && piece.front() == '<' && piece.back() == '>') continue;
        std::u32string key = biasNormalisedPiece(piece);
        // Lower casing can give several ids the same key, for instance "▁The" and "▁the", so each
        // key holds a list.
        bias->idsByPiece_[key].push_back(id);
        bias->pieceById_[id] = std::move(key);
    }

    // Node 0 is the root. Nodes refer to each other by index because emplace_back may move the
    // vector's storage.
    bias->trie_.emplace_back();
    for (std::size_t index = 0; index < bias->entries_.size(); ++index) {
        std::size_t node = 0;
        for (const char32_t scalar : bias->entries_[index].pieceForm) {
            auto found = bias->trie_[node].children.find(scalar);
            if (found == bias->trie_[node].children.end()) {
                bias->trie_.emplace_back();
                // Looked up afresh through trie_[node], since the iterator from before
                // emplace_back may no longer be valid.
                found = bias->trie_[node].children.emplace(scalar, bias->trie_.size() - 1).first;
            }
            node = found->second;
            // Each node lists the entries that pass through it, so one walk finds every term
            // starting with that text.
            bias->trie_[node].entryIndices.push_back(index);
        }
    }
    // Has to follow the filling of idsByPiece_, which collectCandidates searches.
    for (const Entry& entry : bias->entries_) bias->collectCandidates(entry, 0, bias->freshStartCandidates_);
    return bias;
}

// Finds the pieces that could come next once offset scalars of the form are spoken. For
// "▁new▁york" at offset 4 it tests "▁y", "▁yo" and so on up to "▁york". A finished form, with
// offset equal to its size, adds nothing.
void NemotronVocabularyBias::collectCandidates(const Entry& entry, std::size_t offset, CandidateMap& into) const {
    const std::u32string& form = entry.pieceForm;
    if (offset >= form.size()) return;
    std::size_t letters = 0;
    std::u32string prefix;
    for (std::size_t end = offset; end < form.size(); ++end) {
        prefix.push_back(form[end]);
        if (form[end] != biasWordMarker) ++letters;
        // A lone marker begins every word, so boosting it would favour no term in particular.
        if (prefix.size() == 1 && prefix[0] == biasWordMarker) continue;
        const auto hit = idsByPiece_.find(prefix);
        if (hit == idsByPiece_.end()) continue;
        // A word start needs two letters: "▁n" would fire on every n-word.
        if (offset == 0 && form[0] == biasWordMarker && letters < 2) continue;
        for (const std::int64_t id : hit->second) {
            const auto [slot, inserted] = into.emplace(id, entry.boost);
            // Boosts do not add up: an id offered by several terms keeps the highest.
            if (!inserted && entry.boost > slot->second) slot->second = entry.boost;
        }
    }
}

void NemotronVocabularyBias::observeToken(std::int64_t tokenId) {
    const auto found = pieceById_.find(tokenId);
    // Ids without a stored piece leave both the tail and the cached list as they were.
    if (found == pieceById_.end()) return;
    tail_ += found->second;
    const auto cap = static_cast<std::size_t>(tailCap_);
    // Drops the oldest scalars: with a cap of 6, a tail of 9 loses its first 3.
    if (tail_.size() > cap) tail_.erase(0, tail_.size() - cap);
    cached_.reset();
}

void NemotronVocabularyBias::reset() {
    tail_.clear();
    cached_.reset();
}

// The reference is good only until the next observeToken or reset, which discard the cached list.
const std::vector<NemotronVocabularyBias::Candidate>& NemotronVocabularyBias::currentCandidates() {
    if (cached_) return *cached_;
    CandidateMap candidates = freshStartCandidates_;
    const std::size_t a = tail_.size();
    const std::size_t s0 = a - std::min(a, static_cast<std::size_t>(tailCap_));
    // Tries each suffix of the tail as the beginning of a term. With "▁in▁new", the suffix "▁new"
    // leads to "▁new▁york" and collects from offset 4, while a suffix that leaves the trie is
    // skipped.
    for (std::size_t s = s0; s < a; ++s) {
        std::size_t node = 0;
        bool onPath = true;
        for (std::size_t i = s; i < a; ++i) {
            const auto child = trie_[node].children.find(tail_[i]);
            if (child == trie_[node].children.end()) {
                onPath = false;
                break;
            }
            node = child->second;
        }
        if (!onPath) continue;
        for (const std::size_t index : trie_[node].entryIndices) collectCandidates(entries_[index], a - s, candidates);
    }
    std::vector<Candidate> list;
    list.reserve(candidates.size());
    for (const auto& [id, boost] : candidates) list.push_back({id, boost});
    cached_ = std::move(list);
    return *cached_;
}

// Reports both the plain winner and the boosted one. If id 7 scores 5.0 and id 42 scores 3.5 with
// a boost of 2.0, unbiased is 7 and chosen is 42 at 5.5. Empty logits return the default choice.
NemotronBiasedChoice nemotronBiasedArgmax(std::span<const float> logits, NemotronVocabularyBias* bias) {
    NemotronBiasedChoice choice;
    if (logits.empty()) return choice;
    std::size_t best = 0;
    for (std::size_t i = 1; i < logits.size(); ++i) {
        if (logits[i] > logits[best]) best = i;
    }
    choice.unbiased = static_cast<std::int64_t>(best);
    choice.chosen = choice.unbiased;
    if (bias == nullptr) return choice;
    float bestScore = logits[best];
    for (const auto& candidate : bias->currentCandidates()) {
        // Candidate ids come from the vocabulary, which may reach beyond the logits given here.
        if (candidate.tokenId < 0 || static_cast<std::size_t>(candidate.tokenId) >= logits.size()) continue;
        const float score = logits[static_cast<std::size_t>(candidate.tokenId)] + candidate.boost;
        // The strict comparison leaves a tie with the earlier winner. A boost on the unbiased
        // winner itself also counts and raises the bar for later candidates.
        if (score > bestScore) {
            choice.chosen = candidate.tokenId;
            bestScore = score;
        }
    }
    return choice;
}

// Unset, empty, "0" and "false" in any case mean off. Any other text means on, even "no".
bool biasLogSwitchValue(const char* value) {
    if (value == nullptr || *value == '\0') return false;
    std::string lowered(value);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered != "0" && lowered != "false";
}

bool isBiasLogEnabled() {
    // Read once, on the first call; later changes to the environment have no effect.
    static const bool enabled = biasLogSwitchValue(std::getenv("OMBRISONIC_BIAS_LOG"));
    return enabled;
}

}  // namespace ombrisonic
