/*
 * Fetches and loads the Core ML stage models, vocabulary and voice packs of one Kokoro store and
 * hands them out to synthesis calls. loadIfNeeded comes first: one caller loads while the others
 * wait on a shared future, and the result is either the map of seven models or the v3 pipeline.
 * Downloads and model loads run without mutex_ and publish under it afterwards. A cleanup can slip
 * into that gap, so results are checked against generation_ or repoDirectory_ before they are
 * kept. The float32 vocoder joins later, on a pool thread, when a pass needs it.
 */
#include "ombrisonic/tts/kokoro/KokoroAneModelStore.h"

#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneResourceDownloader.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/ThreadPool.h"
#include "platform/ml/ModelConfiguration.h"

#include <fmt/format.h>

#include <chrono>

namespace ombrisonic {
namespace fs = std::filesystem;

namespace {

using StoreClock = std::chrono::steady_clock;

// Loads of the float32 vocoder run here, away from the callers' threads.
platform::ThreadPool& kokoroLoaderPool() {
    static platform::ThreadPool pool(2);
    return pool;
}

double storeMillisecondsSince(StoreClock::time_point start) {
    return std::chrono::duration<double, std::milli>(StoreClock::now() - start).count();
}

const std::string float32VocoderName = ModelNames::KokoroAne::vocoderFloat32;

}  // namespace

KokoroAneModelStore::KokoroAneModelStore(std::optional<fs::path> directory, KokoroAneComputeUnits computeUnits,
                                         KokoroAneVariant variant, KokoroAneVersion version,
                                         KokoroAneVocoderPrecision vocoderPrecision, bool foldedGenerator)
    : logger_("KokoroAneModelStore"),
      directory_(std::move(directory)),
      computeUnits_(computeUnits),
      variant_(variant),
      version_(version),
      vocoderPrecision_(vocoderPrecision),
      foldedGenerator_(foldedGenerator) {}

KokoroAneModelStore::~KokoroAneModelStore() { cleanup(); }

// The caller must hold mutex_. Seven stage models or a v3 pipeline will do, but the vocabulary is
// needed as well: seven models without it still count as not loaded.
bool KokoroAneModelStore::isLoadedLocked() const {
    return (models_.size() == 7 || v3Pipeline_ != nullptr) && vocab_.has_value();
}

bool KokoroAneModelStore::isLoaded() const {
    std::lock_guard lock(mutex_);
    return isLoadedLocked();
}

// The first caller loads on its own thread; callers arriving meanwhile wait for the same outcome
// and get the same exception. A failed load leaves no task behind, so the next call tries again.
void KokoroAneModelStore::loadIfNeeded() {
    std::unique_lock lock(mutex_);
    if (isLoadedLocked()) return;
    if (loadingTask_.valid()) {
        auto shared = loadingTask_;
        lock.unlock();
        shared.get();
        return;
    }
    std::promise<void> promise;
    loadingTask_ = promise.get_future().share();
    // A stop source stays stopped once cleanup has triggered it, so each load needs a new one.
    loadingStop_ = std::stop_source();
    const auto stop = loadingStop_.get_token();
    // Read under the lock that registers the load, so a later cleanup makes the number stale: a
    // load started at 4 is refused once cleanup has raised it to 5.
    const auto generation = generation_;
    lock.unlock();

    std::exception_ptr failure;
    try {
        loadModels(stop, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    // The slot is emptied before the promise is settled, so a waiter that wakes with an error and
    // calls again starts a new load instead of meeting the finished one.
    loadingTask_ = {};
    lock.unlock();
    if (failure) {
        promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    promise.set_value();
}

// Builds the stage models and vocabulary in locals and publishes them in one locked step, so a
// stage that fails halfway leaves models_ unchanged. A v3 store branches off at once and leaves
// models_ empty.
void KokoroAneModelStore::loadModels(std::stop_token stop, std::uint64_t generation) {
    if (version_.value() == KokoroAneVersion::Case::v3) return loadModelsV3(stop, generation);
    logger_.info(vocoderPrecision_.routeDescription(computeUnits_.vocoder));
    std::set<std::string> extra;
    if (vocoderPrecision_.mayUseFloat32(computeUnits_.vocoder)) extra.insert(float32VocoderName);
    const auto folder = KokoroAneResourceDownloader::ensureModels(variant_, directory_, extra);
    logger_.info("Loading 7 KokoroAne CoreML models from " + folder.string() + "...");

    const auto unitsOf = [this](KokoroAneStage::Case stage) {
        using S = KokoroAneStage::Case;
        switch (stage) {
            case S::albert: return computeUnits_.albert;
            case S::postAlbert: return computeUnits_.postAlbert;
            case S::alignment: return computeUnits_.alignment;
            case S::prosody: return computeUnits_.prosody;
            case S::noise: return computeUnits_.noise;
            case S::vocoder: return computeUnits_.vocoder;
            case S::tail: return computeUnits_.tail;
        }
        return computeUnits_.albert;
    };
    const auto start = StoreClock::now();
    std::map<KokoroAneStage::Case, std::shared_ptr<platform::ml::Model>> loaded;
    for (const auto stage : KokoroAneStage::allCases()) {
        const auto stageStart = StoreClock::now();
        const auto name = stage.fileName(vocoderPrecision_);
        loaded[stage.value()] = loadStageModel(name, folder, unitsOf(stage.value()));
        logger_.info("  loaded " + name + " in " + fmt::format("{:.0f}", storeMillisecondsSince(stageStart)) + " ms");
    }
    logger_.info("All 7 KokoroAne models loaded in " +
                 fmt::format("{:.2f}", storeMillisecondsSince(start) / 1000.0) + "s");
    auto vocab = KokoroAneVocab::load(folder / ModelNames::KokoroAne::vocab);
    logger_.info("Loaded vocab (" + std::to_string(vocab.map.size()) + " entries)");

    {
        std::lock_guard lock(mutex_);
        // cleanup changes both values under mutex_, so it cannot come between this check and the
        // assignments. Without the check, a cancelled load would refill a store that was just
        // emptied.
        if (stop.stop_requested() || generation != generation_) throw platform::CancellationError();
        models_ = std::move(loaded);
        vocab_ = std::move(vocab);
        repoDirectory_ = folder;
    }
    // Comes after publishing because voicePack takes mutex_ itself and needs repoDirectory_.
    voicePack(std::string(variant_.defaultVoice()));
}

// Also called from the pool job, which has no store, so it must not rely on instance state. With
// the error_code overload, a path that cannot be examined counts as missing instead of raising a
// filesystem error.
std::shared_ptr<platform::ml::Model> KokoroAneModelStore::loadStageModel(const std::string& name,
                                                                         const fs::path& folder,
                                                                         platform::ml::ComputeUnits units) {
    const auto path = folder / name;
    std::error_code ec;
    if (!fs::exists(path, ec)) throw KokoroAneError::modelNotLoaded(name);
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = units;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return platform::ml::Model::load(path, configuration);
}

// Throws for a stage that is not loaded, whereas stageModel returns null. The shared pointer keeps
// the model alive for a running pass even if cleanup empties the map.
std::shared_ptr<platform::ml::Model> KokoroAneModelStore::model(KokoroAneStage stage) const {
    std::lock_guard lock(mutex_);
    const auto it = models_.find(stage.value());
    if (it == models_.end()) throw KokoroAneError::modelNotLoaded(stage.bundleName());
    return it->second;
}

std::shared_ptr<platform::ml::Model> KokoroAneModelStore::stageModel(KokoroAneStage stage) {
    std::lock_guard lock(mutex_);
    const auto it = models_.find(stage.value());
    return it == models_.end() ? nullptr : it->second;
}

KokoroAneVocab KokoroAneModelStore::vocabulary() const {
    std::lock_guard lock(mutex_);
    if (!vocab_) throw KokoroAneError::modelNotLoaded(ModelNames::KokoroAne::vocab);
    return *vocab_;
}

std::optional<KokoroAneVocoderPrecision> KokoroAneModelStore::lastVocoderPrecision() const {
    std::lock_guard lock(mutex_);
    return lastVocoderPrecision_;
}

// Serves a pack from the cache, or fetches and parses it with the lock released. Two callers
// asking for the same new voice may both load it, and the later one replaces the entry. The caller
// gets its pack even when a cleanup keeps it out of the cache.
KokoroAneVoicePack KokoroAneModelStore::voicePack(const std::string& name) {
    fs::path repoDirectory;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = voicePacks_.find(name); it != voicePacks_.end()) return it->second;
        if (!repoDirectory_) throw KokoroAneError::modelNotLoaded("voice pack (repo not initialized)");
        repoDirectory = *repoDirectory_;
    }
    const auto file = version_.value() == KokoroAneVersion::Case::v3
                          ? KokoroAneV3Assets::ensureVoice(name, variant_, repoDirectory)
                          : KokoroAneResourceDownloader::ensureVoicePack(name, repoDirectory, variant_);
    auto pack = KokoroAneVoicePack::load(file);
    std::lock_guard lock(mutex_);
    // A cleanup meanwhile leaves nothing cached for a store that is no longer loaded.
    if (repoDirectory_ == repoDirectory) voicePacks_.insert_or_assign(name, pack);
    logger_.info("Loaded voice pack '" + name + "'");
    return pack;
}

// Picks the vocoder for one pass by its frame count and records the choice for
// lastVocoderPrecision. With a fixed precision, the vocoder slot already holds the file that
// fileName chose at load time; only automatic mode with a result other than float16 goes on to
// float32Vocoder.
std::shared_ptr<platform::ml::Model> KokoroAneModelStore::vocoderModel(std::int64_t frames) {
    const auto effective = vocoderPrecision_.effective(frames, computeUnits_.vocoder);
    {
        std::lock_guard lock(mutex_);
        lastVocoderPrecision_ = effective;
        if (vocoderPrecision_.value() != KokoroAneVocoderPrecision::Case::automatic ||
            effective.value() == KokoroAneVocoderPrecision::Case::float16) {
            const auto it = models_.find(KokoroAneStage::Case::vocoder);
            if (it == models_.end()) throw KokoroAneError::modelNotLoaded(ModelNames::KokoroAne::vocoder);
            return it->second;
        }
    }
    return float32Vocoder(frames);
}

// Loads the model once and shares it: the first caller submits a pool job, later ones wait on its
// future, and after that the cached model is returned directly. Ten long passes in parallel still
// cause one load.
std::shared_ptr<platform::ml::Model> KokoroAneModelStore::float32Vocoder(std::int64_t frames) {
    std::shared_ptr<Float32Load> task;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (vocoderFloat32_) return vocoderFloat32_;
        if (!repoDirectory_ || !isLoadedLocked()) throw KokoroAneError::modelNotLoaded(float32VocoderName);
        generation = generation_;
        task = vocoderFloat32Task_;
        if (!task) {
            task = std::make_shared<Float32Load>();
            // The loader captures copies only, never the store.
            task->result = kokoroLoaderPool()
                               .submit([folder = *repoDirectory_, units = computeUnits_.vocoder, logger = logger_,
                                        variant = variant_, directory = directory_, frames,
                                        stop = task->stop.get_token()]() -> std::shared_ptr<platform::ml::Model> {
                                   const auto start = StoreClock::now();
                                   platform::checkCancellation(stop);
                                   std::shared_ptr<platform::ml::Model> model;
                                   // An ordinary failure re-runs the download check and loads once
                                   // more; a second failure reaches each waiter through the
                                   // future. Cancellation is passed on, as it says nothing about
                                   // the file.
                                   try {
                                       model = loadStageModel(float32VocoderName, folder, units);
                                   } catch (const platform::CancellationError&) {
                                       throw;
                                   } catch (const std::exception& e) {
                                       logger.warning(float32VocoderName + " failed to load (" + e.what() +
                                                      "); re-checking the download");
                                       // A damaged file still counts as present: drop it so it is fetched again.
                                       std::error_code ec;
                                       fs::remove(folder / float32VocoderName, ec);
                                       const auto fresh = KokoroAneResourceDownloader::ensureModels(
                                           variant, directory, {float32VocoderName});
                                       platform::checkCancellation(stop);
                                       model = loadStageModel(float32VocoderName, fresh, units);
                                   }
                                   platform::checkCancellation(stop);
                                   logger.info("Loaded " + float32VocoderName + " (fp32) in " +
                                               std::to_string(static_cast<long long>(storeMillisecondsSince(start))) +
                                               " ms for a " + std::to_string(frames) +
                                               "-frame pass: from 640 acoustic frames the fp16 Vocoder corrupts the "
                                               "opening on the Core ML CPU path (#1135)");
                                   return model;
                               })
                               .share();
            vocoderFloat32Task_ = task;
        }
    }
    std::shared_ptr<platform::ml::Model> model;
    std::exception_ptr failure;
    try {
        model = task->result.get();
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    // Compared first because a cleanup and reload may have put a newer task here. Clearing the
    // slot after a failure too lets the next call try again.
    if (vocoderFloat32Task_ == task) vocoderFloat32Task_.reset();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const platform::CancellationError&) {
            throw KokoroAneError::modelNotLoaded(float32VocoderName);
        }
    }
    // A load that finished despite a cleanup must not be cached; generation_ has moved on even if
    // the store was loaded again since.
    if (generation != generation_ || !isLoadedLocked()) throw KokoroAneError::modelNotLoaded(float32VocoderName);
    vocoderFloat32_ = model;
    return model;
}

// Empties the store and asks running loads to stop, without waiting for them. Raising generation_
// turns away a load that finishes before it notices the request. Models already handed out live on
// with their holders. The custom Mandarin lexicon, placement planner and retry clock are kept and
// apply again after a reload.
void KokoroAneModelStore::cleanup() {
    std::lock_guard lock(mutex_);
    ++generation_;
    loadingStop_.request_stop();
    if (vocoderFloat32Task_) vocoderFloat32Task_->stop.request_stop();
    vocoderFloat32Task_.reset();
    if (baseAlbertTask_) baseAlbertTask_->stop.request_stop();
    baseAlbertTask_.reset();
    v3Pipeline_.reset();
    prewarmed_ = false;
    vocoderFloat32_.reset();
    lastVocoderPrecision_.reset();
    vocab_.reset();
    repoDirectory_.reset();
    models_.clear();
    voicePacks_.clear();
    japaneseG2P_.reset();
    mandarinG2P_.reset();
    frenchG2P_.reset();
    spanishLexiconCache_.reset();
    spanishLexiconRetryAfter_.reset();
}

}  // namespace ombrisonic
