#pragma once
// Transcription of a recording longer than one pass of the batch model: the
// audio is cut into overlapping windows of at most 240,000 samples whose
// boundaries sit on 1,280-sample encoder frames, each window starting at a
// quiet spot near its planned boundary where the model version allows it.
// A value built for one recording; its measurements only read the source.

#include "ombrisonic/asr/ASRResult.h"
#include "ombrisonic/asr/AsrModelVersion.h"
#include "ombrisonic/asr/WindowToken.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioSampleSource.h"
#include "ombrisonic/foundation/Language.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ombrisonic {

class AsrManager;
class BatchWindowReuseCache;

struct ChunkProcessor {
    static constexpr std::int64_t encoderFrameSamples = 1280;
    static constexpr std::int64_t modelSampleLimit = 240000;

    // One chosen window start.
    struct ChunkStartDecision {
        std::int64_t start = 0;
        bool useWarmupPrefix = false;
        // The start lies in a pause; with an encoder ladder the previous
        // window's audio stops here.
        bool pauseCut = false;
        bool operator==(const ChunkStartDecision&) const = default;
    };

    struct PlannedWindow {
        std::int64_t index = 0;
        std::int64_t start = 0;
        std::int64_t warmupSamples = 0;
        std::int64_t contextSamples = 0;
        std::int64_t chunkEnd = 0;
        std::int64_t audioEnd = 0;
        bool isLastChunk = false;
        bool operator==(const PlannedWindow&) const = default;
    };

    // A window in encoder frames.
    struct WindowFrames {
        std::int64_t decodeStart = 0;
        std::int64_t end = 0;
        bool operator==(const WindowFrames&) const = default;
    };

    struct WindowGeometry {
        std::int64_t windowLength = 0;
        std::int64_t stride = 0;
        std::int64_t contextSamples = 0;
        std::int64_t warmupSamples = 0;
        bool operator==(const WindowGeometry&) const = default;
    };

    struct Plan {
        std::vector<PlannedWindow> windows;
        std::vector<WindowFrames> frames;
    };

    std::shared_ptr<const AudioSampleSource> sampleSource;
    std::int64_t totalSamples = 0;
    std::shared_ptr<BatchWindowReuseCache> reuse;
    AppLogger logger{"ChunkProcessor"};
    double overlapSeconds = 2.0;
    std::int64_t melContextSamples = 1280;
    std::int64_t noMelWarmupPrefixFrames = 0;

    // v3, redux, ultra, tresko2, tresko25, dulm3, dulm3Clean.
    static bool isPauseAware(std::optional<AsrModelVersion> version);
    // The pause-aware versions and tdtJa.
    static bool isTrimming(std::optional<AsrModelVersion> version);

    WindowGeometry windowGeometry(bool usesMelChunkContext, std::optional<AsrModelVersion> version) const;
    std::int64_t computeOverlapAndStride(std::int64_t windowLength) const;
    std::vector<ChunkStartDecision> uniformChunkStarts(std::int64_t stride) const;
    // What the planning reads of the recording's levels, measured in one pass.
    struct AudioLevels {
        // Sum of squares per encoder frame from sample 0 (the last frame may be shorter).
        std::vector<double> frameSums;
        // [k] for k >= 1: mean square of the two frames around sample k * 1,280,
        // clipped to the recording; [0] is 0. Empty unless asked for.
        std::vector<float> boundaryEnergies;
    };
    // Reads the recording once, in `threads` parts at once (sources are safe
    // to read from several threads); each figure is summed in sample order,
    // as a per-frame loop would, so the plan does not depend on `threads`.
    AudioLevels measureLevels(std::size_t threads = 1, bool boundaryEnergies = true) const;

    std::vector<ChunkStartDecision> chooseChunkStart(std::int64_t windowLength, std::int64_t stride,
                                                     bool allowWarmupPrefix, bool hasEncoderLadder) const;
    std::vector<ChunkStartDecision> chooseChunkStart(std::int64_t windowLength, std::int64_t stride,
                                                     bool allowWarmupPrefix, bool hasEncoderLadder,
                                                     const AudioLevels& levels) const;
    std::optional<std::int64_t> findPauseCut(std::int64_t previousStart, std::int64_t windowLength,
                                             const std::vector<float>& energies) const;

    // Sum of squares per encoder frame (the last frame may be shorter).
    std::vector<float> frameEnergies() const;
    bool hasSpeechAfter(std::int64_t position) const;
    float meanSquareEnergy(std::int64_t center, std::int64_t halfWidth) const;
    std::int64_t trimmedAudioEnd() const;
    float adaptiveSilenceThreshold() const;
    float adaptiveSilenceThreshold(const AudioLevels& levels) const;

