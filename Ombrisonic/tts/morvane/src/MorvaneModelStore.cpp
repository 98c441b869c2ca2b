/*
 * Locates, downloads and loads the text model, the acoustic model, the vocabulary and the G2P, and
 * hands them out as shared pointers. Downloading and loading happen without the lock; mutex_ is
 * taken only to test or change the pointers, so a getter does not wait for a download.
 * loadIfNeeded has to succeed before models() and vocabulary(), which throw until their parts are
 * set, while loadedModels(), loadedVocabulary() and g2p() report a missing part with an empty
 * result. The G2P has its own loader and can be loaded without the rest.
 */
#include "ombrisonic/tts/morvane/MorvaneModelStore.h"

#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/tts/frontend/ComputeUnitsName.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "platform/ml/Model.h"

namespace ombrisonic {
namespace fs = std::filesystem;

namespace {

std::string morvaneUnitsName(platform::ml::ComputeUnits units) {
    return computeUnitsName(static_cast<std::int64_t>(units));
}

}  // namespace

MorvaneModelStore::MorvaneModelStore(MorvaneVersion version, MorvaneVariant variant, std::optional<fs::path> directory,
                                     platform::ml::ComputeUnits computeUnits)
    : version_(version), variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits) {}

// loadIfNeeded asks this before it touches the disk or the network, so a refused setting costs no
// download.
bool MorvaneModelStore::acceptsComputeUnits(platform::ml::ComputeUnits units) {
    return units == platform::ml::ComputeUnits::cpuOnly || units == platform::ml::ComputeUnits::cpuAndNeuralEngine;
}

fs::path MorvaneModelStore::defaultModelsDirectory() {
    // The filesystem calls here take no error_code, so a directory that cannot be created surfaces
    // as a filesystem exception and not as a MorvaneError.
    const auto base = TtsCacheDirectory::ensure() / "Models";
    if (!fs::exists(base)) fs::create_directories(base);
    return base;
}

// Downloads only when at least one required file is absent from the repository's folder. Presence
// is judged by name alone; whether a model file is usable shows later, in loadModel.
fs::path MorvaneModelStore::ensureRepository(Repo repo, const ModelNameSet& requiredFiles) const {
    const fs::path base = directory_ ? *directory_ : defaultModelsDirectory();
    const fs::path folder = base / repo.folderName();
    bool complete = true;
    for (const auto& name : requiredFiles) {
        // With an error_code a failed probe counts as a missing file and leads to a download
        // instead of an exception.
        std::error_code ec;
        if (!fs::exists(folder / name, ec)) complete = false;
    }
    if (complete) return folder;
    logger_.info("Downloading " + repo.folderName() + " from HuggingFace\u2026");
    try {
        ModelHub::download(repo, base, std::nullopt, {}, DownloadConfig::defaultConfig());
    } catch (const std::exception& e) {
        throw MorvaneError::downloadFailed(e.what());
    }
    return folder;
}

std::shared_ptr<platform::ml::Model> MorvaneModelStore::loadModel(const fs::path& folder, const std::string& fileName,
                                                                  platform::ml::ComputeUnits units) const {
    const auto path = folder / fileName;
    std::error_code ec;
    // Checked apart from loading so that an absent file and an unreadable one give different
    // errors.
    if (!fs::exists(path, ec)) throw MorvaneError::modelFileNotFound(fileName);
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = units;
    try {
        return platform::ml::Model::load(path, configuration);
    } catch (const std::exception& e) {
        throw MorvaneError::corruptedModel(fileName, e.what());
    }
}

