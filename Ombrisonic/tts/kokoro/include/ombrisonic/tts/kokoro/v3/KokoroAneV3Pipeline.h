#pragma once
// Every model of the v3 runtime for one loaded release and language, and the
// state that changes while it serves requests: the on-demand base Albert and
// float32 vocoder, the folded generator switch and the decoder buckets, which
// load on first use. Thread-safe: encode work runs one request at a time, so
// does decode work, and one request's decode may overlap the next one's
// encode. Locks guard single reads and writes only.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/kokoro/KokoroAneComputeUnits.h"
#include "ombrisonic/tts/kokoro/KokoroAnePauses.h"
#include "ombrisonic/tts/kokoro/KokoroAneStage.h"
#include "ombrisonic/tts/kokoro/KokoroAneVocoderPrecision.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneLazyTable.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3FoldedGenerator.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3NativeSource.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic {

class KokoroAneV3Pipeline {
public:
    using Milliseconds = std::map<std::string, double>;
    using ArrayPtr = std::shared_ptr<platform::ml::MultiArray>;

    // What the text stages hand to the decode: plain arrays only.
    struct Encoded {
        std::vector<std::int32_t> inputIds;  // 2...512, unpadded
        std::vector<float> voice;            // 256: decoder style (timbre) half, then prosody style half
        std::vector<std::int32_t> durations;  // frames per id, after pauses
        std::vector<KokoroAnePauses::Range> silentFrames;
        std::int64_t acousticFrames = 0;     // 2...2000; 600 samples each
        std::vector<std::uint16_t> asr;      // fp16 patterns [1, asrChannels, acousticFrames]
        std::int64_t asrChannels = 0;
        std::vector<float> f0;
        std::vector<std::int64_t> f0Shape;
        std::vector<float> noise;
        std::vector<std::int64_t> noiseShape;
        Milliseconds stageMilliseconds;
    };

    struct LoadedBucket {
        std::int64_t frames = 0;
        std::shared_ptr<platform::ml::Model> decoder;
        std::shared_ptr<const KokoroAneV3FoldedGenerator> folded;  // with a fold directory only
    };

    struct Decoded {
        std::vector<float> samples;  // 600 x acousticFrames, finite, 24 kHz
        std::int64_t acousticFrames = 0;
        std::vector<std::int32_t> durations;
        Milliseconds stageMilliseconds;
        bool usedFastVocoder = false;
        std::optional<KokoroAneVocoderPrecision> vocoderPrecision;  // set when the base chain ran
    };

    // What the decode body gives back.
    struct DecodedAudio {
        std::vector<float> samples;
        bool fast = false;
        std::optional<KokoroAneVocoderPrecision> precision;
    };

    // Loads the stage models, the Albert buckets and, by route, the source
    // generator and the native source; decoder buckets load on first use.
    // Throws KokoroAneV3Error missingModel("Static buckets") without Albert
    // buckets (or, on the static route, decoder buckets), missingModel(name)
    // for a missing file, and file-system, model and native-source errors.
    // A planner makes the folded generator's placement check measure; without
    // one (production here) every fold package is accepted.
    KokoroAneV3Pipeline(const std::filesystem::path& baseDirectory, const std::filesystem::path& fastDirectory,
                        const std::filesystem::path& decoderDirectory,
                        const std::optional<std::filesystem::path>& foldDirectory, KokoroAneComputeUnits computeUnits,
                        KokoroAneVocoderPrecision vocoderPrecision,
                        std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> planner = nullptr);
    ~KokoroAneV3Pipeline();
    KokoroAneV3Pipeline(const KokoroAneV3Pipeline&) = delete;
    KokoroAneV3Pipeline& operator=(const KokoroAneV3Pipeline&) = delete;

    // --- encode ---
    // Throws invalidInput("Expected 2...512 valid tokens, finite 256-value style
    // and positive speed"), the stage errors, KokoroAneError
    // acousticFramesExceedCap above 2,000 frames, CancellationError.
    Encoded encode(const std::vector<std::int32_t>& inputIds, const std::vector<float>& style,
                   const std::vector<KokoroAnePauses::Span>& pauses, float speed, std::stop_token stop = {});
    // The body of encode (no validation, no serialisation); supplied durations
    // skip the prediction checks and the pauses.
    Encoded runEncodeStages(const std::vector<std::int32_t>& inputIds, const std::vector<float>& style,
                            const std::optional<std::vector<std::int32_t>>& durations,
                            const std::vector<KokoroAnePauses::Span>& pauses, float speed, std::stop_token stop);
    // Runs a named stage on `model` or the model registered under the name
    // ("Albert": the on-demand base Albert), converting inputs to the element
    // types the model declares, and adds its time under the name.
    platform::ml::DictionaryFeatureProvider runStage(const std::string& name, platform::ml::FeatureDictionary inputs,
                                                     std::shared_ptr<platform::ml::Model> model,
                                                     Milliseconds& milliseconds, std::stop_token stop);

    // --- decode ---
    // Picks and loads the bucket, runs the decode body, requires exactly
    // 600 x frames finite samples (invalidInput "Invalid audio output").
    Decoded decode(const Encoded& encoded, std::stop_token stop = {});
    DecodedAudio decodeAudio(const Encoded& encoded, const std::optional<LoadedBucket>& bucket,
                             Milliseconds& milliseconds, std::stop_token stop);
    // Runs every bucket shape once; totals per stage key.
    Milliseconds prewarm(const std::vector<float>& style, std::stop_token stop = {});