    Plan planWindows(const std::vector<ChunkStartDecision>& decisions, const WindowGeometry& geometry,
                     std::int64_t trimmedEnd, bool trimming, bool hasEncoderLadder) const;

    // Vocabulary views: pieces opening a word (marker U+2581 or a space) or
    // made of punctuation only; punctuation only; ids whose pieces differ only in
    // letter case, mapped to one canonical id. None when not available.
    using Vocabulary = std::unordered_map<int, std::string>;
    using TokenIdSet = std::unordered_set<int>;
    using CaseFoldMap = std::unordered_map<int, int>;
    static std::optional<TokenIdSet> wordBoundaryTokenIds(const Vocabulary& vocabulary);
    static std::optional<TokenIdSet> punctuationOnlyTokenIds(const Vocabulary& vocabulary);
    static std::optional<CaseFoldMap> caseFoldedTokenMap(const Vocabulary& vocabulary);
    // Drops a word repeated within the overlap in another letter case (the
    // all-lower-case copy wins, else the earlier one).
    std::vector<WindowToken> removeCaseVariantRepeats(const std::vector<WindowToken>& tokens,
                                                      const Vocabulary& vocabulary) const;
    // The text without U+2581 and without punctuation or symbol characters.
    static std::string bareWordText(const std::string& text);
    // Case-, diacritic- and width-insensitive key of the pieces as one word.
    static std::string wordKey(const std::vector<int>& tokenIds, const Vocabulary& vocabulary);

    // Joining the token streams of neighbouring windows.
    struct SeamFrames {
        WindowFrames left;
        WindowFrames right;
    };
    std::vector<WindowToken> mergeChunkTokens(const std::vector<WindowToken>& left,
                                              const std::vector<WindowToken>& right,
                                              const std::optional<TokenIdSet>& boundaryIds,
                                              const std::optional<CaseFoldMap>& caseFold,
                                              const std::optional<TokenIdSet>& punctuationIds,
                                              const std::optional<SeamFrames>& seamFrames) const;
    // A recording's merged tokens, joined window by window in place.
    struct TokenStream {
        std::vector<WindowToken> tokens;
        // maxima[i]: the largest timestamp of tokens[0, i]. A seam's searches
        // for a time start where the maximum reaches it, so a merge reads and
        // rewrites only the tail it can touch, not the whole stream.
        std::vector<std::int64_t> maxima;
        explicit TokenStream(std::vector<WindowToken> initial);
    };
    // stream.tokens = mergeChunkTokens(stream.tokens, right, ...), without copying the stream.
    void mergeInto(TokenStream& stream, const std::vector<WindowToken>& right,
                   const std::optional<TokenIdSet>& boundaryIds, const std::optional<CaseFoldMap>& caseFold,
                   const std::optional<TokenIdSet>& punctuationIds, const std::optional<SeamFrames>& seamFrames) const;
    static std::vector<WindowToken> concatenateAtSeam(const std::vector<WindowToken>& left,
                                                      const std::vector<WindowToken>& right,
                                                      const std::optional<TokenIdSet>& punctuationIds);
    static std::optional<std::size_t> lastBoundaryIndex(const std::vector<WindowToken>& tokens, std::size_t from,
                                                        const TokenIdSet& boundaryIds);
    static bool truncateAtLastBoundary(std::vector<WindowToken>& tokens, const TokenIdSet& boundaryIds);
    // Timestamps become their running maximum.
    static std::vector<WindowToken> enforceMonotonicTimestamps(std::vector<WindowToken> tokens);

    // ---- decoding ------------------------------------------------------------
    // Blocking. Every operation below throws what the sample source, the
    // recognizers or cancellation (platform::CancellationError once `stop` is
    // requested) throw; on an error no partial result is returned.

    // Called with values in [0, 1] from the calling thread, one call at a time.
    using ProgressCallback = std::function<void(double)>;
    // Slot 0 is the asking recognizer; the others share its loaded models.
    using WorkerPool = std::vector<std::shared_ptr<AsrManager>>;

    // What one window task gives back.
    struct TaskResult {
        std::int64_t index = 0;
        std::vector<WindowToken> tokens;
        std::int64_t workerIndex = 0;
    };

    // Plans, decodes on a pool of recognizers, merges and repairs the seams of
    // the whole recording; or takes the dual-decode path when configured.
    // `manager` must outlive the call; its window handler is called from the
    // calling thread in the order windows finish.
    ASRResult processWindows(AsrManager& manager, std::chrono::steady_clock::time_point startTime,
                             const ProgressCallback& progress, std::optional<Language> language,
                             std::stop_token stop = {}) const;

