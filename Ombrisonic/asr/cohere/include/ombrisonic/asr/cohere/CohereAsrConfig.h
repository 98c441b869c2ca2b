/*
 * Gathers compile-time numbers and the declarations of lookups keyed by model, language or
 * transcript mode. Model is the main key: it selects the repository, decoder layout, default
 * decoding settings and the form of the prompt, while language and mode feed the token ids of that
 * prompt. matching goes the other way, from a decoder's layer and head counts back to a model.
 * Several constants depend on each other without the compiler checking it, so change them
 * together.
 */
#pragma once
// Fixed description of the Cohere recognizer: audio and window limits, checkpoint
// dimensions, mel parameters, special tokens, modes, generations and languages.

#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ombrisonic {

// Listed from the highest version down, so v4 has the value 0 and comparing enumerators with <
// runs against the version numbers.
enum class CohereDecoderVariant { v4, v3, v2, v1 };

namespace CohereAsrConfig {

inline constexpr int64_t sampleRate = 16000;
inline constexpr float maxAudioSeconds = 35.0f;
// Equals maxAudioSeconds * sampleRate: 35 * 16000 = 560000. It is written out separately, so
// changing either factor means changing this too.
inline constexpr int64_t maxSamples = 560000;
inline constexpr float chunkOverlapSeconds = 5.0f;
// 35 - 5 = 30 s, or 480000 samples between the starts of neighbouring chunks.
inline constexpr float chunkHopSeconds = maxAudioSeconds - chunkOverlapSeconds;
inline constexpr float pauseChunkSeconds = 20.0f;
inline constexpr float pauseSearchSeconds = 10.0f;
// 0.1 s at 16000 Hz.
inline constexpr int64_t pauseEnergyWindowSamples = 1600;
inline constexpr int64_t vocabSize = 16384;
inline constexpr int64_t encoderHiddenSize = 1280;
inline constexpr int64_t decoderHiddenSize = 1024;
inline constexpr int64_t numEncoderLayers = 48;
inline constexpr int64_t numDecoderLayers = 8;
inline constexpr int64_t numDecoderHeads = 8;
// Heads times this size gives the decoder width: 8 * 128 = 1024, the value of decoderHiddenSize.
inline constexpr int64_t headDim = 128;
inline constexpr int64_t maxSeqLen = 108;
// Must stay equal to MelSpec::nMels, which repeats the value.
inline constexpr int64_t numMelBins = 128;

namespace MelSpec {
inline constexpr int64_t nFFT = 512;
// 160 samples are 10 ms at 16000 Hz, so the longest window of 560000 samples spans 3500 hops.
inline constexpr int64_t hopLength = 160;
inline constexpr int64_t nMels = 128;
inline constexpr float fMin = 0.0f;
// Half the sample rate, the highest frequency that 16000 Hz audio can carry.
inline constexpr float fMax = 8000.0f;
inline constexpr float preemphasis = 0.97f;
}  // namespace MelSpec

namespace SpecialTokens {
inline constexpr int64_t unkToken = 0;
inline constexpr int64_t noSpeechToken = 1;
inline constexpr int64_t padToken = 2;
inline constexpr int64_t eosToken = 3;
inline constexpr int64_t startToken = 4;
inline constexpr int64_t pnc = 5;
inline constexpr int64_t startOfContext = 7;
inline constexpr int64_t noitn = 9;
inline constexpr int64_t notimestamp = 11;
inline constexpr int64_t nodiarize = 13;
inline constexpr int64_t emoUndefined = 16;
inline constexpr int64_t unknownLanguage = 21;
inline constexpr int64_t verbatim = 221;
inline constexpr int64_t clean = 222;
inline constexpr int64_t wordBoundary = 13764;
}  // namespace SpecialTokens

enum class TranscriptMode { verbatim, clean };
inline constexpr std::array<TranscriptMode, 2> allTranscriptModes{TranscriptMode::verbatim, TranscriptMode::clean};
std::string_view rawValue(TranscriptMode mode);
std::optional<TranscriptMode> transcriptModeFromRawValue(std::string_view raw);
int64_t tokenId(TranscriptMode mode);

enum class Language {
    english, french, german, spanish, italian, portuguese, dutch,
    polish, greek, arabic, japanese, chinese, vietnamese, korean,
};
// Must list each enumerator once. The compiler does not notice a language added to the enum but
// not here, and too few initializers would silently fill the rest with the zero value, english.
inline constexpr std::array<Language, 14> allLanguages{
    Language::english, Language::french,  Language::german,   Language::spanish,   Language::italian,
    Language::portuguese, Language::dutch, Language::polish,  Language::greek,     Language::arabic,
    Language::japanese, Language::chinese, Language::vietnamese, Language::korean,
};
std::string_view rawValue(Language language);
std::optional<Language> languageFromRawValue(std::string_view raw);
int64_t tokenId(Language language);
std::string_view englishName(Language language);
bool writesWithoutSpaces(Language language);
// The ten-token prompt of the 03-2026 generation.
std::vector<int64_t> promptSequence(Language language);

enum class Model { transcribeMarch2026, transcribe2Nano, transcribe2 };
inline constexpr std::array<Model, 3> allModels{Model::transcribeMarch2026, Model::transcribe2Nano,
                                                Model::transcribe2};
// Equality compares both fields. matching takes the same two numbers, so it can tell models apart
// only while their layouts differ.
struct DecoderLayout {
    int64_t layers = 0;
    int64_t kvHeads = 0;
    bool operator==(const DecoderLayout&) const = default;
};
std::string_view rawValue(Model model);
std::optional<Model> modelFromRawValue(std::string_view raw);
Repo repo(Model model);
bool detectsLanguage(Model model);
bool supportsTranscriptModes(Model model);
bool supportsWordTimestamps(Model model);
CohereDecoderVariant defaultDecoderVariant(Model model);
DecoderLayout decoderLayout(Model model);
float defaultRepetitionPenalty(Model model);
int64_t defaultNoRepeatNgram(Model model);
std::optional<Model> matching(int64_t decoderLayers, int64_t kvHeads);
// Throws CohereAsrError invalidInput for 03-2026 without a language.
std::vector<int64_t> promptSequence(Model model, std::optional<Language> language, TranscriptMode mode);
int64_t encoderValidFrames(Model model, int64_t featureLength, int64_t encoderSeqLen);
// The same rule by ratio, for a model mapping melFrames inputs to encoderFrames outputs.
int64_t encoderValidFrames(int64_t featureLength, int64_t encoderSeqLen, int64_t melFrames, int64_t encoderFrames);

}  // namespace CohereAsrConfig

// Declared beside the enum, outside CohereAsrConfig, so argument-dependent lookup finds it for an
// unqualified call; the rawValue overloads are found the same way through their own namespace.
std::string_view toString(CohereDecoderVariant variant);

}  // namespace ombrisonic
