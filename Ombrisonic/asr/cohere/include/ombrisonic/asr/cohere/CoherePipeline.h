#pragma once
// The Cohere recognizer's public face: one 35 s window (transcribe) or audio of
// any length cut into windows that run in parallel and are joined across their
// seams (transcribeLong), with word timings when the alignment models are
// loaded. Holds only its immutable mel configuration: calls may run at once.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/WordTiming.h"
#include "ombrisonic/asr/cohere/CohereAsrConfig.h"
#include "ombrisonic/asr/cohere/CohereMelSpectrogram.h"
#include "ombrisonic/asr/cohere/CohereModelLoading.h"
#include "ombrisonic/asr/cohere/CohereVocabulary.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrisonic {

// A half-open range [lower, upper) of indices (tokens or samples).
struct CohereRange {
    int64_t lower = 0;
    int64_t upper = 0;
    bool operator==(const CohereRange&) const = default;
};

struct CohereAlignmentUnit {
    std::string text;
    CohereRange tokens;  // indices into the window's decoder tokens
    bool operator==(const CohereAlignmentUnit&) const = default;
};

class CoherePipeline {
public:
    struct TranscriptionResult {
        std::string text;
        std::vector<int64_t> tokenIds;  // prompt and end-of-text excluded
        double encoderSeconds = 0;
        double decoderSeconds = 0;
        double totalSeconds = 0;
        int64_t cappedWindows = 0;  // windows that spent their budget before end-of-text
        std::optional<std::vector<WordTiming>> wordTimings;    // absent without alignment models
        std::optional<std::vector<TokenTiming>> tokenTimings;  // one per timed word; absent with wordTimings
        std::optional<std::string> alignmentError;
        double alignmentSeconds = 0;
    };

    class ChunkingMode {
    public:
        enum class Kind { pauseAligned, automatic, sliding };
        static ChunkingMode pauseAligned(float maxSeconds = CohereAsrConfig::pauseChunkSeconds,
                                         float searchSeconds = CohereAsrConfig::pauseSearchSeconds) {
            return {Kind::pauseAligned, maxSeconds, searchSeconds};
        }
        static ChunkingMode automatic() { return {Kind::automatic, 0, 0}; }
        static ChunkingMode sliding() { return {Kind::sliding, 0, 0}; }
        Kind kind() const { return kind_; }
        float maxSeconds() const { return maxSeconds_; }
        float searchSeconds() const { return searchSeconds_; }
        // Pause-aligned values compare their floats (a NaN is unequal to all).
        bool operator==(const ChunkingMode& other) const {
            if (kind_ != other.kind_) return false;
            return kind_ != Kind::pauseAligned || (maxSeconds_ == other.maxSeconds_ && searchSeconds_ == other.searchSeconds_);
        }

    private:
        ChunkingMode(Kind kind, float maxSeconds, float searchSeconds)
            : kind_(kind), maxSeconds_(maxSeconds), searchSeconds_(searchSeconds) {}
        Kind kind_;
        float maxSeconds_;
        float searchSeconds_;
    };

    // Built once per call, read by every window.
    struct WindowSettings {
        std::vector<int64_t> prompt;
        int64_t budget = 0;  // new tokens per window
        float repetitionPenalty = 1.0f;
        int64_t noRepeatNgram = 0;
        std::optional<CohereAsrConfig::Language> language;
    };

    struct WindowOutput {
        TranscriptionResult result;  // word times already absolute
        // Per entry of result.wordTimings, the indices of result.tokenIds it came from.
        std::vector<CohereRange> timedWordTokenRanges;
    };

    struct PausePlan {
        int64_t maxSamples = 0;
        int64_t searchSamples = 0;
        bool operator==(const PausePlan&) const = default;
    };

    struct MergedWindows {
        std::vector<int64_t> tokens;
        std::vector<WordTiming> words;
        std::vector<TokenTiming> tokenTimings;
    };

    struct SeamMerge {
        std::vector<int64_t> tokens;
        int64_t kept = 0;     // tokens of the merged list before the window's continuation
        int64_t dropped = 0;  // leading tokens of the window left out
    };

    static constexpr float silencePeak = 0.001f;
    static constexpr int64_t seamMaxOverlap = 48;
    static constexpr int64_t seamMinMatch = 4;