    // The asking recognizer plus size - 1 recognizers sharing its models; none
    // when size < 1 or more than one worker is wanted without loaded models.
    std::optional<WorkerPool> makeWorkerPool(AsrManager& manager, std::int64_t size) const;

    // Decodes one planned window (samples read from start - max(warm-up,
    // context) to audioEnd) on `worker` with a fresh decoder state. `padded`
    // may hold `samples` (same storage) followed by zeros up to sampleLimit
    // samples, so the window is not copied again to pad it; else it is ignored.
    TaskResult decodePlannedWindow(std::span<const float> samples, const PlannedWindow& window,
                                   std::optional<AsrModelVersion> version, std::optional<float> silenceThreshold,
                                   AsrManager& worker, int decoderLayers, std::int64_t sampleLimit,
                                   std::optional<Language> language, const std::shared_ptr<BatchWindowReuseCache>& cache,
                                   std::int64_t workerIndex, std::stop_token stop = {},
                                   std::span<const float> padded = {}) const;

    // Decodes the window starting at `start` with `prefix` samples decoded
    // ahead of it (the last window reaches back to a full window length).
    std::vector<WindowToken> decodeDualPathWindow(std::int64_t start, std::int64_t prefix, std::int64_t windowLength,
                                                  std::int64_t trimmedEnd, AsrManager& worker, int decoderLayers,
                                                  std::int64_t sampleLimit, std::optional<Language> language,
                                                  std::stop_token stop = {}) const;

    // The last six 1,280-sample blocks all have an RMS below the threshold.
    static bool tailIsSilent(std::span<const float> samples, float threshold);
    // Element i of each sequence; as long as the shortest.
    static std::vector<WindowToken> zipWindowTokens(std::span<const std::int64_t> tokenIds,
                                                    std::span<const std::int64_t> timestamps,
                                                    std::span<const float> confidences,
                                                    std::span<const std::int64_t> durations);

    // First sample a window reads: its warm-up or context prefix included.
    static std::int64_t windowReadStart(const PlannedWindow& window);
    // The order the windows are handed to the workers: longest read first
    // (plan order among equals), so the last round holds the shortest ones.
    static std::vector<std::size_t> decodeOrder(const std::vector<PlannedWindow>& windows);

    // Intra-op threads for each model of a set that `workers` recognizers run
    // at once: the hardware threads shared out, at least 1. The sessions fix
    // it at load, so it goes into the ModelConfiguration the set is loaded
    // with; AsrModels::defaultConfiguration() applies it for the default pool.
    static int intraOpThreadsPerWorker(std::int64_t workers);

    // The final token list as a result of the asking recognizer.
    ASRResult assembleResult(const AsrManager& manager, const std::vector<WindowToken>& tokens,
                             double processingTime) const;

    // ---- seam-gap repair ------------------------------------------------------

    struct WordAnchor {
        std::string text;  // wordKey of the word
        std::int64_t timestamp = 0;
        bool operator==(const WordAnchor&) const = default;
    };
    // A word as the half-open index range [first, second).
    using WordSpan = std::pair<std::size_t, std::size_t>;

    // Re-decodes gaps with speech between consecutive tokens and inserts the
    // confident tokens that fit; at most three rounds.
    std::vector<WindowToken> repairSeamGaps(std::vector<WindowToken> tokens, const WorkerPool& pool,
                                            int decoderLayers, std::int64_t sampleLimit,
                                            const std::vector<double>& encoderLadderSeconds, double minGapSeconds,
                                            float silenceThreshold, const std::optional<TokenIdSet>& boundaryIds,
                                            const Vocabulary& vocabulary, std::optional<Language> language,
                                            std::stop_token stop = {}) const;
    // Seconds of whole frames in [start, end) whose RMS is above the threshold.
    double speechSecondsInRange(std::int64_t start, std::int64_t end, float threshold) const;
    static WordAnchor probeWord(const std::vector<WindowToken>& tokens, std::int64_t index, int direction,
                                const std::optional<TokenIdSet>& boundaryIds, const Vocabulary& vocabulary);
    static bool isWordStartToken(int tokenId, const std::optional<TokenIdSet>& boundaryIds,
                                 const Vocabulary& vocabulary);
    static void dropLeadingContinuations(std::vector<WindowToken>& tokens,
                                         const std::optional<TokenIdSet>& boundaryIds, const Vocabulary& vocabulary);
    static std::vector<WordSpan> wordSpans(const std::vector<WindowToken>& tokens,
                                           const std::optional<TokenIdSet>& boundaryIds, const Vocabulary& vocabulary);
    static std::string spanWordKey(WordSpan span, const std::vector<WindowToken>& tokens,
                                   const Vocabulary& vocabulary);
    // The decoded tokens of one placement that fill the gap (possibly none).
    static std::vector<WindowToken> gapRecoveredTokens(const std::vector<WindowToken>& decoded,
                                                       std::int64_t gapStartFrame, std::int64_t gapEndFrame,
                                                       const std::optional<WordAnchor>& leadWord,
                                                       const WordAnchor& tailWord,
                                                       const std::optional<TokenIdSet>& boundaryIds,
                                                       const Vocabulary& vocabulary);
    // The median confidence is at least 0.7.
    static bool isConfidentRecovery(const std::vector<WindowToken>& tokens);

