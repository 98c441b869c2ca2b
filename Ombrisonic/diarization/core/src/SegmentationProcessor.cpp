/*
 * Runs a segmentation model over one chunk of audio and turns its class scores into on/off
 * activity for each local speaker and frame. getSegments prepares the input, checks the layout of
 * the model output and passes each frame to decodePowerset. The AudioValidation functions stand
 * apart from that path: they judge embeddings and raw samples against fixed limits and keep no
 * state.
 */
#include "ombrisonic/diarization/SegmentationProcessor.h"

#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

// Local speakers of each powerset class.
constexpr std::array<std::array<float, 3>, 7> powersetSpeakers{{
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
}};
}  // namespace

// Picks the class with the highest score and writes its speaker pattern, so class 4 gives {1, 1,
// 0}. The comparison is strict, so a tie goes to the lower class and equal scores throughout mean
// nobody speaks. `scores` must hold 7 values and `activity` at least 3.
void SegmentationProcessor::decodePowerset(std::span<const float> scores, std::span<float> activity) {
    std::size_t best = 0;
    for (std::size_t c = 1; c < powersetSpeakers.size(); ++c) {
        if (scores[c] > scores[best]) best = c;
    }
    std::copy(powersetSpeakers[best].begin(), powersetSpeakers[best].end(), activity.begin());
}

SegmentationProcessor::Output SegmentationProcessor::getSegments(std::span<const float> audioChunk,
                                                                 const ml::Model& segmentationModel,
                                                                 std::int64_t chunkSize) {
    if (chunkSize < 1) throw DiarizerError::processingFailed("Segmentation window must hold at least one sample");
    auto audio = memoryOptimizer_.createAlignedArray({1, 1, chunkSize}, ml::DataType::float32);
    // Samples past chunkSize are left out; a shorter chunk is used whole.
    const auto used = std::min<std::size_t>(audioChunk.size(), static_cast<std::size_t>(chunkSize));
    ANEMemoryOptimizer::optimizedCopy(audioChunk.first(used), *audio, 0, true);

    const ZeroCopyDiarizerFeatureProvider input({{"audio", audio}});
    auto output = segmentationModel.prediction(input);
    const auto scores = output.multiArrayValue("segments");
    if (!scores) throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    const auto& shape = scores->shape();
    // Anything else would be read as rows it does not hold.
    if (scores->dataType() != ml::DataType::float32 || shape.size() != 3 || shape[0] != 1 || shape[1] < 1 ||
        shape[2] != powersetClasses || !scores->isContiguous()) {
        throw DiarizerError::processingFailed("Segmentation output is not float32 [1, frames, 7]: " +
                                              scores->describe());
    }
    const auto frames = static_cast<std::size_t>(shape[1]);
    const auto* values = scores->data<float>();
    SegmentationResult result(1, std::vector<std::vector<float>>(frames, std::vector<float>(localSpeakers, 0.0F)));
    for (std::size_t f = 0; f < frames; ++f) {
        // Scores lie frame after frame, so frame 2 starts at value 14.
        decodePowerset(std::span(values + f * powersetClasses, powersetClasses), result[0][f]);
    }
    // The decoded activity holds its own floats, so moving the model output into the result does
    // not disturb it.
    return Output{std::move(result), std::move(output)};
}

// Accepts an embedding only if it has values, all are finite and its length exceeds 0.1. For
// example, {0.06, 0.06} has a length of about 0.085 and is refused.
bool AudioValidation::validateEmbedding(std::span<const float> embedding) {
    if (embedding.empty()) return false;
    float sum = 0.0F;
    for (const float x : embedding) {
        if (!std::isfinite(x)) return false;
        sum += x * x;
    }
    return std::sqrt(sum) > 0.1F;
}

float AudioValidation::calculateRMS(std::span<const float> samples) {
    // Avoids dividing by zero below.
    if (samples.empty()) return 0.0F;
    float sum = 0.0F;
    for (const float x : samples) sum += x * x;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

AudioValidationResult AudioValidation::validateAudio(std::span<const float> samples) {
    AudioValidationResult result;
    // Duration assumes 16,000 samples per second, so 8,000 samples count as 0.5 s and are reported
    // as too short.
    result.durationSeconds = static_cast<float>(samples.size()) / 16000.0F;
    if (result.durationSeconds < 1.0F) result.issues.emplace_back("Audio too short (minimum 1 second)");
    if (samples.empty()) result.issues.emplace_back("No audio data");
    // Empty input has an RMS of 0 and so collects all three issues.
    if (calculateRMS(samples) < 0.01F) {
        result.issues.emplace_back("Audio too quiet or silent");
        result.isValid = false;
    } else {
        result.isValid = result.issues.empty();
    }
    return result;
}

}  // namespace ombrisonic
