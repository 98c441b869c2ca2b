#pragma once
// Everything one Kokoro engine needs to synthesize on the seven-stage chain:
// the stage models, the vocabulary, voice packs and the on-demand float32
// vocoder. Downloads what is missing, loads once for concurrent callers and
// drops everything on cleanup. Thread-safe: the lock guards field snapshots
// only, never a download, a load or a prediction.

#include "ombrisonic/g2p/KokoroAneLexicon.h"
#include "ombrisonic/g2p/KokoroAneVocab.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/g2p/mandarin/MandarinCustomLexicon.h"
#include "ombrisonic/tts/kokoro/KokoroAneComputeUnits.h"
#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"
#include "ombrisonic/tts/kokoro/KokoroAneVariant.h"
#include "ombrisonic/tts/kokoro/KokoroAneVocoderPrecision.h"
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace ombrisonic {

class FrenchG2P;
class JapaneseG2P;
class MandarinG2P;
class MandarinG2pwModel;

class KokoroAneModelStore : public KokoroAneStageModels {
public:
    KokoroAneModelStore(std::optional<std::filesystem::path> directory, KokoroAneComputeUnits computeUnits,
                        KokoroAneVariant variant, KokoroAneVersion version = KokoroAneVersion::Case::legacy,
                        KokoroAneVocoderPrecision vocoderPrecision = KokoroAneVocoderPrecision::Case::automatic,
                        bool foldedGenerator = true);
    ~KokoroAneModelStore() override;

    KokoroAneVersion version() const noexcept { return version_; }
    const std::optional<std::filesystem::path>& directory() const noexcept { return directory_; }
    bool isLoaded() const;

    // Loads once; concurrent callers share the load in flight and its outcome.
    // A failed load can be retried. Throws download, model, vocabulary and
    // voice-pack errors, or platform::CancellationError after cleanup.
    void loadIfNeeded();

    // The loaded model of a stage; modelNotLoaded with its file name otherwise.
    std::shared_ptr<platform::ml::Model> model(KokoroAneStage stage) const;
    KokoroAneVocab vocabulary() const;
    // Cached by name; downloaded and read on first use.
    KokoroAneVoicePack voicePack(const std::string& name);
    // The last vocoder precision handed out.
    std::optional<KokoroAneVocoderPrecision> lastVocoderPrecision() const;

    // KokoroAneStageModels
    std::shared_ptr<platform::ml::Model> stageModel(KokoroAneStage stage) override;
    // Float32 for automatic passes of 640+ frames off the GPU, loaded on first need.
    std::shared_ptr<platform::ml::Model> vocoderModel(std::int64_t frames) override;

    // Drops models, vocabulary, voices and front ends, and cancels loads in flight.
    void cleanup();

    // Language front ends, built once per loaded store. Two first calls at once
    // may both build; the later one is kept.
    // Throws inputProcessingFailed on another variant; download and dictionary errors pass through.
    std::shared_ptr<JapaneseG2P> ensureJapaneseG2P();
    // The lexicon front end with the multilingual model as its fallback.
    std::shared_ptr<FrenchG2P> ensureFrenchG2P();
    // The Spanish exceptions, or the empty lexicon when unavailable (tried
    // again 300 s after a failure). Never throws.
    KokoroAneLexicon spanishLexicon();
    // Pinyin tables (required), jieba segmentation and the polyphone model
    // (each optional: a warning, then without it) and the custom lexicon.
    // Throws inputProcessingFailed on another variant, modelNotLoaded before a load.
    std::shared_ptr<const MandarinG2P> mandarinG2PPipeline();
    // The polyphone model of <repo>/g2pw on the CPU, or nothing (with a warning
    // when it is present but unusable). Never throws.
    std::shared_ptr<MandarinG2pwModel> loadMandarinG2pw(const std::filesystem::path& repoDirectory);
    // Kept across cleanup; a built Mandarin front end takes it at once.
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);

    // --- v3 runtime ---
    // The loaded v3 pipeline, or null.
    std::shared_ptr<KokoroAneV3Pipeline> v3Pipeline() const;
    // Stage milliseconds of the one prewarm per loaded pipeline; empty on the
    // legacy runtime or once done. modelNotLoaded("ANE-v3") without a pipeline.
    std::map<std::string, double> prewarmV3();
    // The pipeline's decode as a synthesis result; modelNotLoaded("ANE-v3") without a pipeline.
    KokoroAneSynthesisResult decodeV3(const KokoroAneV3Pipeline::Encoded& encoded, std::stop_token stop = {});
    static KokoroAneStageTimings stageTimings(const std::map<std::string, double>& milliseconds);
    // Starts the unbucketed Albert's load in the background (once).
    void startBaseAlbertLoad();
    // Waits until the pipeline's base Albert is loaded. modelNotLoaded("ANE-v3")
    // without a pipeline or when a cleanup cancels the load.
    void ensureBaseAlbert();
    // Where fold packages' placement comes from (tests); none in production.
    void setV3PlacementPlanner(std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> planner);

    using RetryClock = std::function<std::chrono::steady_clock::time_point()>;
    // The clock of the Spanish retry; steady_clock::now by default.
    void setRetryClock(RetryClock clock);

    // modelNotLoaded(name) when nothing is at folder/name; model errors pass through.
    static std::shared_ptr<platform::ml::Model> loadStageModel(const std::string& name,
                                                               const std::filesystem::path& folder,
                                                               platform::ml::ComputeUnits units);

private:
    using ModelFuture = std::shared_future<std::shared_ptr<platform::ml::Model>>;
    struct Float32Load {
        ModelFuture result;
        std::stop_source stop;
    };

    void loadModels(std::stop_token stop, std::uint64_t generation);
    void loadModelsV3(std::stop_token stop, std::uint64_t generation);
    std::shared_ptr<Float32Load> makeBaseAlbertTask(const std::shared_ptr<KokoroAneV3Pipeline>& pipeline);
    std::shared_ptr<platform::ml::Model> float32Vocoder(std::int64_t frames);
    bool isLoadedLocked() const;

    const AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const KokoroAneComputeUnits computeUnits_;
    const KokoroAneVariant variant_;
    const KokoroAneVersion version_;
    const KokoroAneVocoderPrecision vocoderPrecision_;

    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;  // bumped by cleanup: late results of older loads are dropped
    std::shared_future<void> loadingTask_;
    std::stop_source loadingStop_;
    std::map<KokoroAneStage::Case, std::shared_ptr<platform::ml::Model>> models_;
    std::shared_ptr<platform::ml::Model> vocoderFloat32_;
    std::shared_ptr<Float32Load> vocoderFloat32Task_;
    std::optional<KokoroAneVocoderPrecision> lastVocoderPrecision_;
    std::optional<KokoroAneVocab> vocab_;
    std::map<std::string, KokoroAneVoicePack> voicePacks_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::shared_ptr<JapaneseG2P> japaneseG2P_;
    std::shared_ptr<FrenchG2P> frenchG2P_;
    std::shared_ptr<const MandarinG2P> mandarinG2P_;  // replaced, never changed, when the lexicon changes
    MandarinCustomLexicon mandarinCustomLexicon_ = MandarinCustomLexicon::empty();
    std::optional<KokoroAneLexicon> spanishLexiconCache_;
    std::optional<std::chrono::steady_clock::time_point> spanishLexiconRetryAfter_;
    RetryClock retryClock_ = [] { return std::chrono::steady_clock::now(); };
    const bool foldedGenerator_;
    std::shared_ptr<KokoroAneV3Pipeline> v3Pipeline_;
    bool prewarmed_ = false;
    std::shared_ptr<Float32Load> baseAlbertTask_;
    std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> placementPlanner_;
};

}  // namespace ombrisonic