    // CohereAsrError invalidInput when the mel configuration is unusable.
    explicit CoherePipeline(const CohereMelSpectrogram::Config& melConfig);

    const CohereMelSpectrogram::Config& melConfig() const { return melConfig_; }

    // One window; audio past 35 s is not transcribed. CohereAsrError
    // invalidInput for a non-positive penalty or audio without a mel frame;
    // model errors pass through; platform::CancellationError on stop.
    TranscriptionResult transcribe(const std::vector<float>& audio, const CohereLoadedModels& models,
                                   std::optional<CohereAsrConfig::Language> language,
                                   CohereAsrConfig::TranscriptMode transcriptMode,
                                   std::optional<int64_t> maxNewTokens = std::nullopt,
                                   std::optional<float> repetitionPenalty = std::nullopt,
                                   std::optional<int64_t> noRepeatNgram = std::nullopt,
                                   std::stop_token stop = {}) const;

    // Audio of any length. At most max(1, min(windows, maxConcurrency)) windows
    // run at once (fewer when the decoders' intra-op threads would oversubscribe
    // the cores); the first failure or a stop cancels and joins the others.
    TranscriptionResult transcribeLong(const std::vector<float>& audio, const CohereLoadedModels& models,
                                       std::optional<CohereAsrConfig::Language> language,
                                       CohereAsrConfig::TranscriptMode transcriptMode,
                                       std::optional<int64_t> maxNewTokens = std::nullopt,
                                       std::optional<float> repetitionPenalty = std::nullopt,
                                       std::optional<int64_t> noRepeatNgram = std::nullopt,
                                       ChunkingMode chunking = ChunkingMode::automatic(),
                                       bool skipSilentWindows = true,
                                       int64_t maxConcurrency = defaultMaxConcurrency(),
                                       std::stop_token stop = {}) const;

    // min(4, hardware threads), at least 1.
    static int64_t defaultMaxConcurrency();

    // Empty, or every |sample| below peakThreshold.
    static bool isEffectivelySilent(std::span<const float> samples, float peakThreshold);
    static WindowSettings windowSettings(const CohereLoadedModels& models,
                                         std::optional<CohereAsrConfig::Language> language,
                                         CohereAsrConfig::TranscriptMode transcriptMode,
                                         std::optional<int64_t> maxNewTokens, std::optional<float> repetitionPenalty,
                                         std::optional<int64_t> noRepeatNgram);
    static std::optional<PausePlan> pauseAlignedPlan(const ChunkingMode& chunking,
                                                     std::optional<CohereAsrConfig::Language> language,
                                                     int64_t sampleRate);
    static std::vector<CohereRange> slidingWindows(int64_t count, int64_t window, int64_t hop);
    static std::vector<CohereRange> pauseAlignedWindows(std::span<const float> audio, int64_t maxSamples,
                                                        int64_t searchSamples, int64_t frame);
    static SeamMerge mergeSeamTokens(const std::vector<int64_t>& merged, const std::vector<int64_t>& window,
                                     int64_t maxOverlap, int64_t minMatch);
    static MergedWindows mergeWindowOutputs(const std::vector<std::pair<CohereRange, WindowOutput>>& outputs,
                                            const CohereVocabulary::Vocabulary& vocabulary);
    static bool containsCJK(std::string_view text);
    static std::vector<CohereAlignmentUnit> alignmentUnits(const std::vector<int64_t>& tokens,
                                                           const CohereVocabulary::Vocabulary& vocabulary,
                                                           bool characterUnits);
    // ((start + 80) / 160) * 160 / 16000: the start on the 10 ms mel grid.
    static double windowOffsetSeconds(int64_t startSample);

private:
    WindowOutput transcribeWindow(std::span<const float> samples, const CohereLoadedModels& models,
                                  const WindowSettings& settings, const std::optional<std::string>& label,
                                  double offset, const std::stop_token& stop) const;
    std::vector<std::pair<CohereRange, WindowOutput>> runWindows(const std::vector<CohereRange>& windows,
                                                                 const std::vector<float>& audio,
                                                                 const CohereLoadedModels& models,
                                                                 const WindowSettings& settings,
                                                                 int64_t maxConcurrency,
                                                                 const std::stop_token& stop) const;

    CohereMelSpectrogram::Config melConfig_;
};

}  // namespace ombrisonic
