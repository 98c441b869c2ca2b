/*
 * Decodes per-frame CTC log probabilities into text by prefix beam search, optionally scoring
 * whole words with a language model. In each frame every kept beam is extended by the blank and by
 * the most likely tokens, BeamTable sums the paths that reach the same prefix, and the best beams
 * go on to the next frame. After the last frame the word still open is scored and the best prefix
 * is decoded.
 */
#include "ombrisonic/vocabulary/CtcBeamSearch.h"

#include "ombrisonic/foundation/ASRConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace ombrisonic {

// Computes log(exp(a) + exp(b)) with the larger value factored out, so very small probabilities do
// not underflow: for a = b = -1000 the result is about -999.31, although exp(-1000) is 0 as a
// float. The early returns keep -inf minus -inf, a NaN, out of the sum.
float logAddExp(float a, float b) {
    constexpr float negInf = -std::numeric_limits<float>::infinity();
    if (a <= negInf) return b;
    if (b <= negInf) return a;
    const float m = a > b ? a : b;
    return std::log(std::exp(a - m) + std::exp(b - m)) + m;
}

namespace {

constexpr float beamNegInf = -std::numeric_limits<float>::infinity();

// Next-frame hypotheses, one per prefix, iterated in order of creation.
class BeamTable {
public:
    // Paths ending in the blank are summed apart from those ending in the prefix's last token,
    // because a repeat of that token starts a new one only after a blank.
    enum class Field { blank, nonBlank };

    // The first path to reach a prefix creates its beam; later ones only add their probability to
    // the chosen field. Their language state can be ignored because it follows from the prefix
    // alone and is therefore the same.
    void add(const std::vector<std::int64_t>& prefix, Field field, float value, float lmScore,
             const std::vector<std::string>& wordPieces, const std::optional<std::string>& prevWord) {
        // Stores a position, not a pointer, since beams_ may move its elements as it grows.
        const auto [slot, inserted] = index_.try_emplace(prefix, beams_.size());
        if (inserted) {
            CtcBeam beam{prefix, beamNegInf, beamNegInf, lmScore, wordPieces, prevWord};
            (field == Field::blank ? beam.pBlank : beam.pNonBlank) = value;
            beams_.push_back(std::move(beam));
            return;
        }
        auto& beam = beams_[slot->second];
        float& target = field == Field::blank ? beam.pBlank : beam.pNonBlank;
        target = logAddExp(target, value);
    }

    // Empties the beams but not the index, so the table must not be filled again afterwards; the
    // search makes a new one for each frame.
    std::vector<CtcBeam> take() { return std::move(beams_); }

private:
    std::map<std::vector<std::int64_t>, std::size_t> index_;
    std::vector<CtcBeam> beams_;
};

// The language state after one more token; delta is what the step adds to the beam's score.
struct WordUpdate {
    float delta = 0;
    std::vector<std::string> wordPieces;
    std::optional<std::string> prevWord;
};

std::string joinPieces(const std::vector<std::string>& pieces) {
    std::string word;
    for (const auto& piece : pieces) word += piece;
    return word;
}

// A piece without the boundary mark joins the open word at no cost. A piece that starts with the
// mark closes that word: with "he" and "llo" open, a marked "wor" scores "hello", makes it the
// previous word and leaves "wor" open. Without a model the state passes through unchanged.
WordUpdate wordUpdateFor(const CtcBeam& beam, std::int64_t token, const CtcVocabulary& vocabulary,
                         const std::optional<ARPALanguageModel>& languageModel, float lmWeight, float wordBonus) {
    if (!languageModel) return {0, beam.wordPieces, beam.prevWord};
    const auto found = vocabulary.find(token);
    // A token missing from the vocabulary gives an empty piece, which carries no mark and so does
    // not end the word.
    const std::string piece = found != vocabulary.end() ? found->second : std::string();
    const std::string boundary = ASRConstants::sentencePieceWordBoundary;
    if (piece.rfind(boundary, 0) != 0) {
        auto pieces = beam.wordPieces;
        pieces.push_back(piece);
        return {0, std::move(pieces), beam.prevWord};
    }
    WordUpdate update{0, {}, beam.prevWord};
    const auto word = joinPieces(beam.wordPieces);
    // At the first word nothing is open yet, so neither score nor bonus is added.
    if (!word.empty()) {
        update.delta = languageModel->score(word, beam.prevWord) * lmWeight + wordBonus;
        update.prevWord = word;
    }
    // A piece that is just the mark opens a word with no pieces; the next unmarked piece begins
    // it.
    if (piece.size() > boundary.size()) update.wordPieces.push_back(piece.substr(boundary.size()));
    return update;
}

}  // namespace