    // ---- dual-decode arbitration ------------------------------------------------

    struct DualDecodeSettings {
        std::int64_t maxProbeWindows = 3;
        std::int64_t warmupPrefixFrames = 7;
        float warmupMinConfidenceGain = 0.001f;
        float warmupMaxTokenRatio = 0.9f;
        float warmupMinTokenRatio = 0.6f;
        float uniformMinTokenRatio = 1.15f;
        float uniformConfidenceTolerance = 0.03f;
        float uniformMinAgreement = 0.75f;
    };
    enum class DualDecodeChoice { a, b, c };
    // Probe statistics of the three start lists (window 0 excluded).
    struct DualDecodeProbe {
        std::vector<std::vector<WindowToken>> a, b, c;
    };

    // Probes three start lists on the first windows, keeps the best, decodes
    // the rest one window at a time on the first worker.
    ASRResult processWithDualDecode(AsrManager& manager, std::optional<Language> language,
                                    const ProgressCallback& progress, std::chrono::steady_clock::time_point startTime,
                                    std::int64_t sampleLimit, int decoderLayers, const WorkerPool& pool,
                                    std::stop_token stop = {}) const;
    // The decision and its log line.
    std::pair<DualDecodeChoice, std::string> arbitrateDualDecode(const DualDecodeProbe& probe,
                                                                 const DualDecodeSettings& settings) const;
    static void reportProgress(std::int64_t index, std::int64_t count, const ProgressCallback& progress);
    // The span the dual path decodes for a start and prefix: {start - final prefix, end}.
    std::pair<std::int64_t, std::int64_t> dualPathRange(std::int64_t start, std::int64_t prefix,
                                                        std::int64_t windowLength, std::int64_t trimmedEnd) const;

private:
    struct DecodeRequest;
    // The shared core of every window decode: cache, fresh state, padding,
    // decode with length-policy fallback, extraction and store.
    std::optional<std::vector<WindowToken>> runCoreDecode(const DecodeRequest& request, AsrManager& worker,
                                                          std::stop_token stop) const;
    struct SeamGapProbe;
    // The accepted placement's gap tokens, or none.
    std::vector<WindowToken> decodeSeamGapProbe(const SeamGapProbe& probe, AsrManager& worker, int decoderLayers,
                                                std::int64_t sampleLimit, const std::optional<TokenIdSet>& boundaryIds,
                                                const Vocabulary& vocabulary, std::optional<Language> language,
                                                const std::shared_ptr<BatchWindowReuseCache>& cache,
                                                std::stop_token stop) const;
    // The gaps worth re-decoding in one scan of the stream.
    std::vector<SeamGapProbe> scanSeamGaps(const std::vector<WindowToken>& tokens, std::int64_t startIndex,
                                           std::int64_t minGapFrames, double minGapSeconds, std::int64_t windowLength,
                                           std::int64_t budget, std::int64_t& accepted,
                                           std::unordered_set<std::int64_t>& probedStarts, float silenceThreshold,
                                           const std::optional<TokenIdSet>& boundaryIds,
                                           const Vocabulary& vocabulary) const;
    // One slot per planned window, filled as windows finish.
    std::vector<std::optional<std::vector<WindowToken>>> decodeWindows(const Plan& plan, const WorkerPool& pool,
                                                        std::optional<AsrModelVersion> version,
                                                        std::optional<float> silenceThreshold, int decoderLayers,
                                                        std::optional<Language> language,
                                                        const ProgressCallback& progress, AsrManager& manager,
                                                        std::stop_token stop) const;

    // Samples [begin, end) clipped to the recording, zero-filled where unread.
    std::vector<float> readSamples(std::int64_t begin, std::int64_t end) const;
    // The same samples into `buffer`, followed by zeros up to `padTo`
    // samples; returns the samples (the front of `buffer`).
    std::span<const float> readPaddedSamples(std::int64_t begin, std::int64_t end, std::int64_t padTo,
                                             std::vector<float>& buffer) const;
};

}  // namespace ombrisonic