void MorvaneModelStore::loadIfNeeded() {
    {
        // All three parts must be present to skip the work. After a load that failed halfway, the
        // next call therefore starts again from the folder.
        std::lock_guard lock(mutex_);
        if (textModel_ && acousticModel_ && vocab_) return;
    }
    if (!acceptsComputeUnits(computeUnits_)) throw MorvaneError::unsupportedComputeUnits(morvaneUnitsName(computeUnits_));
    const auto folder = ensureRepository(MorvaneVariants::repo(variant_, version_), ModelNames::Morvane::requiredModels());
    auto text = loadModel(folder, ModelNames::Morvane::textFile, computeUnits_);
    {
        // Each part is published as soon as it is loaded. If the acoustic model then fails,
        // textModel_ stays set, but models() still throws because it needs both.
        std::lock_guard lock(mutex_);
        textModel_ = text;
    }
    auto acoustic = loadModel(folder, ModelNames::Morvane::acousticFile, computeUnits_);
    {
        std::lock_guard lock(mutex_);
        acousticModel_ = acoustic;
    }
    std::shared_ptr<const KokoroAneVocab> vocab;
    try {
        vocab = std::make_shared<const KokoroAneVocab>(KokoroAneVocab::load(folder / ModelNames::Morvane::vocabFile));
    } catch (const std::exception& e) {
        throw MorvaneError::modelFileNotFound(std::string(ModelNames::Morvane::vocabFile) + ": " + e.what());
    }
    {
        std::lock_guard lock(mutex_);
        vocab_ = std::move(vocab);
    }
    logger_.info("Morvane " + MorvaneVersions::rawValue(version_) + " " + MorvaneVariants::rawValue(variant_) +
                 " loaded from " + folder.string() + " (" + morvaneUnitsName(computeUnits_) + ")");
}

void MorvaneModelStore::loadG2PIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (g2p_) return;
    }
    const auto folder = ensureRepository(Repo::morvaneV13G2P, ModelNames::Morvane::g2pRequiredModels());
    // The G2P model runs on the CPU whatever computeUnits_ says, which is why acceptsComputeUnits
    // is not consulted here.
    auto model = loadModel(folder, ModelNames::Morvane::g2pFile, platform::ml::ComputeUnits::cpuOnly);
    const auto dataPath = folder / ModelNames::Morvane::g2pDataFile;
    std::error_code ec;
    if (!fs::exists(dataPath, ec)) throw MorvaneError::modelFileNotFound(ModelNames::Morvane::g2pDataFile);
    auto data = std::make_shared<const MorvaneG2PData>(MorvaneG2PData::load(dataPath));
    auto g2p = std::make_shared<const MorvaneG2P>(std::move(data), std::move(model));
    {
        std::lock_guard lock(mutex_);
        g2p_ = std::move(g2p);
    }
    logger_.info("Morvane G2P loaded from " + folder.string());
}

// Both pointers are copied under one lock, so unload() cannot clear one between the two reads. The
// copies share ownership and keep the models alive after an unload.
MorvaneModelStore::Models MorvaneModelStore::models() const {
    std::lock_guard lock(mutex_);
    if (!textModel_ || !acousticModel_) throw MorvaneError::notInitialized();
    return {textModel_, acousticModel_};
}

std::shared_ptr<const KokoroAneVocab> MorvaneModelStore::vocabulary() const {
    std::lock_guard lock(mutex_);
    if (!vocab_) throw MorvaneError::notInitialized();
    return vocab_;
}

std::optional<MorvaneModelStore::Models> MorvaneModelStore::loadedModels() const {
    std::lock_guard lock(mutex_);
    if (!textModel_ || !acousticModel_) return std::nullopt;
    return Models{textModel_, acousticModel_};
}

std::shared_ptr<const KokoroAneVocab> MorvaneModelStore::loadedVocabulary() const {
    std::lock_guard lock(mutex_);
    return vocab_;
}

std::shared_ptr<const MorvaneG2P> MorvaneModelStore::g2p() const {
    std::lock_guard lock(mutex_);
    return g2p_;
}

// Drops only the store's own references; a synthesis that still holds its copies can finish. A
// later loadIfNeeded loads everything again, without a download if the files are still there.
void MorvaneModelStore::unload() {
    std::lock_guard lock(mutex_);
    textModel_.reset();
    acousticModel_.reset();
    vocab_.reset();
    g2p_.reset();
}

}  // namespace ombrisonic
