#pragma once
// The NeuTTS engine's fixed numbers, and the decoder geometry that sizes the
// key/value cache (the real one by default; tests load a reduced one).

#include <array>
#include <cstdint>

namespace ombrisonic {

namespace NeuTtsConstants {
inline constexpr std::int64_t sampleRate = 24000;
inline constexpr std::int64_t hopLength = 480;
inline constexpr std::int64_t codebookSize = 65536;
inline constexpr std::int64_t prefillLength = 768;
inline constexpr std::int64_t maxContext = 2048;
inline constexpr std::int64_t maxCodecCodes = 2000;
inline constexpr float temperature = 1.0F;
inline constexpr std::int64_t topK = 50;
inline constexpr std::int64_t minNewTokens = 50;
inline constexpr std::array<const char*, 4> speakers{"emily", "paul", "sophie", "steven"};
inline constexpr std::array<const char*, 7> emotions{"angry",   "disgusted", "fearful", "happy",
                                                     "neutral", "sad",       "surprised"};
inline constexpr const char* defaultSpeaker = "emily";
inline constexpr const char* defaultEmotion = "neutral";
inline constexpr std::int64_t layerCount = 28;
inline constexpr std::int64_t kvHeads = 4;
inline constexpr std::int64_t headDim = 128;
}  // namespace NeuTtsConstants

struct NeuTtsGeometry {
    std::int64_t layerCount = NeuTtsConstants::layerCount;
    std::int64_t kvHeads = NeuTtsConstants::kvHeads;
    std::int64_t headDim = NeuTtsConstants::headDim;

    // Values of one layer's key (or value) cache.
    std::int64_t cacheBlock() const noexcept { return kvHeads * NeuTtsConstants::maxContext * headDim; }
    bool operator==(const NeuTtsGeometry&) const = default;
};

}  // namespace ombrisonic
