#pragma once
// 100-band natural-log mel frames of mono 24 kHz prompt audio, hop 256, the
// voice condition of the LuxTTS decoder. One extractor may serve one thread
// at a time; make one per synthesis.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ombrisonic {

class RealFft;

class LuxTtsMelExtractor {
public:
    LuxTtsMelExtractor();
    ~LuxTtsMelExtractor();
    LuxTtsMelExtractor(const LuxTtsMelExtractor&) = delete;
    LuxTtsMelExtractor& operator=(const LuxTtsMelExtractor&) = delete;

    // (sampleCount + 128) / 256, truncated toward zero: the frames extract gives.
    static std::int64_t frameCount(std::int64_t sampleCount);

    // Frames in time order, 100 values each; none under 128 samples or when
    // the transform could not be planned.
    std::vector<std::vector<float>> extract(std::span<const float> audio) const;

    // Shared by every extractor, made once per process.
    static const std::vector<float>& hannWindow();
    // 100 rows of 513 weights, row-major.
    static const std::vector<float>& melFilterbank();

private:
    std::unique_ptr<RealFft> fft_;
};

}  // namespace ombrisonic
