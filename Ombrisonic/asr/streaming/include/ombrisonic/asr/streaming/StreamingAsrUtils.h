#pragma once
// Bookkeeping every chunked streaming engine shares. Stateless; each call
// touches only the buffers it is given (16 kHz mono float samples, token ids).

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace platform::audio {
class AudioPCMBuffer;
}

namespace ombrisonic {

class AudioConverter;
class Tokenizer;

namespace StreamingAsrUtils {

// Appends the buffer in the converter's target format. A conversion error
// (AudioConverterError) is thrown and nothing is appended.
void appendAudio(const platform::audio::AudioPCMBuffer& buffer, AudioConverter& converter,
                 std::vector<float>& audioBuffer);

void resetSharedState(std::vector<float>& audioBuffer, std::vector<std::int64_t>& accumulatedTokenIds,
                      std::int64_t& processedChunks);

// Runs the last partial chunk: pads the buffer with zeros to `chunkSamples`,
// hands the first `chunkSamples` samples to `processChunk`, then empties the
// buffer. False, and nothing called, for an empty buffer. An error of
// `processChunk` is rethrown and the buffer keeps its padded content.
// Throws std::invalid_argument when `chunkSamples` is not positive.
bool processRemainingAudio(std::vector<float>& audioBuffer, std::int64_t chunkSamples,
                           const std::function<void(std::span<const float>)>& processChunk);

// As Tokenizer::decode.
std::string decodeTokens(std::span<const std::int64_t> ids, const Tokenizer& tokenizer);

}  // namespace StreamingAsrUtils
}  // namespace ombrisonic
