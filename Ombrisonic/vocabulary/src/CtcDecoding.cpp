/*
 * Turns CTC log probabilities into text by greedy decoding. Both ctcGreedyDecode overloads take
 * the best class of a frame, pass it through collapseGreedyToken, which drops blanks and repeats,
 * and hand the remaining ids to decodeCtcTokenIds for the text. ctcFramesFromArray copies an array
 * into the row form that the first overload reads.
 */
#include "ombrisonic/vocabulary/CtcDecoding.h"

#include "Utf8Text.h"

#include "ombrisonic/foundation/ASRConstants.h"
#include "platform/ml/MultiArray.h"

#include <limits>

namespace ombrisonic {

std::string decodeCtcTokenIds(const std::vector<std::int64_t>& ids, const CtcVocabulary& vocabulary) {
    std::string joined;
    for (const auto id : ids) {
        // Ids without a vocabulary entry add nothing to the text and raise no error.
        if (const auto piece = vocabulary.find(id); piece != vocabulary.end()) joined += piece->second;
    }
    // Replacing the mark after joining also catches one whose bytes are split between two pieces.
    const std::string boundary = ASRConstants::sentencePieceWordBoundary;
    std::string spaced;
    spaced.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size();) {
        if (joined.compare(i, boundary.size(), boundary) == 0) {
            spaced += ' ';
            i += boundary.size();
        } else {
            spaced += joined[i++];
        }
    }
    return vocabtext::trimSpacesAndTabs(spaced);
}

static void collapseGreedyToken(std::int64_t best, std::int64_t blankId, std::int64_t& previous,
                                std::vector<std::int64_t>& ids) {
    if (best != blankId && best != previous) ids.push_back(best);
    // Updated for blanks too, which is what lets a real double letter through: with blank 0, the
    // classes 5 5 0 5 7 become 5 5 7.
    previous = best;
}

std::string ctcGreedyDecode(const CtcLogProbs& logProbs, const CtcVocabulary& vocabulary, std::int64_t blankId) {
    std::vector<std::int64_t> ids;
    // No class index is negative, so the first non-blank class is always kept.
    std::int64_t previous = -1;
    for (const auto& frame : logProbs) {
        if (frame.empty()) continue;
        std::size_t best = 0;
        for (std::size_t v = 1; v < frame.size(); ++v) {
            // Ties go to the lowest index because only a strictly greater value replaces the best.
            if (frame[v] > frame[best]) best = v;
        }
        collapseGreedyToken(static_cast<std::int64_t>(best), blankId, previous, ids);
    }
    return decodeCtcTokenIds(ids, vocabulary);
}

std::string ctcGreedyDecode(const platform::ml::MultiArray& logProbs, const CtcVocabulary& vocabulary,
                            std::int64_t blankId) {
    // Expects batch, frames, classes in densely packed float32: the offset t * width + v ignores
    // strides and reads the first batch only. A rank below 2 counts as no frames.
    const auto& shape = logProbs.shape();
    const std::int64_t frames = shape.size() >= 2 ? shape[1] : 0;
    const std::int64_t width = shape.size() >= 3 ? shape[2] : 0;
    const float* data = logProbs.data<float>();
    std::vector<std::int64_t> ids;
    std::int64_t previous = -1;
    for (std::int64_t t = 0; t < frames; ++t) {
        float maximum = -std::numeric_limits<float>::infinity();
        std::int64_t best = 0;
        for (std::int64_t v = 0; v < width; ++v) {
            if (data[t * width + v] > maximum) {
                maximum = data[t * width + v];
                best = v;
            }
        }
        collapseGreedyToken(best, blankId, previous, ids);
    }
    return decodeCtcTokenIds(ids, vocabulary);
}

CtcLogProbs ctcFramesFromArray(const platform::ml::MultiArray& logProbs) {
    const auto& shape = logProbs.shape();
    const std::int64_t frames = shape.size() >= 2 ? shape[1] : 0;
    const std::int64_t width = shape.size() >= 3 ? shape[2] : 0;
    const float* data = logProbs.data<float>();
    CtcLogProbs rows(static_cast<std::size_t>(frames));
    for (std::int64_t t = 0; t < frames; ++t)
        rows[static_cast<std::size_t>(t)].assign(data + t * width, data + (t + 1) * width);
    return rows;
}

}  // namespace ombrisonic
