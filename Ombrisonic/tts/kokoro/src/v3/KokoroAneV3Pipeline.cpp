/*
 * Loads the models of the speech pipeline and decides which frame buckets can take the bucketed
 * decoder path. The constructor loads the base stages and the token-bucketed Albert models, then
 * picks bucket candidates for either a GPU tail or the folded generator. At run time the folded
 * path can be switched off, after which availableFoldBuckets reports none. foldedMutex_ guards the
 * folded flags and onDemandMutex_ guards the base Albert model held apart from the others.
 */
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"

#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"

namespace ombrisonic {
namespace fs = std::filesystem;

KokoroAneV3Pipeline::KokoroAneV3Pipeline(const fs::path& baseDirectory, const fs::path& fastDirectory,
                                         const fs::path& decoderDirectory, const std::optional<fs::path>& foldDirectory,
                                         KokoroAneComputeUnits computeUnits,
                                         KokoroAneVocoderPrecision vocoderPrecision,
                                         std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> planner)
    : logger_("KokoroAneV3Pipeline"),
      vocoderPrecision_(vocoderPrecision),
      vocoderUnits_(computeUnits.vocoder),
      postAlbertUnits_(computeUnits.postAlbert),
      baseDirectory_(baseDirectory),
      decoderDirectory_(decoderDirectory),
      planner_(std::move(planner)) {
    using S = KokoroAneStage::Case;
    using PipelineUnits = platform::ml::ComputeUnits;
    albertBuckets_ = discoverBuckets(fastDirectory, "KokoroAlbert_");
    // At least one Albert bucket is mandatory, and this is checked before any model is loaded, so
    // a wrong directory fails early.
    if (albertBuckets_.empty()) throw KokoroAneV3Error::missingModel("Static buckets");

    const std::pair<S, PipelineUnits> stages[] = {{S::postAlbert, computeUnits.postAlbert},
                                          {S::prosody, computeUnits.prosody},
                                          {S::noise, computeUnits.noise},
                                          {S::vocoder, computeUnits.vocoder},
                                          {S::tail, computeUnits.tail}};
    for (const auto& [stage, units] : stages) {
        // The extension is stripped because loadOrCompileCoreMLModel adds .onnx itself.
        const auto file = fs::path(KokoroAneStage(stage).fileName(vocoderPrecision)).stem().string();
        models_[v3ModelName(stage)] = loadOrCompileCoreMLModel(baseDirectory, file, units, true).model;
    }
    for (const auto n : albertBuckets_) {
        models_["Albert_" + std::to_string(n)] =
            loadOrCompileCoreMLModel(fastDirectory, "KokoroAlbert_" + std::to_string(n), PipelineUnits::cpuAndNeuralEngine,
                                     false)
                .model;
    }

    // A GPU tail cannot do without decoder buckets, so finding none is an error here. In the
    // folded branch an empty match just leaves bucketCandidates_ empty and foldDirectory_ unset.
    if (computeUnits.tail == PipelineUnits::cpuAndGPU) {
        bucketCandidates_ = discoverBuckets(decoderDirectory, "KokoroDecoderPre_");
        if (bucketCandidates_.empty()) throw KokoroAneV3Error::missingModel("Static buckets");
        models_["SourceGenerator"] =
            loadOrCompileCoreMLModel(fastDirectory, "KokoroSourceGenerator", PipelineUnits::cpuAndGPU, false).model;
    } else if (foldDirectory) {
        const auto folds = KokoroAneV3FoldedGenerator::discoverBuckets(*foldDirectory);
        if (!folds.empty()) {
            for (const auto n : discoverBuckets(decoderDirectory, "KokoroDecoderPre_")) {
                // A bucket needs both a fold and a decoder package: folds 100, 120, 200 with
                // decoders 120, 200, 240 leave 120 and 200. The binary search needs folds in
                // ascending order.
                if (std::binary_search(folds.begin(), folds.end(), n)) bucketCandidates_.push_back(n);
            }
            if (!bucketCandidates_.empty()) foldDirectory_ = foldDirectory;
        }
    }
    // The native source feeds the bucketed path, so its file is not read, and may be absent, when
    // there are no candidates.
    if (!bucketCandidates_.empty()) source_ = KokoroAneV3NativeSource::load(fastDirectory / "native-source.json");
}

KokoroAneV3Pipeline::~KokoroAneV3Pipeline() = default;

bool KokoroAneV3Pipeline::usesFoldedGenerator() const {
    if (!foldDirectory_) return false;
    std::lock_guard lock(foldedMutex_);
    return !foldedDisabled_;
}

// The folded flag is relevant only when a fold directory was accepted; on the GPU tail path the
// candidates are returned whatever its state. Buckets already marked as failed are skipped one by
// one, and order is kept.
std::vector<std::int64_t> KokoroAneV3Pipeline::availableFoldBuckets() const {
    if (foldDirectory_ && !usesFoldedGenerator()) return {};
    std::vector<std::int64_t> out;
    for (const auto n : bucketCandidates_) {
        if (!buckets_.hasFailed(n)) out.push_back(n);
    }
    return out;
}

// The first failure sets the flag and later calls return at once, so the warning appears a single
// time even when several requests fail together. Logging happens after the lock is released.
void KokoroAneV3Pipeline::disableFoldedGenerator(const std::string& errorText, std::int64_t frames) {
    {
        std::lock_guard lock(foldedMutex_);
        if (foldedDisabled_) return;
        foldedDisabled_ = true;
    }
    logger_.warning("ANE-v3 folded generator disabled: KokoroGeneratorFold_" + std::to_string(frames) + " failed (" +
                    errorText + "); this and later requests run the base Noise/Vocoder/Tail chain");
}

void KokoroAneV3Pipeline::failNextFoldedPredict() {
    std::lock_guard lock(foldedMutex_);
    failNextPredict_ = true;
}

// Hands out a shared pointer copied under the lock, so a caller's model stays alive if
// setBaseAlbert replaces it meanwhile.
std::shared_ptr<platform::ml::Model> KokoroAneV3Pipeline::baseAlbert() const {
    std::lock_guard lock(onDemandMutex_);
    return baseAlbert_;
}

void KokoroAneV3Pipeline::setBaseAlbert(std::shared_ptr<platform::ml::Model> model) {
    std::lock_guard lock(onDemandMutex_);
    baseAlbert_ = std::move(model);
}

// Lists the models in models_; one stored through setBaseAlbert does not appear.
std::set<std::string> KokoroAneV3Pipeline::modelKeys() const {
    std::set<std::string> keys;
    for (const auto& [key, model] : models_) keys.insert(key);
    return keys;
}

}  // namespace ombrisonic
