/*
 * Produces one speaker embedding for each mask laid over a single window of audio. The waveform is
 * written once, then each mask with enough activity is written into the first mask row and the
 * model is run again on the same pair of arrays. Results come back in mask order, and a mask that
 * is skipped or yields no output still gets a zero vector, so index i of the result belongs to
 * mask i.
 */
#include "ombrisonic/diarization/EmbeddingExtractor.h"

#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

// Repeats the first `filled` values back to back until `length` are held.
void repeatToFill(float* values, std::int64_t filled, std::int64_t length) {
    // The filled prefix is the source of each copy and at most doubles per pass, so source and
    // target never overlap, as memcpy requires. With 3 of 10 values filled, it copies 3, then the
    // remaining 4. Nothing is written when `filled` is 0.
    while (filled > 0 && filled < length) {
        const auto copied = std::min(length - filled, filled);
        std::memcpy(values + filled, values, static_cast<std::size_t>(copied) * sizeof(float));
        filled += copied;
    }
}

// Both inputs must be present and two-dimensional; a first dimension of -1 is accepted as well as
// batchSize.
bool extractorBatchOfThree(const ml::Model& model) {
    const auto& inputs = model.modelDescription().inputDescriptionsByName;
    for (const char* name : {"waveform", "mask"}) {
        const auto found = inputs.find(name);
        if (found == inputs.end() || found->second.shape.size() != 2) return false;
        const auto batch = found->second.shape[0];
        if (batch != EmbeddingExtractor::batchSize && batch != -1) return false;
    }
    return true;
}
}  // namespace

EmbeddingExtractor::EmbeddingExtractor(std::shared_ptr<ml::Model> embeddingModel)
    : wespeakerModel_(std::move(embeddingModel)) {
    logger_.info("EmbeddingExtractor ready with ANE memory optimizer");
}

std::vector<std::vector<float>> EmbeddingExtractor::getEmbeddings(std::span<const float> audio,
                                                                  const std::vector<std::vector<float>>& masks,
                                                                  float minActivityThreshold) {
    std::vector<std::vector<float>> embeddings;
    if (masks.empty()) return embeddings;
    if (!extractorBatchOfThree(*wespeakerModel_)) {
        throw DiarizerError::processingFailed("The embedding model must take a batch of 3 waveforms and masks");
    }
    const auto frames = static_cast<std::int64_t>(masks.front().size());
    // One mask array is reused for the whole call, so its row length has to fit every mask.
    for (const auto& mask : masks) {
        if (static_cast<std::int64_t>(mask.size()) != frames) {
            throw DiarizerError::processingFailed("Embedding masks differ in length");
        }
    }
    auto waveform = memoryOptimizer_.createAlignedArray({batchSize, windowSamples}, ml::DataType::float32);
    auto maskArray = memoryOptimizer_.createAlignedArray({batchSize, frames}, ml::DataType::float32);

    auto* wave = waveform->data<float>();
    const auto count = static_cast<std::int64_t>(audio.size());
    // Audio longer than one window runs on into the following rows; shorter audio is repeated
    // until the first row is full.
    const auto filled = std::min(batchSize * windowSamples, count);
    std::copy_n(audio.begin(), filled, wave);
    repeatToFill(wave, filled, windowSamples);

    // Counts the mask frames that cover real audio, rounded to nearest and capped at `frames`.
    // With 5 frames and audio for half a window, 2.5 becomes 3, and those 3 frames are then
    // repeated just as the waveform was.
    const auto validFrames = std::min(frames, (frames * count + windowSamples / 2) / windowSamples);
    auto* row = maskArray->data<float>();
    const ZeroCopyDiarizerFeatureProvider input({{"waveform", waveform}, {"mask", maskArray}});
    for (const auto& mask : masks) {
        const float activity = std::accumulate(mask.begin(), mask.end(), 0.0F);
        if (activity < minActivityThreshold) {
            embeddings.emplace_back(embeddingLength, 0.0F);
            continue;
        }
        // Clears what the previous mask left behind; only the first row is filled again.
        std::fill_n(row, batchSize * frames, 0.0F);
        std::copy_n(mask.begin(), validFrames, row);
        repeatToFill(row, validFrames, frames);
        const auto output = wespeakerModel_->prediction(input);
        const auto result = output.multiArrayValue("embedding");
        if (!result) {
            embeddings.emplace_back(embeddingLength, 0.0F);
            continue;
        }
        const auto& shape = result->shape();
        // The values are read through a raw pointer below, so type, shape and contiguity must hold
        // first.
        if (result->dataType() != ml::DataType::float32 || shape.size() != 2 || shape[0] < 1 ||
            shape[1] != embeddingLength || !result->isContiguous()) {
            throw DiarizerError::processingFailed("Embedding output is not float32 [3, 256]: " + result->describe());
        }
        const auto* values = result->data<float>();
        // Only the first row is kept, since that is where the mask was placed.
        embeddings.emplace_back(values, values + embeddingLength);
    }
    return embeddings;
}

}  // namespace ombrisonic
