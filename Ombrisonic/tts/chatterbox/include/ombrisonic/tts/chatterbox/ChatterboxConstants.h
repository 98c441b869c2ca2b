#pragma once
// Fixed numbers of the multilingual and Nano Chatterbox engines. The geometry
// must agree with the compiled models and the embedding tables.

#include "ombrisonic/foundation/ModelVariants.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ombrisonic {

namespace ChatterboxConstants {
inline constexpr std::int64_t sampleRate = 24000;
inline constexpr std::int64_t samplesPerMelFrame = 480;
inline constexpr std::int64_t hiddenSize = 1024;
inline constexpr std::int64_t textVocabSize = 2454;
inline constexpr std::int64_t outputVocabSize = 8194;
inline constexpr std::int64_t speechVocabSize = 6561;
inline constexpr std::int64_t startTextToken = 255;
inline constexpr std::int64_t stopTextToken = 0;
inline constexpr std::int64_t startSpeechToken = 6561;
inline constexpr std::int64_t stopSpeechToken = 6562;
inline constexpr std::int64_t prefillLength = 256;
inline constexpr std::int64_t maxContext = 1024;
inline constexpr std::int64_t condLength = 34;
inline constexpr std::int64_t layerCount = 30;
inline constexpr std::int64_t kvHeads = 16;
inline constexpr std::int64_t headDim = 64;
inline constexpr std::int64_t flowTokenBucket = 500;
inline constexpr std::int64_t melFrameBucket = 1000;
inline constexpr std::int64_t hiftHarmonics = 9;
inline constexpr std::int64_t maxNewTokens = 1000;
inline constexpr float cfgWeight = 0.5F;
inline constexpr float temperature = 0.8F;
inline constexpr float repetitionPenalty = 2.0F;
inline constexpr float minP = 0.05F;
inline constexpr float topP = 1.0F;
inline constexpr std::string_view defaultLanguage = "en";
inline constexpr std::string_view defaultVoice = "default";
// Built once on first use.
const std::set<std::string>& supportedLanguages();
const std::set<std::string>& unsupportedLanguages();
}  // namespace ChatterboxConstants

namespace ChatterboxNanoConstants {
inline constexpr std::int64_t sampleRate = 24000;
inline constexpr std::int64_t samplesPerMelFrame = 480;
inline constexpr std::int64_t hiddenSize = 768;
inline constexpr std::int64_t textVocabSize = 50276;
inline constexpr std::int64_t outputVocabSize = 6563;
inline constexpr std::int64_t speechVocabSize = 6561;
inline constexpr std::int64_t startSpeechToken = 6561;
inline constexpr std::int64_t stopSpeechToken = 6562;
inline constexpr std::int64_t silenceToken = 4299;
inline constexpr std::int64_t silenceTokenCount = 3;
inline constexpr std::int64_t prefillLength = 512;
inline constexpr std::int64_t maxContext = 1536;
inline constexpr std::int64_t layerCount = 12;
inline constexpr std::int64_t kvHeads = 12;
inline constexpr std::int64_t headDim = 64;
inline constexpr std::int64_t flowTokenBucket = 500;
inline constexpr std::int64_t melFrameBucket = 1000;
inline constexpr std::int64_t hiftHarmonics = 9;
inline constexpr std::int64_t maxNewTokens = 1000;
inline constexpr float temperature = 0.8F;
inline constexpr std::int64_t topK = 1000;
inline constexpr float topP = 0.95F;
inline constexpr float repetitionPenalty = 1.2F;
inline constexpr std::string_view defaultVoice = "default";
}  // namespace ChatterboxNanoConstants

// The token model's shape: the constants by default, reduced in tests.
// Lengths, vocabularies and buckets stay the real ones.
struct ChatterboxGeometry {
    std::int64_t hiddenSize = ChatterboxConstants::hiddenSize;
    std::int64_t layerCount = ChatterboxConstants::layerCount;
    std::int64_t kvHeads = ChatterboxConstants::kvHeads;
    std::int64_t headDim = ChatterboxConstants::headDim;

    static ChatterboxGeometry nano() {
        return {ChatterboxNanoConstants::hiddenSize, ChatterboxNanoConstants::layerCount,
                ChatterboxNanoConstants::kvHeads, ChatterboxNanoConstants::headDim};
    }
};

// The Nano engine's output size (the enumeration lives with the model names).
inline constexpr std::array<ChatterboxNanoOutputCapacity, 2> allChatterboxNanoOutputCapacities{
    ChatterboxNanoOutputCapacity::standard, ChatterboxNanoOutputCapacity::extended};
// "standard", "extended".
std::string_view rawValue(ChatterboxNanoOutputCapacity capacity);
// Exactly the two raw strings, case-sensitive; nothing otherwise.
std::optional<ChatterboxNanoOutputCapacity> chatterboxNanoOutputCapacityFromRawValue(std::string_view raw);
// 500 / 1000 speech tokens per flow call.
std::int64_t flowTokenBucket(ChatterboxNanoOutputCapacity capacity);
// 1000 / 2000 mel frames per vocoder call.
std::int64_t melFrameBucket(ChatterboxNanoOutputCapacity capacity);
// The most speech tokens one pass can give with a voice of that many prompt
// tokens: max(0, flow bucket - promptTokens - 3 silence tokens).
std::int64_t generationBudget(ChatterboxNanoOutputCapacity capacity, std::int64_t promptTokens);

}  // namespace ombrisonic