    struct AcquiredBucket {
        std::optional<LoadedBucket> bucket;
        double loadMilliseconds = 0;
    };
    AcquiredBucket acquireBucket(std::int64_t frames);
    std::optional<LoadedBucket> resolveBucket(std::int64_t frames);
    LoadedBucket loadBucket(std::int64_t frames);

    // --- vocoder ---
    KokoroAneVocoderPrecision effectiveVocoderPrecision(std::int64_t frames) const;
    std::shared_ptr<platform::ml::Model> vocoderModel(KokoroAneVocoderPrecision precision, std::int64_t frames,
                                                      Milliseconds& milliseconds);

    // --- source generator ---
    struct SourceGeneratorOutput {
        ArrayPtr audio;  // exactly one of the two is set
        ArrayPtr xPre;
    };
    SourceGeneratorOutput runSourceGenerator(const ArrayPtr& features, const std::vector<float>& har,
                                             const std::vector<float>& voice, const ArrayPtr& style16,
                                             std::int64_t frames, Milliseconds& milliseconds, std::stop_token stop);

    // --- state ---
    bool usesFoldedGenerator() const;
    // Candidates a request may try now: none once the folded generator is off
    // (with a fold directory); otherwise the candidates without failed ones.
    std::vector<std::int64_t> availableFoldBuckets() const;
    // Switches the folded generator off; logs the first time only.
    void disableFoldedGenerator(const std::string& errorText, std::int64_t frames);
    // Test hook: the next folded decode fails and falls back.
    void failNextFoldedPredict();

    std::shared_ptr<platform::ml::Model> baseAlbert() const;
    void setBaseAlbert(std::shared_ptr<platform::ml::Model> model);

    const std::vector<std::int64_t>& albertBuckets() const noexcept { return albertBuckets_; }
    const std::vector<std::int64_t>& bucketCandidates() const noexcept { return bucketCandidates_; }
    const std::filesystem::path& baseDirectory() const noexcept { return baseDirectory_; }
    const std::optional<std::filesystem::path>& foldDirectory() const noexcept { return foldDirectory_; }
    bool hasNativeSource() const noexcept { return source_.has_value(); }
    std::set<std::string> modelKeys() const;

    // --- support routines ---
    static ArrayPtr convertWithShape(const platform::ml::MultiArray& array,
                                     const std::function<ArrayPtr(const std::vector<std::int64_t>&,
                                                                  const platform::ml::MultiArray&)>& converter);
    // A new zero-padded or cropped Float16 copy of a [1, L] or [1, C, L]
    // Float16 array; invalidInput("Invalid resize shape") otherwise.
    static ArrayPtr resizeLastAxis(const platform::ml::MultiArray& array, std::int64_t length);
    // The numbers n of "<prefix><n>.onnx" entries, ascending; listing errors throw.
    static std::vector<std::int64_t> discoverBuckets(const std::filesystem::path& directory,
                                                     const std::string& prefix);
    static std::vector<std::pair<std::int64_t, std::int64_t>> prewarmShapes(
        const std::vector<std::int64_t>& tokenBuckets, const std::vector<std::int64_t>& frameBuckets,
        platform::ml::ComputeUnits postAlbertUnits);
    static std::vector<std::int32_t> uniformDurations(std::int64_t tokens, std::int64_t frames);
    static std::optional<std::int64_t> nextBucket(std::int64_t frames, const std::vector<std::int64_t>& candidates,
                                                  const std::set<std::int64_t>& excluded);
    // "Albert", "PostAlbert", ...: the stage's raw name with a capital.
    static std::string v3ModelName(KokoroAneStage stage);

private:
    platform::ml::DictionaryFeatureProvider runAlbertAndPostAlbert(const std::vector<std::int32_t>& inputIds,
                                                                   const ArrayPtr& styleS, const ArrayPtr& speed,
                                                                   Milliseconds& milliseconds, std::stop_token stop);
    std::vector<float> runBaseChain(const Encoded& encoded, const ArrayPtr& style16, const ArrayPtr& asr16,
                                    const ArrayPtr& f0f, const ArrayPtr& f0h, const ArrayPtr& noiseh,
                                    Milliseconds& milliseconds, KokoroAneVocoderPrecision& precision,
                                    std::stop_token stop);
    std::vector<float> runTail(const ArrayPtr& xPre, Milliseconds& milliseconds, std::stop_token stop);

    const AppLogger logger_;
    std::map<std::string, std::shared_ptr<platform::ml::Model>> models_;
    const KokoroAneVocoderPrecision vocoderPrecision_;
    const platform::ml::ComputeUnits vocoderUnits_;
    const platform::ml::ComputeUnits postAlbertUnits_;
    std::filesystem::path baseDirectory_;
    std::filesystem::path decoderDirectory_;
    std::vector<std::int64_t> albertBuckets_;
    std::vector<std::int64_t> bucketCandidates_;
    std::optional<KokoroAneV3NativeSource> source_;
    std::optional<std::filesystem::path> foldDirectory_;
    std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> planner_;

    mutable std::mutex onDemandMutex_;
    std::shared_ptr<platform::ml::Model> baseAlbert_;
    std::shared_ptr<platform::ml::Model> vocoderFloat32_;

    mutable std::mutex foldedMutex_;
    bool foldedDisabled_ = false;
    bool failNextPredict_ = false;

    std::mutex encodeStage_;  // one encode at a time
    std::mutex decodeStage_;  // one decode at a time
    // Last: its worker finishes queued bucket loads (which use the fields
    // above) before anything else goes.
    KokoroAneLazyTable<std::int64_t, LoadedBucket> buckets_;
};

}  // namespace ombrisonic
