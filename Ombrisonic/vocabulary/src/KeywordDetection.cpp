/*
 * Finds vocabulary terms in a matrix of per-frame CTC log probabilities, and prepares such a
 * matrix from raw logits. Spotting runs the dynamic programming search once per eligible term and
 * converts the frames it finds to times.
 */
#include "ombrisonic/vocabulary/KeywordDetection.h"

#include "Utf8Text.h"

#include "ombrisonic/vocabulary/ContextBiasingConstants.h"
#include "ombrisonic/vocabulary/CtcDPAlgorithm.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

SpotKeywordsResult spotKeywordsFromLogProbs(const CtcLogProbs& logProbs, double frameDuration,
                                            const CustomVocabularyContext& vocabulary,
                                            std::optional<float> minScore, std::int64_t blankId,
                                            std::optional<double> timeCap) {
    if (logProbs.empty()) return {};
    namespace cbc = ContextBiasingConstants;
    const auto totalFrames = static_cast<std::int64_t>(logProbs.size());
    // Frame 25 at 0.04 seconds per frame gives 1.0; with a cap of 0.9 it is reported as 0.9.
    const auto timeOf = [&](std::int64_t frame) {
        const double time = static_cast<double>(frame) * frameDuration;
        return timeCap ? std::min(time, *timeCap) : time;
    };
    SpotKeywordsResult result{{}, logProbs, frameDuration, totalFrames};
    for (const auto& term : vocabulary.terms()) {
        // Length is counted in grapheme clusters, so an accented letter counts once however it is
        // encoded.
        if (static_cast<std::int64_t>(vocabtext::graphemeClusters(term.text()).size()) < vocabulary.minTermLength()) continue;
        // The CTC ids win whenever they are set, even if empty; the general ids serve only when
        // they are unset.
        const auto& ids = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!ids || ids->empty()) continue;
        const auto count = static_cast<std::int64_t>(ids->size());
        // A caller's minimum is lowered for each token beyond the baseline count: two extra tokens
        // subtract twice the per-token relaxation. Shorter terms get no change, and the default
        // score is used without relaxation.
        const float threshold =
            minScore ? *minScore - static_cast<float>(std::max<std::int64_t>(0, count - cbc::baselineTokenCountForThreshold)) *
                                       cbc::thresholdRelaxationPerToken
                     : cbc::defaultMinSpotterScore;
        for (const auto& found : CtcDPAlgorithm::detectKeyword(logProbs, *ids, true, blankId, threshold)) {
            result.detections.push_back({term, found.score, totalFrames, found.startFrame, found.endFrame,
                                         timeOf(found.startFrame), timeOf(found.endFrame)});
        }
    }
    return result;
}

CtcLogProbs applyLogSoftmax(const CtcLogProbs& rawLogits, std::int64_t blankId, float temperature, float blankBias) {
    CtcLogProbs out;
    out.reserve(rawLogits.size());
    for (const auto& frame : rawLogits) {
        std::vector<float> row = frame;
        // Kept as an empty row so that frame indices still line up, and because max_element below
        // needs an element to point at.
        if (row.empty()) {
            out.push_back(std::move(row));
            continue;
        }
        if (temperature != 1.0f)
            for (auto& value : row) value /= temperature;
        // Subtracting the maximum keeps every exponent at or below 0, so exp cannot overflow for
        // finite input. A row of {0, 0} gives a sum of 2 and two values of about -0.693.
        const float maximum = *std::max_element(row.begin(), row.end());
        float sum = 0;
        for (const auto value : row) sum += std::exp(value - maximum);
        const float logSum = std::log(sum);
        for (auto& value : row) value = value - maximum - logSum;
        // Applied after normalizing, so a biased row no longer sums to 1 in probability. A
        // positive bias makes blank less likely, and an id outside the row changes nothing.
        if (blankBias != 0 && blankId >= 0 && blankId < static_cast<std::int64_t>(row.size()))
            row[static_cast<std::size_t>(blankId)] -= blankBias;
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace ombrisonic
