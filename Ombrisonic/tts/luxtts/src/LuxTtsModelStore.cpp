/*
 * Finds or downloads the LuxTTS assets, loads the models and the tokenizer from them, and hands
 * these out as shared pointers. loadIfNeeded() has to run first: it records the repo directory and
 * fills the text encoder, the decoder and the tokenizer, whose getters throw until then. Vocoders
 * are loaded on first request, by bucket, from that recorded directory. One mutex guards the
 * members that change, and it is released during downloads and model loads, so a slow load does
 * not block the getters.
 */
#include "ombrisonic/tts/luxtts/LuxTtsModelStore.h"

#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "ombrisonic/tts/luxtts/LuxTtsConstants.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <system_error>

namespace ombrisonic {
namespace fs = std::filesystem;
namespace {

const AppLogger& downloaderLogger() {
    static const AppLogger logger("LuxTtsResourceDownloader");
    return logger;
}

const AppLogger& storeLogger() {
    static const AppLogger logger("LuxTtsModelStore");
    return logger;
}

// The error_code overload keeps a file system error from throwing; a path that cannot be examined
// counts as absent.
bool luxTtsExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

// Returns the repo folder below the base directory. A directory given by the caller is taken as
// the base as it stands, while the default one is created under the cache directory when needed.
// One missing name is enough to start the download, and only presence is tested, not content.
fs::path LuxTtsResourceDownloader::ensureModels(const std::optional<fs::path>& directory, const std::string& variant,
                                                const ProgressHandler& progressHandler, std::stop_token stop) {
    fs::path base;
    if (directory) {
        base = *directory;
    } else {
        base = TtsCacheDirectory::ensure() / "Models";
        fs::create_directories(base);
    }
    const fs::path repo = base / Repo::luxtts.folderName();
    bool complete = true;
    for (const std::string& name : ModelNames::requiredModelNames(Repo::luxtts, variant)) {
        if (!luxTtsExists(repo / name)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        downloaderLogger().info("LuxTTS assets found in cache at " + repo.string());
        return repo;
    }
    downloaderLogger().info("Downloading LuxTTS CoreML assets (" + variant + "/) from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::luxtts, base, variant, {}, DownloadConfig::defaultConfig(), progressHandler, stop);
    } catch (const std::exception& error) {
        // Cancellation passes through with its own type, so a caller can tell a stopped download
        // from a failed one. Other standard exceptions are wrapped, keeping their message.
        if (isCancellationError(std::current_exception())) throw;
        throw LuxTtsError::downloadFailed(error.what());
    }
    return repo;
}

LuxTtsModelStore::LuxTtsModelStore(std::optional<fs::path> directory, std::string variant,
                                   std::optional<platform::ml::ComputeUnits> computeUnitsOverride)
    : directory_(std::move(directory)), variant_(std::move(variant)), computeUnitsOverride_(computeUnitsOverride) {}

// Units for the text encoder and the decoder: an override wins, then the variant decides. The
// vocoders do not go through here.
platform::ml::ComputeUnits LuxTtsModelStore::modelComputeUnits() const {
    if (computeUnitsOverride_) return *computeUnitsOverride_;
    return variant_ == ModelNames::LuxTts::aneVariant ? platform::ml::ComputeUnits::cpuAndNeuralEngine
                                                      : platform::ml::ComputeUnits::cpuAndGPU;
}

// A text encoder that is already there ends the call before any file is looked at. The mutex is
// taken for the check and for the single stores, not across the download or the loads between
// them.
void LuxTtsModelStore::loadIfNeeded(const ProgressHandler& progressHandler, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        if (textEncoder_) return;
    }
    const fs::path repo = LuxTtsResourceDownloader::ensureModels(directory_, variant_, progressHandler, stop);
    {
        std::lock_guard lock(mutex_);
        // vocoder() builds its paths from this member and throws while it is empty.
        repoDirectory_ = repo;
    }
    storeLogger().info("Loading LuxTTS CoreML models (" + variant_ + "/) from " + repo.string() + "\u2026");
    // Started after ensureModels(), so the logged time leaves out the download. A steady clock is
    // not disturbed when the system time is changed.
    const auto started = std::chrono::steady_clock::now();
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = modelComputeUnits();
    // Each result is stored as soon as it is there, so a later failure keeps what loaded.
    auto encoder = loadModel(repo, ModelNames::LuxTts::textEncoderFile(variant_), configuration);
    {
        std::lock_guard lock(mutex_);
        textEncoder_ = std::move(encoder);
    }
    auto decoder = loadModel(repo, ModelNames::LuxTts::fmDecoderFile(variant_), configuration);
    {
        std::lock_guard lock(mutex_);
        fmDecoder_ = std::move(decoder);
    }
    auto tokenizer = std::make_shared<const LuxTtsTokenizer>(LuxTtsTokenizer::init(repo / ModelNames::LuxTts::tokensFile));
    {
        std::lock_guard lock(mutex_);
        tokenizer_ = std::move(tokenizer);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    storeLogger().info(fmt::format("LuxTTS models loaded in {:.2f}s", seconds));
}

// The pointer is copied under the lock, so a caller's model stays alive even if unload() runs
// right afterwards. fmDecoder() and tokenizer() follow the same rule.
std::shared_ptr<platform::ml::Model> LuxTtsModelStore::textEncoder() const {
    std::lock_guard lock(mutex_);
    if (!textEncoder_) throw LuxTtsError::notInitialized();
    return textEncoder_;
}

std::shared_ptr<platform::ml::Model> LuxTtsModelStore::fmDecoder() const {
    std::lock_guard lock(mutex_);
    if (!fmDecoder_) throw LuxTtsError::notInitialized();
    return fmDecoder_;
}

std::shared_ptr<const LuxTtsTokenizer> LuxTtsModelStore::tokenizer() const {
    std::lock_guard lock(mutex_);
    if (!tokenizer_) throw LuxTtsError::notInitialized();
    return tokenizer_;
}

// Returns the cached vocoder of a bucket or loads and caches it. The directory is copied out under
// the lock so that the load can run without it. If two callers miss the same bucket at once, both
// load, the later store stays in the cache, and each caller keeps a usable model.
std::shared_ptr<platform::ml::Model> LuxTtsModelStore::vocoder(std::int64_t bucket) {
    fs::path repo;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = vocoders_.find(bucket); it != vocoders_.end()) return it->second;
        if (!repoDirectory_) throw LuxTtsError::notInitialized();
        repo = *repoDirectory_;
    }
    // The first configured bucket selects the 282 file; any other value selects the 555 file, yet
    // is cached under its own number.
    const std::string relative = bucket == LuxTtsConstants::vocoderBuckets[0] ? ModelNames::LuxTts::vocoder282File
                                                                              : ModelNames::LuxTts::vocoder555File;
    platform::ml::ModelConfiguration configuration;
    // The vocoders are shared by every variant and never run on the Neural Engine.
    configuration.computeUnits = computeUnitsOverride_.value_or(platform::ml::ComputeUnits::cpuAndGPU);
    auto model = loadModel(repo, relative, configuration);
    std::lock_guard lock(mutex_);
    vocoders_[bucket] = model;
    return model;
}

// Drops the store's references; a model still held by a caller lives until that caller lets go.
// The repo directory stays recorded, so vocoder() can load again at once, whereas the other
// getters throw until the next loadIfNeeded().
void LuxTtsModelStore::unload() {
    std::lock_guard lock(mutex_);
    textEncoder_.reset();
    fmDecoder_.reset();
    tokenizer_.reset();
    vocoders_.clear();
}

// Uses no member and takes no lock, so it is called with the mutex free. A path that is absent
// gives modelFileNotFound, and a load that throws gives corruptedModel with the underlying
// message; both carry the relative path.
std::shared_ptr<platform::ml::Model> LuxTtsModelStore::loadModel(const fs::path& repoDirectory,
                                                                 const std::string& relativePath,
                                                                 const platform::ml::ModelConfiguration& configuration) {
    const fs::path location = repoDirectory / relativePath;
    if (!luxTtsExists(location)) throw LuxTtsError::modelFileNotFound(relativePath);
    std::shared_ptr<platform::ml::Model> model;
    try {
        model = platform::ml::Model::load(location, configuration);
    } catch (const std::exception& error) {
        throw LuxTtsError::corruptedModel(relativePath, error.what());
    }
    storeLogger().debug(relativePath + " compute units: " +
                        std::string(platform::ml::computeUnitsName(configuration.computeUnits)));
    storeLogger().info("Loaded " + relativePath);
    return model;
}

}  // namespace ombrisonic
