#pragma once
// Languages, precisions, fixed sizes and the decoder prompt of the Canary
// encoder-decoder engine. Plain values without state: safe from any thread.

#include "ombrisonic/aux/VadTypes.h"
#include "ombrisonic/foundation/ModelVariants.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ombrisonic {

inline constexpr std::array<CanaryPrecision, 3> allCanaryPrecisions{CanaryPrecision::int4, CanaryPrecision::fp16,
                                                                    CanaryPrecision::int8};
// "int4", "fp16", "int8": also the download variant and the word in log lines.
std::string_view rawValue(CanaryPrecision precision);
// Exact, case-sensitive match; nothing otherwise.
std::optional<CanaryPrecision> canaryPrecisionFromRawValue(std::string_view rawValue);
// Base names of the encoder and decoder files ("EncoderInt4", "Encoder", "EncoderInt8"...).
std::string_view canaryEncoderName(CanaryPrecision precision);
std::string_view canaryDecoderName(CanaryPrecision precision);

enum class CanaryLanguage {
    bulgarian, croatian, czech, danish, dutch, english, estonian, finnish, french, german, greek, hungarian, italian,
    latvian, lithuanian, maltese, polish, portuguese, romanian, russian, slovak, slovenian, spanish, swedish, ukrainian,
};
inline constexpr std::size_t canaryLanguageCount = 25;
// The 25 languages in declaration order.
const std::array<CanaryLanguage, canaryLanguageCount>& allCanaryLanguages();
// Two-letter code ("bg", "hr", ...).
std::string_view rawValue(CanaryLanguage language);
// Exact, case-sensitive match of the two-letter code; nothing otherwise.
std::optional<CanaryLanguage> canaryLanguageFromRawValue(std::string_view rawValue);
// The language token's id in the model vocabulary (prompt positions 4 and 5).
std::int32_t tokenId(CanaryLanguage language);

namespace CanaryConfig {

inline constexpr int sampleRate = 16000;
inline constexpr int maxSamples = 240000;  // one 15 s window
inline constexpr double chunkOverlapSeconds = 3.0;
inline constexpr int chunkOverlapSamples = 48000;
inline constexpr int melDim = 128;
inline constexpr int melFrames = 1501;
inline constexpr int encoderHidden = 1024;
inline constexpr int encoderFrames = 188;
// Decoder sequence length when the decoder model states none.
inline constexpr int maxDecoderSteps = 128;
inline constexpr int vocabSize = 16384;
inline constexpr std::int32_t eosId = 3;
inline constexpr std::int32_t padId = 2;
inline constexpr std::int32_t bosId = 4;
inline constexpr int promptSourceLangIndex = 4;
inline constexpr int promptTargetLangIndex = 5;
inline constexpr std::array<std::int32_t, 10> promptEnTranscribePnc{16053, 7, 4, 16, 64, 64, 5, 9, 11, 13};

// The 10-id decoder prompt. Allowed pairs: into or out of English, or the same
// language on both sides; any other pair throws ASRError(processingFailed).
std::vector<std::int32_t> makePrompt(CanaryLanguage source, CanaryLanguage target, bool pnc);

// Segmentation for transcribing with a voice activity detector: speech segments of any
// length (groups are cut at 15 s later), `minSilence` seconds of silence ending one.
// A negative or NaN minSilence counts as 0.
VadSegmentationConfig vadSegmentation(double minSilence);

// Positions 4 and 5 differ: the prompt asks for translation.
bool isTranslationPrompt(const std::vector<std::int32_t>& prompt);

}  // namespace CanaryConfig

}  // namespace ombrisonic
