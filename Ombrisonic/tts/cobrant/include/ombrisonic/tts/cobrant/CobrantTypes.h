#pragma once
// Cobrant's variants, fixed values and error.

#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ombrisonic {

enum class CobrantVariant { micro, nano };

namespace CobrantVariants {
inline constexpr std::array<CobrantVariant, 2> allCases{CobrantVariant::micro, CobrantVariant::nano};
// "micro" or "nano"; also the variant's subdirectory.
std::string rawValue(CobrantVariant variant);
// Exactly "micro" or "nano" (case-sensitive).
std::optional<CobrantVariant> fromRawValue(std::string_view raw);
// cobrantMicro or cobrantNano: folders "cobrant-v2-coreml/micro" and ".../nano".
Repo repo(CobrantVariant variant);
}  // namespace CobrantVariants

namespace CobrantConstants {
inline constexpr int sampleRate = 24000;
// Output samples per synthesizer frame.
inline constexpr int hopLength = 256;
inline constexpr int encoderTokens = 512;
inline constexpr int maxFrames = 2048;
inline constexpr std::array<int, 8> frameBuckets{256, 384, 512, 640, 768, 896, 1024, 2048};
inline constexpr int maxPhonemeChunkChars = 240;
inline constexpr float defaultNoiseScale = 0.667f;
inline constexpr float defaultSpeed = 1.0f;
// Linear fade at each end of a chunk: 120 samples at 24 kHz.
inline constexpr double edgeFadeMs = 5.0;
inline constexpr int edgeFadeSamples = static_cast<int>(edgeFadeMs * sampleRate / 1000.0);

// Latent channels: micro 192, nano 128.
int interChannels(CobrantVariant variant);
// min((tokenCount - 1) / 2, preferred), or 0 unless tokenCount >= 3 and preferred > 0.
int phonemeLimit(int tokenCount, int preferred);
}  // namespace CobrantConstants

// what() is the case's fixed English message with its payload.
class CobrantError : public std::runtime_error {
public:
    enum class Case {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        phonemizationFailed,
        inputProcessingFailed,
        durationOverflow,
        predictionFailed,
        notInitialized,
    };

    static CobrantError downloadFailed(const std::string& detail);
    static CobrantError modelFileNotFound(const std::string& name);
    static CobrantError corruptedModel(const std::string& name, const std::string& underlying);
    static CobrantError phonemizationFailed(const std::string& detail);
    static CobrantError inputProcessingFailed(const std::string& detail);
    static CobrantError durationOverflow(std::int64_t frames, std::int64_t maxFrames);
    static CobrantError predictionFailed(const std::string& detail);
    static CobrantError notInitialized();

    Case errorCase() const noexcept { return case_; }

private:
    CobrantError(Case errorCase, const std::string& message) : std::runtime_error(message), case_(errorCase) {}
    Case case_;
};

}  // namespace ombrisonic
