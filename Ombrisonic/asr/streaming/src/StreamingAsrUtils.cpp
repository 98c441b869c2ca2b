/*
 * Helpers for a streaming engine's sample buffer and token list: append converted audio, clear the
 * shared state, flush the tail through a caller's chunk function, and turn token ids into text.
 * They hold no state and take no lock, so the caller guards the vectors it passes in.
 */
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"

#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/foundation/AudioConverter.h"

#include <stdexcept>

namespace ombrisonic::StreamingAsrUtils {

void appendAudio(const platform::audio::AudioPCMBuffer& buffer, AudioConverter& converter,
                 std::vector<float>& audioBuffer) {
    // Converted first, so that a failure appends nothing.
    const std::vector<float> samples = converter.resampleBuffer(buffer);
    audioBuffer.insert(audioBuffer.end(), samples.begin(), samples.end());
}

void resetSharedState(std::vector<float>& audioBuffer, std::vector<std::int64_t>& accumulatedTokenIds,
                      std::int64_t& processedChunks) {
    audioBuffer.clear();
    accumulatedTokenIds.clear();
    processedChunks = 0;
}

// Returns false without calling processChunk when the buffer is empty. A short tail is padded with
// zeros to one chunk: 1,000 samples with a chunk of 2,560 gain 1,560 zeros. If processChunk
// throws, the clear is skipped and the samples stay.
bool processRemainingAudio(std::vector<float>& audioBuffer, std::int64_t chunkSamples,
                           const std::function<void(std::span<const float>)>& processChunk) {
    if (chunkSamples <= 0) throw std::invalid_argument("the chunk length must be positive");
    if (audioBuffer.empty()) return false;
    const auto chunk = static_cast<std::size_t>(chunkSamples);
    if (audioBuffer.size() < chunk) audioBuffer.resize(chunk, 0.0f);
    processChunk(std::span<const float>(audioBuffer.data(), chunk));
    audioBuffer.clear();
    return true;
}

std::string decodeTokens(std::span<const std::int64_t> ids, const Tokenizer& tokenizer) {
    return tokenizer.decode(ids);
}

}  // namespace ombrisonic::StreamingAsrUtils
