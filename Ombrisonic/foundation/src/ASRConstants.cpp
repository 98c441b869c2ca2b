/*
 * Converts sample counts to encoder frames and sample rates to a minimum length, and finds the
 * vocabulary ids that end a sentence.
 */
#include "ombrisonic/foundation/ASRConstants.h"

#include <cmath>
#include <string_view>

namespace ombrisonic::ASRConstants {

const std::set<std::string>& sentenceFinalPunctuation() {
    static const std::set<std::string> set{".", "?", "!", "\u3002", "\uFF1F", "\uFF01"};
    return set;
}

int calculateEncoderFrames(std::int64_t samples) {
    // A partly filled last frame counts as a whole one; zero samples give zero frames.
    return static_cast<int>(std::ceil(static_cast<double>(samples) / samplesPerEncoderFrame));
}

int minimumRequiredSamples(int rate) {
    return static_cast<int>(static_cast<double>(rate) * minimumAudioDurationSeconds);
}

std::set<int> punctuationTokenIds(const std::map<int, std::string>& vocabulary) {
    const std::string_view boundary = sentencePieceWordBoundary;
    std::set<int> ids;
    for (const auto& [id, text] : vocabulary) {
        std::string_view piece = text;
        // Strips one leading marker at most, then the whole rest must match: "." and " ." qualify,
        // "a." does not.
        if (piece.starts_with(boundary)) {
            piece.remove_prefix(boundary.size());
        } else if (piece.starts_with(' ')) {
            piece.remove_prefix(1);
        }
        if (sentenceFinalPunctuation().contains(std::string(piece))) ids.insert(id);
    }
    return ids;
}

}  // namespace ombrisonic::ASRConstants
