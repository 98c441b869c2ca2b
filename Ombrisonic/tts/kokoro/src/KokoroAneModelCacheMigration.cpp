/*
 * Replaces cached model bundles that fail a metadata test with freshly downloaded ones, without
 * losing the old ones on failure. migrateIfNeeded first repairs what an interrupted run left, then
 * renames failing bundles to backups, downloads, tests the replacements and deletes the backups; a
 * failure before that deletion rolls the renamed bundles back. The backup names on disk are the
 * only record of a run in progress, so recovery must come before the search for candidates. A
 * mutex per folder keeps two runs of one coordinator from touching the same bundles.
 */
#include "ombrisonic/tts/kokoro/KokoroAneModelCacheMigration.h"

#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/g2p/KokoroAneError.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ombrisonic {
namespace fs = std::filesystem;

namespace {

std::string joinedNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

bool somethingAt(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as something that is there.
    // A path whose status cannot be read counts as absent.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Throws the file system's error.
void removeEntry(const fs::path& path) {
    // Takes files and whole directory trees alike; a path that does not exist is no error.
    fs::remove_all(path);
}

}  // namespace

KokoroAneModelCacheMigrationCoordinator::KokoroAneModelCacheMigrationCoordinator(MetadataTest hasMetadata,
                                                                                 RepositoryDownload download)
    : logger_("KokoroAneModelCacheMigration"), hasMetadata_(std::move(hasMetadata)), download_(std::move(download)) {}

KokoroAneModelCacheMigrationCoordinator& KokoroAneModelCacheMigrationCoordinator::shared() {
    // One instance for the process, so its users share the same folder locks; a separately built
    // coordinator has its own.
    static KokoroAneModelCacheMigrationCoordinator instance;
    return instance;
}

std::vector<std::string> KokoroAneModelCacheMigrationCoordinator::stageBundleNames() {
    const auto& set = ModelNames::KokoroAne::requiredCoreMLModels();
    std::vector<std::string> names(set.begin(), set.end());
    std::sort(names.begin(), names.end());
    return names;
}

// A metadata test that accepts every bundle. With it nothing becomes a candidate for replacement,
// though leftover backups are still dealt with.
bool KokoroAneModelCacheMigrationCoordinator::alwaysCurrent(const fs::path&) { return true; }

// A missing or unreadable model.mil yields false, so such a bundle is treated like one without the
// marker and gets replaced.
bool KokoroAneModelCacheMigrationCoordinator::modelMilHasMarker(const fs::path& bundle) {
    std::ifstream in(bundle / "model.mil", std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    return text.find(marker) != std::string::npos;
}

void KokoroAneModelCacheMigrationCoordinator::hubDownload(Repo repo, const fs::path& modelsDirectory,
                                                          const ProgressHandler& progress) {
    ModelHub::download(repo, modelsDirectory, std::nullopt, {}, DownloadConfig::defaultConfig(), progress);
}

bool KokoroAneModelCacheMigrationCoordinator::needsMigration(const fs::path& repoFolder,
                                                             const std::string& name) const {
    const auto bundle = repoFolder / name;
    // An absent bundle is no candidate: there is nothing to move aside.
    if (!somethingAt(bundle)) return false;
    return !hasMetadata_(bundle);
}

std::vector<std::string> KokoroAneModelCacheMigrationCoordinator::bundlesNeedingMigration(
    const fs::path& repoFolder, std::vector<std::string> names) const {
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    for (const auto& name : names) {
        if (needsMigration(repoFolder, name)) out.push_back(name);
    }
    return out;
}

std::shared_ptr<std::mutex> KokoroAneModelCacheMigrationCoordinator::folderLock(const fs::path& repoFolder) {
    std::lock_guard lock(locksMutex_);
    // The path is normalized as text only, so "models/./kokoro" and "models/kokoro" share a mutex,
    // but a symbolic link and its target do not. locksMutex_ guards just this lookup and is free
    // again while the folder's own mutex is held.
    auto& entry = folderLocks_[repoFolder.lexically_normal()];
    if (!entry) entry = std::make_shared<std::mutex>();
    return entry;
}

// Settles each leftover backup. If the bundle beside it passes the test, only the cleanup was
// missing and the backup goes. If the bundle is absent or fails the test, the backup takes its
// place again and can become a candidate in the same run.
void KokoroAneModelCacheMigrationCoordinator::recoverInterruptedMigration(const fs::path& repoFolder,
                                                                          std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const auto bundle = repoFolder / name;
        const auto backup = repoFolder / (name + backupSuffix);
        if (!somethingAt(backup)) continue;
        if (somethingAt(bundle) && hasMetadata_(bundle)) {
            try {
                removeEntry(backup);
            } catch (const std::exception& e) {
                // A backup that cannot be deleted does no harm to the good bundle, so the run goes
                // on.
                logger_.warning("Could not remove stale Kokoro ANE migration backup at " + backup.string() + ": " +
                                e.what());
            }
            continue;
        }
        // Renaming a directory onto one that is not empty fails, so a partial download has to go
        // first. An error here or in the rename ends the migration before any further bundle is
        // moved.
        if (somethingAt(bundle)) removeEntry(bundle);
        fs::rename(backup, bundle);
        logger_.info("Recovered interrupted Kokoro ANE cache migration for " + name);
    }
}

// Puts the backups back in reverse order of moving. Each bundle has its own try, so one failure
// neither stops the others nor hides the error that the caller is about to rethrow.
void KokoroAneModelCacheMigrationCoordinator::rollBack(const std::vector<std::string>& moved,
                                                       const fs::path& repoFolder) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        const auto bundle = repoFolder / *it;
        const auto backup = repoFolder / (*it + backupSuffix);
        try {
            // Clears whatever the download has put under the bundle's name, to free it for the
            // backup.
            if (somethingAt(bundle)) removeEntry(bundle);
            if (somethingAt(backup)) fs::rename(backup, bundle);
        } catch (const std::exception& e) {
            logger_.error("Failed to roll back Kokoro ANE cache migration for " + *it + ": " + e.what());
        }
    }
}