std::string ctcBeamSearch(const CtcLogProbs& logProbs, const CtcVocabulary& vocabulary,
                          const std::optional<ARPALanguageModel>& languageModel, std::int64_t beamWidth,
                          float lmWeight, float wordBonus, std::int64_t blankId, std::int64_t tokenCandidates) {
    if (logProbs.empty() || logProbs.front().empty()) return {};
    const auto width = static_cast<std::int64_t>(logProbs.front().size());
    // Negative limits count as 0. A beam width of 0 drops every beam after the first frame, and
    // the result is an empty string.
    const auto keepBeams = static_cast<std::size_t>(std::max<std::int64_t>(beamWidth, 0));
    const auto keepCandidates = static_cast<std::size_t>(std::max<std::int64_t>(tokenCandidates, 0));

    // The empty prefix starts with probability 1 (log 0) on the blank side and none on the other,
    // as no token has been emitted.
    std::vector<CtcBeam> beams{CtcBeam{{}, 0, beamNegInf, 0, {}, std::nullopt}};
    std::vector<std::int64_t> candidates;
    for (const auto& frame : logProbs) {
        // A frame narrower than the first reads −∞ for the missing tokens.
        const auto valueAt = [&frame](std::int64_t token) {
            return token >= 0 && token < static_cast<std::int64_t>(frame.size()) ? frame[static_cast<std::size_t>(token)]
                                                                                  : beamNegInf;
        };
        const float blankLogProb = valueAt(blankId);
        candidates.clear();
        for (std::int64_t v = 0; v < width; ++v) {
            if (v != blankId) candidates.push_back(v);
        }
        // Stable, so equally likely tokens stay in ascending id order and the cut below is
        // repeatable.
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::int64_t a, std::int64_t b) {
            return valueAt(a) > valueAt(b);
        });
        if (candidates.size() > keepCandidates) candidates.resize(keepCandidates);

        BeamTable next;
        for (const auto& beam : beams) {
            const float acoustic = beam.totalAcoustic();
            // A blank leaves the prefix as it is whatever the path ended in, so both sums flow
            // into it.
            next.add(beam.prefix, BeamTable::Field::blank, acoustic + blankLogProb, beam.lmScore, beam.wordPieces,
                     beam.prevWord);
            for (const auto token : candidates) {
                const float p = valueAt(token);
                const auto update = wordUpdateFor(beam, token, vocabulary, languageModel, lmWeight, wordBonus);
                auto extended = beam.prefix;
                extended.push_back(token);
                // A repeat has two readings. Straight after the same token it collapses, so frames
                // a, a stay "a" and draw on pNonBlank; after a blank it is a new token, so a,
                // blank, a gives "aa" and draws on pBlank.
                if (beam.lastToken() == token) {
                    next.add(beam.prefix, BeamTable::Field::nonBlank, beam.pNonBlank + p, beam.lmScore,
                             beam.wordPieces, beam.prevWord);
                    next.add(extended, BeamTable::Field::nonBlank, beam.pBlank + p, beam.lmScore + update.delta,
                             update.wordPieces, update.prevWord);
                } else {
                    // A different token extends the prefix from either ending, hence the combined
                    // acoustic score.
                    next.add(extended, BeamTable::Field::nonBlank, acoustic + p, beam.lmScore + update.delta,
                             update.wordPieces, update.prevWord);
                }
            }
        }
        // Pruning waits until every beam is extended, because paths from different beams can meet
        // in one prefix and must be summed before they are ranked.
        beams = next.take();
        std::stable_sort(beams.begin(), beams.end(),
                         [](const CtcBeam& a, const CtcBeam& b) { return a.total() > b.total(); });
        if (beams.size() > keepBeams) beams.resize(keepBeams);
    }

    // The last word has no following boundary piece to close it, so its score and bonus are added
    // here.
    if (languageModel) {
        for (auto& beam : beams) {
            const auto word = joinPieces(beam.wordPieces);
            if (!word.empty()) beam.lmScore += languageModel->score(word, beam.prevWord) * lmWeight + wordBonus;
        }
    }
    // The final word scores may have changed the ranking, so the first beam is not simply taken.
    // On a tie the earlier beam wins.
    const CtcBeam* best = nullptr;
    for (const auto& beam : beams) {
        if (!best || beam.total() > best->total()) best = &beam;
    }
    return best ? decodeCtcTokenIds(best->prefix, vocabulary) : std::string();
}

std::string ctcBeamSearch(const platform::ml::MultiArray& logProbs, const CtcVocabulary& vocabulary,
                          const std::optional<ARPALanguageModel>& languageModel, std::int64_t beamWidth,
                          float lmWeight, float wordBonus, std::int64_t blankId, std::int64_t tokenCandidates) {
    return ctcBeamSearch(ctcFramesFromArray(logProbs), vocabulary, languageModel, beamWidth, lmWeight, wordBonus,
                         blankId, tokenCandidates);
}

}  // namespace ombrisonic
