/*
 * Gives the store its v3 route: one pipeline is loaded from pinned assets, warmed up and used for
 * decoding, while the base Albert model arrives separately. loadModelsV3 runs inside loadIfNeeded
 * and publishes the pipeline; until then decodeV3 and ensureBaseAlbert throw a not-loaded error.
 * The base Albert loads on a pool thread, started early by startBaseAlbertLoad or on demand by
 * ensureBaseAlbert, and both share baseAlbertTask_. Longer work uses a pipeline pointer copied
 * under mutex_, so a cleanup cannot free the pipeline in the middle of a call.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelStore.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/ThreadPool.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>

namespace ombrisonic {
namespace fs = std::filesystem;
namespace {

using StoreV3Units = platform::ml::ComputeUnits;

// The base Albert loads here, detached from the store.
platform::ThreadPool& baseAlbertPool() {
    static platform::ThreadPool pool(2);
    return pool;
}

// Waits for background loads and reports them, apart from the loaders.
platform::ThreadPool& baseAlbertReportPool() {
    // A report blocks in get() until its load ends; on the loader pool it would hold one of the
    // two threads for that time.
    static platform::ThreadPool pool(1);
    return pool;
}

KokoroAneError storeV3NotLoaded() { return KokoroAneError::modelNotLoaded("ANE-v3"); }

}  // namespace

// Works on local values and publishes them under mutex_ in one step. The Prosody check comes first
// so that an unusable setting fails before assets are fetched.
void KokoroAneModelStore::loadModelsV3(std::stop_token stop, std::uint64_t generation) {
    if (computeUnits_.prosody == StoreV3Units::cpuAndGPU || computeUnits_.prosody == StoreV3Units::all) {
        throw KokoroAneError::inputProcessingFailed(
            "ANE-v3 cannot run Prosody on the GPU: its RNN aborts the process in MPSGraph");
    }
    const auto release = KokoroAneV3Assets::releaseDirectory(variant_, directory_);
    const auto foldDirectory = KokoroAneV3FoldedGenerator::resolveFoldDirectory(release, variant_, foldedGenerator_);
    // Only cpuAndGPU counts here, not all. It also rules out the folded generator: even with a
    // fold directory present, folded becomes false and the pipeline is given no fold directory.
    const bool tailOnGPU = computeUnits_.tail == StoreV3Units::cpuAndGPU;
    const bool folded = foldDirectory.has_value() && !tailOnGPU;
    const auto assets = KokoroAneV3Assets::ensurePinnedAssets(variant_, directory_, tailOnGPU, folded,
                                                              vocoderPrecision_.mayUseFloat32(computeUnits_.vocoder),
                                                              stop);
    auto vocab = KokoroAneVocab::load(assets / "vocab.json");
    const std::string defaultVoice(variant_.defaultVoice());
    auto pack = KokoroAneVoicePack::load(KokoroAneV3Assets::ensureVoice(defaultVoice, variant_, assets, stop));
    std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> planner;
    {
        std::lock_guard lock(mutex_);
        planner = placementPlanner_;
    }
    auto pipeline = std::make_shared<KokoroAneV3Pipeline>(assets / "base", assets / "fast", assets / "decoder",
                                                          folded ? foldDirectory : std::nullopt, computeUnits_,
                                                          vocoderPrecision_, planner);
    if (folded) {
        const auto buckets =
            pipeline->usesFoldedGenerator() ? pipeline->availableFoldBuckets() : std::vector<std::int64_t>{};
        if (!buckets.empty()) {
            logger_.info(fmt::format("ANE-v3 folded generator on: buckets [{}] from {}, loaded on first use",
                                     fmt::join(buckets, ", "), foldDirectory->string()));
        } else {
            logger_.info("ANE-v3 folded generator off: no fold packages, base chain on the Metal-free route");
        }
    }
    platform::checkCancellation(stop);
    std::lock_guard lock(mutex_);
    // Checked again under mutex_, since a cleanup may have come just after the check above.
    if (stop.stop_requested() || generation != generation_) throw platform::CancellationError();
    v3Pipeline_ = std::move(pipeline);
    vocab_ = std::move(vocab);
    voicePacks_.insert_or_assign(defaultVoice, std::move(pack));
    // voicePack looks up further voices through this folder and throws while it is unset.
    repoDirectory_ = assets;
}

std::shared_ptr<KokoroAneV3Pipeline> KokoroAneModelStore::v3Pipeline() const {
    std::lock_guard lock(mutex_);
    return v3Pipeline_;
}

// The planner is passed to the pipeline at construction, so one set later takes effect with the
// next load.
void KokoroAneModelStore::setV3PlacementPlanner(
    std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> planner) {
    std::lock_guard lock(mutex_);
    placementPlanner_ = std::move(planner);
}

// Returns the pipeline's totals, or an empty map when the store is not v3 or is already warm. The
// flag is set after success and only if the same pipeline is still installed, so a failed warm-up
// can be repeated and a pipeline loaded meanwhile is not taken for a warm one.
std::map<std::string, double> KokoroAneModelStore::prewarmV3() {
    std::shared_ptr<KokoroAneV3Pipeline> pipeline;
    {
        std::lock_guard lock(mutex_);
        if (version_.value() != KokoroAneVersion::Case::v3 || prewarmed_) return {};
        if (!v3Pipeline_) throw storeV3NotLoaded();
        pipeline = v3Pipeline_;
    }
    const auto row = voicePack(std::string(variant_.defaultVoice())).slice(31);
    std::vector<float> style(row.styleTimbre);
    style.insert(style.end(), row.styleS.begin(), row.styleS.end());
    auto totals = pipeline->prewarm(style);
    std::lock_guard lock(mutex_);
    if (v3Pipeline_ == pipeline) prewarmed_ = true;
    return totals;
}

KokoroAneSynthesisResult KokoroAneModelStore::decodeV3(const KokoroAneV3Pipeline::Encoded& encoded,
                                                       std::stop_token stop) {
    const auto pipeline = v3Pipeline();
    if (!pipeline) throw storeV3NotLoaded();
    auto decoded = pipeline->decode(encoded, stop);
    {
        std::lock_guard lock(mutex_);
        // v3 passes do not go through vocoderModel, so the precision used is recorded here.
        lastVocoderPrecision_ = decoded.vocoderPrecision;
    }
    KokoroAneSynthesisResult result;
    result.samples = std::move(decoded.samples);
    result.sampleRate = 24000;
    result.encoderTokens = static_cast<std::int64_t>(encoded.inputIds.size());
    result.acousticFrames = decoded.acousticFrames;
    result.inputIds = encoded.inputIds;
    result.predictedDurations = decoded.durations;
    result.timings = stageTimings(decoded.stageMilliseconds);
    result.usedFastVocoder = decoded.usedFastVocoder;
    return result;
}

// Folds the pipeline's step times into the fixed stage fields. A step without an entry counts as
// 0, and a key not named here is left out. For example, Albert_a 5, Albert_b 7, Decoder_a 20 and
// BucketLoad 4 give albert 12 and decoder 24.
KokoroAneStageTimings KokoroAneModelStore::stageTimings(const std::map<std::string, double>& milliseconds) {
    KokoroAneStageTimings t;
    const auto at = [&](const char* key) {
        const auto it = milliseconds.find(key);
        return it == milliseconds.end() ? 0.0 : it->second;
    };
    for (const auto& [key, value] : milliseconds) {
        if (key == "Albert" || key.starts_with("Albert_")) t.albert += value;
        if (key.starts_with("Decoder_")) t.decoder += value;
    }
    t.postAlbert = at("PostAlbert");
    t.alignment = at("Alignment");
    t.prosody = at("Prosody");
    t.noise = at("Noise");
    // Loading is charged to the stage: 30 ms of Vocoder and 200 ms of VocoderLoad appear as 230.
    t.vocoder = at("Vocoder") + at("VocoderLoad");
    t.tail = at("Tail");
    t.nativeSource = at("NativeSource");
    // Adds to the sum from the loop; a plain assignment would lose the Decoder_ times.
    t.decoder += at("BucketLoad");
    t.generator = at("SourceGenerator") + at("FoldedInputs") + at("FoldedGenerator") + at("FoldedTail");
    return t;
}

// Both callers hold mutex_ and put the result in baseAlbertTask_, which keeps them from starting a
// second load beside it. The job holds the pipeline weakly, so a cleanup can free it while the
// load still runs; the model then goes only to the future.
std::shared_ptr<KokoroAneModelStore::Float32Load> KokoroAneModelStore::makeBaseAlbertTask(
    const std::shared_ptr<KokoroAneV3Pipeline>& pipeline) {
    auto task = std::make_shared<Float32Load>();
    // Copies only, never the store.
    task->result =
        baseAlbertPool()
            .submit([baseDirectory = pipeline->baseDirectory(), units = computeUnits_, logger = logger_,
                     variant = variant_, directory = directory_, stop = task->stop.get_token(),
                     weakPipeline = std::weak_ptr<KokoroAneV3Pipeline>(pipeline)]()
                        -> std::shared_ptr<platform::ml::Model> {
                const auto start = std::chrono::steady_clock::now();
                platform::checkCancellation(stop);
                const auto load = [&] {
                    return loadOrCompileCoreMLModel(baseDirectory, "KokoroAlbert", units.albert, true).model;
                };
                std::shared_ptr<platform::ml::Model> model;
                // An ordinary failure leads to one more attempt after the pinned assets were
                // checked. That check passes false for the folded generator and the float32
                // vocoder, which this model does not need.
                try {
                    model = load();
                } catch (const platform::CancellationError&) {
                    throw;
                } catch (const std::exception& e) {
                    logger.warning(std::string("v3 base Albert failed to load (") + e.what() +
                                   "); re-checking the pinned assets");
                    KokoroAneV3Assets::ensurePinnedAssets(variant, directory, units.tail == StoreV3Units::cpuAndGPU, false,
                                                          false, stop);
                    platform::checkCancellation(stop);
                    model = load();
                }
                platform::checkCancellation(stop);
                logger.info("Loaded the v3 base Albert in " +
                            std::to_string(static_cast<long long>(
                                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                    .count())) +
                            " ms");
                // Installed by the job itself, because a background start has no other step that
                // would do it.
                if (const auto p = weakPipeline.lock()) p->setBaseAlbert(model);
                return model;
            })
            .share();
    return task;
}

// Starts the load and returns without waiting; does nothing if there is no pipeline, the model is
// installed or a task exists. The task stays in its slot, so ensureBaseAlbert can still pick up
// its result or its failure.
void KokoroAneModelStore::startBaseAlbertLoad() {
    std::shared_ptr<Float32Load> task;
    std::weak_ptr<KokoroAneV3Pipeline> pipeline;
    {
        std::lock_guard lock(mutex_);
        if (!v3Pipeline_ || v3Pipeline_->baseAlbert() || baseAlbertTask_) return;
        baseAlbertTask_ = makeBaseAlbertTask(v3Pipeline_);
        task = baseAlbertTask_;
        pipeline = v3Pipeline_;
    }
    // Reports the outcome without blocking the caller; touches no store field.
    baseAlbertReportPool().submit([task, pipeline, logger = logger_] {
        try {
            task->result.get();
        } catch (const platform::CancellationError&) {
            if (pipeline.expired()) logger.info("v3 base Albert background load ended: the store was cleaned up");
        } catch (const std::exception& e) {
            // An expired pipeline means that nobody needs the model any more, so the failure is
            // not worth a warning.
            if (pipeline.expired()) {
                logger.info("v3 base Albert background load ended: the store was cleaned up");
            } else {
                logger.warning(std::string("v3 base Albert background load failed: ") + e.what());
            }
        }
    });
}

// Returns with the base Albert installed or throws. It joins a background load instead of starting
// a second one, and empties the slot after a failure so that the next call submits a new job.
// Cancellation reaches the caller as the not-loaded error.
void KokoroAneModelStore::ensureBaseAlbert() {
    std::shared_ptr<KokoroAneV3Pipeline> pipeline;
    std::shared_ptr<Float32Load> task;
    {
        std::lock_guard lock(mutex_);
        if (!v3Pipeline_) throw storeV3NotLoaded();
        pipeline = v3Pipeline_;
        if (pipeline->baseAlbert()) return;
        if (!baseAlbertTask_) baseAlbertTask_ = makeBaseAlbertTask(pipeline);
        task = baseAlbertTask_;
    }
    std::shared_ptr<platform::ml::Model> model;
    try {
        model = task->result.get();
    } catch (const platform::CancellationError&) {
        std::lock_guard lock(mutex_);
        if (baseAlbertTask_ == task) baseAlbertTask_.reset();
        throw storeV3NotLoaded();
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (baseAlbertTask_ == task) baseAlbertTask_.reset();
        throw;
    }
    // Installed before the slot is emptied; in the other order, a caller arriving in between could
    // see neither model nor task and load again.
    pipeline->setBaseAlbert(model);
    std::lock_guard lock(mutex_);
    if (baseAlbertTask_ == task) baseAlbertTask_.reset();
}

}  // namespace ombrisonic
