#pragma once
// Replaces cached stage bundles that lack the flexible-shape metadata: moves
// them aside, downloads the repository again, verifies the new ones, then
// drops the backups; any failure restores them, and backups left by an
// interrupted run are repaired first. Thread-safe: migrations of one
// repository folder run one after the other; no lock is held by one folder's
// download against another folder.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Repo.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ombrisonic {

class KokoroAneModelCacheMigrationCoordinator {
public:
    // Whether the bundle at this path carries the metadata. ONNX files always
    // do, so the production test answers yes and nothing ever migrates.
    using MetadataTest = std::function<bool(const std::filesystem::path& bundle)>;
    // Downloads the repository into the models directory again.
    using RepositoryDownload =
        std::function<void(Repo repo, const std::filesystem::path& modelsDirectory, const ProgressHandler& progress)>;

    static constexpr const char* backupSuffix = ".pre-flexible-shape-migration";
    static constexpr const char* marker = "[FlexibleShapeInformation =";

    explicit KokoroAneModelCacheMigrationCoordinator(MetadataTest hasMetadata = alwaysCurrent,
                                                     RepositoryDownload download = hubDownload);

    static KokoroAneModelCacheMigrationCoordinator& shared();

    // Repairs an interrupted run, then migrates every legacy bundle of the seven
    // stage models. Throws the file system's or the download's error, or
    // KokoroAneError downloadFailed when a replacement still lacks the metadata.
    void migrateIfNeeded(Repo repo, const std::filesystem::path& modelsDirectory,
                         const std::filesystem::path& repoFolder, const ProgressHandler& progress = {});

    void recoverInterruptedMigration(const std::filesystem::path& repoFolder, std::vector<std::string> names);
    // Restores the backups of `moved`, last first; failures are logged only.
    void rollBack(const std::vector<std::string>& moved, const std::filesystem::path& repoFolder);
    bool needsMigration(const std::filesystem::path& repoFolder, const std::string& name) const;
    // Sorted.
    std::vector<std::string> bundlesNeedingMigration(const std::filesystem::path& repoFolder,
                                                     std::vector<std::string> names) const;

    // The seven stage model names, sorted.
    static std::vector<std::string> stageBundleNames();
    // Production metadata test: always yes.
    static bool alwaysCurrent(const std::filesystem::path& bundle);
    // A bundle folder whose "model.mil" holds the marker (false when unreadable).
    static bool modelMilHasMarker(const std::filesystem::path& bundle);
    static void hubDownload(Repo repo, const std::filesystem::path& modelsDirectory, const ProgressHandler& progress);

private:
    std::shared_ptr<std::mutex> folderLock(const std::filesystem::path& repoFolder);

    AppLogger logger_;
    MetadataTest hasMetadata_;
    RepositoryDownload download_;
    std::mutex locksMutex_;
    std::map<std::filesystem::path, std::shared_ptr<std::mutex>> folderLocks_;
};

}  // namespace ombrisonic
