#pragma once
// One utterance in the voice of a prompt: the text encoder once, the
// flow-matching decoder four times, one vocoder; 48 kHz mono float out.
// Holds no state between calls; calls may run at once on several threads.

#include "ombrisonic/tts/luxtts/LuxTtsModelStore.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::ml {
class MultiArray;
}

namespace ombrisonic {

struct LuxTtsSynthesisResult {
    std::vector<float> samples;  // full scale +-1
    std::int64_t sampleRate = 48000;
    std::int64_t promptFrames = 0;     // P
    std::int64_t generatedFrames = 0;  // G
    std::int64_t featuresLength = 0;   // P + G
    std::int64_t redraws = 0;          // set by the manager
    std::int64_t residualPauses = 0;   // set by the manager
};

// The seeded standard normal values of the initial decoder state, frame-major;
// seed 0 stands for 0xDEADBEEFCAFEBABE.
std::vector<float> luxTtsNoise(std::uint64_t seed, std::size_t count);

class LuxTtsSynthesizer {
public:
    explicit LuxTtsSynthesizer(std::shared_ptr<LuxTtsModelStore> store);

    // promptAudio: mono 24 kHz, not retained. Throws LuxTtsError (the checks
    // run in a fixed order before any model) and nothing else of its own.
    LuxTtsSynthesisResult synthesize(std::span<const std::int64_t> promptTokenIds,
                                     std::span<const std::int64_t> textTokenIds, std::span<const float> promptAudio,
                                     float speed, std::uint64_t seed) const;

    // rows x cols float32 values from a [.., >= rows, >= cols] array with unit
    // last stride, leading dimensions at index 0; inferenceFailed with the
    // layout text otherwise.
    static void readOutput(const platform::ml::MultiArray& array, float* destination, std::int64_t rows,
                           std::int64_t cols, const std::string& stage);

private:
    std::shared_ptr<LuxTtsModelStore> store_;
};

}  // namespace ombrisonic