void KokoroAneModelCacheMigrationCoordinator::migrateIfNeeded(Repo repo, const fs::path& modelsDirectory,
                                                              const fs::path& repoFolder,
                                                              const ProgressHandler& progress) {
    // A second run on this folder waits: a running migration's backups are not an interrupted run.
    const auto lockForFolder = folderLock(repoFolder);
    // Held until the function returns, the download included.
    std::lock_guard folderGuard(*lockForFolder);

    const auto names = stageBundleNames();
    // Comes before the search below, so that bundles restored here are tested too.
    recoverInterruptedMigration(repoFolder, names);
    const auto candidates = bundlesNeedingMigration(repoFolder, names);
    if (candidates.empty()) return;
    logger_.warning("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: " +
                    joinedNames(candidates));

    std::vector<std::string> moved;
    for (const auto& name : candidates) {
        try {
            // Renamed within the same folder, so no model data is copied, and the download finds
            // the original name free.
            fs::rename(repoFolder / name, repoFolder / (name + backupSuffix));
        } catch (...) {
            rollBack(moved, repoFolder);
            throw;
        }
        // Recorded only after the rename succeeded, so rollBack touches no bundle that is still in
        // its place.
        moved.push_back(name);
    }

    try {
        download_(repo, modelsDirectory, progress);
    } catch (...) {
        rollBack(moved, repoFolder);
        throw;
    }

    std::vector<std::string> lacking;
    for (const auto& name : moved) {
        const auto bundle = repoFolder / name;
        // A finished download is not enough: each replacement must exist and pass the same test
        // that condemned the old bundle.
        if (!somethingAt(bundle) || !hasMetadata_(bundle)) lacking.push_back(name);
    }
    if (!lacking.empty()) {
        // All or nothing: if one of three replacements fails, all three old bundles return, so the
        // folder does not mix old and new ones among them.
        rollBack(moved, repoFolder);
        throw KokoroAneError::downloadFailed("Replacement bundles still lack FlexibleShapeInformation: " +
                                             joinedNames(lacking));
    }

    for (const auto& name : moved) {
        const auto backup = repoFolder / (name + backupSuffix);
        try {
            removeEntry(backup);
        } catch (const std::exception& e) {
            // The replacements have passed by now, so a failed deletion is only logged; recovery
            // in a later run finds the backup and tries again.
            logger_.warning("Could not remove Kokoro ANE migration backup at " + backup.string() + ": " + e.what());
        }
    }
    logger_.info("Kokoro ANE flexible-shape cache migration completed");
}

}  // namespace ombrisonic
