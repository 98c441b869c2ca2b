/*
 * Makes sure a repository's model files are in the local cache, loads them, and after a first
 * failure may delete cached data and try once more. Both entry points take a repository lock, let
 * prepareCache download what is missing, and ask decideFirstFailure whether the cache must be kept
 * or may be rebuilt. One of them runs a caller's load function and clears the whole folder; the
 * other loads named models itself and clears only their entries. A second failure goes to the
 * caller, after a size comparison with the remote listing has been logged unless the load was
 * cancelled.
 */
#include "ombrisonic/download/LoadWithRecovery.h"

#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/HFTreeLister.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/IncludeRules.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/foundation/SystemInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;

namespace ombrisonic {

namespace {

std::string bracketedList(const std::vector<std::string>& names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"" + names[i] + "\"";
    }
    return out + "]";
}

std::set<std::string> standardRequiredSet(Repo repo, const std::optional<std::string>& variant) {
    // The view refers to the caller's string, which outlives this call.
    return ModelNames::requiredModelNames(repo, variant ? std::optional<std::string_view>(*variant) : std::nullopt);
}

// Settles what is missing and downloads it. Gives whether a download ran.
bool prepareCache(Repo repo, const fs::path& directory, const std::string& revision,
                  const std::set<std::string>& requiredFiles, const std::set<std::string>& additionalNames,
                  const std::optional<std::string>& variant, const DownloadConfig& config,
                  const ProgressHandler& progressHandler, std::stop_token stop) {
    const fs::path folder = directory / repo.folderName();
    // Files from another revision don't count: if the folder doesn't hold the wanted one, every
    // required file is reported missing, even those present on disk. Only for the right revision
    // are the files checked one by one.
    const std::vector<std::string> missing =
        DownloadUtils::folderHoldsRevision(folder, revision)
            ? DownloadUtils::missingRequiredFiles(folder, requiredFiles)
            : std::vector<std::string>(requiredFiles.begin(), requiredFiles.end());  // a set is sorted
    const auto& logger = DownloadUtils::logger();
    if (missing.empty()) {
        logger.info("Found " + repo.folderName() + " locally, no download needed");
        return false;
    }
    // Tested only after the cache was found wanting, so a complete cache works offline. The error
    // lists the missing names instead of starting a download that can't succeed.
    if (DownloadUtils::isOfflineMode()) {
        logger.error("Offline mode: required models missing or incomplete at " + folder.string() + ": " +
                     bracketedList(missing));
        throw DownloadError::modelMissing(repo.folderName(), missing);
    }
    logger.info("Models missing or incomplete in cache at " + folder.string() + ": " + bracketedList(missing));
    DownloadUtils::downloadRepo(repo, directory, variant, additionalNames, config, progressHandler, std::nullopt,
                                std::move(stop));
    return true;
}

// The answer to a first failure: keepCache passes the error on with the files untouched, recover
// allows deletion and one more try.
enum class FirstFailure { keepCache, recover };

// The decision after a first failed load; logs its line.
FirstFailure decideFirstFailure(const std::exception_ptr& error, bool honourPreservingErrors) {
    const auto& logger = DownloadUtils::logger();
    const std::string description = describeError(error);
    // Offline comes first because a deleted cache could not be fetched again, whatever the error
    // was.
    if (DownloadUtils::isOfflineMode()) {
        logger.warning("Offline mode: load failed and re-download blocked. " + description);
        return FirstFailure::keepCache;
    }
    if (isCancellationError(error)) {
        logger.info("Load cancelled; preserving model cache. " + description);
        return FirstFailure::keepCache;
    }
    // A network fault says nothing against the files on disk, and keeping them lets a later call
    // resume.
    if (isTransientNetworkError(error)) {
        logger.warning("Load failed with transient network error; preserving model cache for resume. " + description);
        return FirstFailure::keepCache;
    }
    if (honourPreservingErrors) {
        // The type behind an exception_ptr can be examined only by rethrowing it. Errors of
        // another type end in the empty catch-all and, like a preserving error that answers false,
        // go on to recovery.
        try {
            std::rethrow_exception(error);
        } catch (const ModelCachePreservingError& preserving) {
            if (preserving.preservesModelCache()) {
                logger.warning("Load failed for a reason outside the model cache; preserving it. " + description);
                return FirstFailure::keepCache;
            }
        } catch (...) {
        }
    }
    logger.warning("First load failed: " + description);
    return FirstFailure::recover;
}

ModelLoader defaultLoader() {
    return [](const fs::path& path, const platform::ml::ModelConfiguration& configuration) {
        return platform::ml::Model::load(path, configuration);
    };
}

}  // namespace

namespace DownloadUtils {

std::set<std::string> withStandardRequiredSet(Repo repo, const std::optional<std::string>& variant,
                                              std::set<std::string> names) {
    const auto standard = standardRequiredSet(repo, variant);
    // A set union, so names found in both appear once.
    names.insert(standard.begin(), standard.end());
    return names;
}

ModelDictionary prepareAndLoadModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                                     platform::ml::ComputeUnits computeUnits,
                                     const std::optional<std::string>& variant, const DownloadConfig& config,
                                     const ProgressHandler& progressHandler, const ModelLoader& loader,
                                     std::stop_token stop) {
    SystemInfoReporter::shared().logOnce(logger());
    fs::create_directories(directory);

    const std::set<std::string> standard = standardRequiredSet(repo, variant);
    // With a standard set {A, B} and modelNames {B, C}, required becomes {A, B, C} and extras {C}.
    // All of required must be in the cache, but only modelNames are loaded below.
    std::set<std::string> required = standard;
    std::set<std::string> extras;
    for (const auto& name : modelNames) {
        required.insert(name);
        if (standard.count(name) == 0) extras.insert(name);
    }
    const bool downloaded = prepareCache(repo, directory, wantedRevision(repo), required, extras, variant, config,
                                         progressHandler, stop);
    constexpr double loadedFrom = ModelHub::kRepositoryDownloadShare;
    // With a complete cache no download reports progress, so the bar is moved to the end of the
    // download share at once and the loading phase starts from the same point either way.
    if (!downloaded && progressHandler) progressHandler(DownloadProgress{loadedFrom, DownloadPhase::downloading(0, 0)});

    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    // The conditional yields a temporary, a copy of loader or the default one, and binding it to a
    // const reference keeps it alive to the end of the function.
    const ModelLoader& load = loader ? loader : defaultLoader();
    const fs::path folder = directory / repo.folderName();
    ModelDictionary models;
    const size_t count = modelNames.size();
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = modelNames[i];
        const fs::path location = folder / name;
        // Runs ahead of the loader, so a problem found here is raised before any load of that
        // model is tried.
        validateCompiledModel(location, name);
        if (progressHandler) {
            // The share after the download is divided evenly among the models. With four models, i
            // = 2 reports the midpoint between loadedFrom and 1. The value is sent before each
            // load, so 1.0 is reached only after the loop.
            progressHandler(DownloadProgress{loadedFrom + (1.0 - loadedFrom) * static_cast<double>(i) / static_cast<double>(count),
                                             DownloadPhase::compiling(name)});
        }
        const auto start = std::chrono::steady_clock::now();
        auto model = load(location, configuration);
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A name listed twice is loaded twice, and the later model replaces the earlier one.
        models[name] = std::move(model);
        logger().info(fmt::format("Compiled model {} in {:.2f} ms :: {}", name, milliseconds, SystemInfo::summary()));
    }
    if (progressHandler) progressHandler(DownloadProgress{1.0, DownloadPhase::compiling("")});
    return models;
}

// Tells a truncated download from a model that can't be loaded, by comparing the cached files with
// the published sizes. It only logs: nothing is deleted or repaired, and the load error stays with
// the caller.
void diagnoseLoadFailure(Repo repo, const fs::path& directory, const std::set<std::string>& requiredNames,
                         std::stop_token stop) {
    // The comparison needs the remote listing, which can't be had offline.
    if (isOfflineMode()) return;
    const fs::path folder = directory / repo.folderName();
    const auto subfolder = repo.subPath();
    std::vector<std::string> wanted;
    // Required names are relative to the repository's subfolder, while the listing filter sees
    // paths that include it: "Enc.onnx" under "v2" becomes "v2/Enc.onnx".
    for (const auto& name : requiredNames) wanted.push_back(subfolder ? *subfolder + "/" + name : name);
    std::vector<RemoteFile> listed;
    try {
        listed = HFTreeLister::listFiles(
            repo.remotePath(), wantedRevision(repo), subfolder.value_or(""),
            [&](const std::string& path, bool isFolder) { return isUnderListedPaths(path, isFolder, wanted); },
            ModelHub::session(), std::move(stop));
    } catch (...) {
        // A failed listing is logged and swallowed. If it escaped, the caller would see this error
        // in place of the load failure being diagnosed.
        logger().warning("Load-failure size diagnosis unavailable: " + describeError(std::current_exception()));
        return;
    }
    const auto truncated = undersizedFiles(listed, folder, subfolder);
    if (!truncated.empty()) {
        std::string joined;
        for (size_t i = 0; i < truncated.size(); ++i) joined += (i > 0 ? ", " : "") + truncated[i];
        logger().error("Load still failing and " + std::to_string(truncated.size()) + " " + repo.folderName() +
                       " file(s) are smaller than their published HuggingFace size \u2014 the cache is truncated; "
                       "clear it (ModelHub.clearCache) and re-download: " +
                       joined);
    } else {
        logger().error("Load still failing but all " + std::to_string(listed.size()) + " required " +
                       repo.folderName() +
                       " files match their published HuggingFace sizes \u2014 the download is intact and "
                       "re-downloading cannot fix this. The model likely cannot run on this hardware/OS (see issue "
                       "#828); try a different precision or variant.");
    }
}

}  // namespace DownloadUtils

namespace ModelHub {

// Runs the caller's load against a prepared cache, with at most one rebuild. The load function may
// therefore be called twice and must be able to start afresh after it has thrown.
void loadWithRecoveryErased(Repo repo, const fs::path& directory, const std::set<std::string>& requiredFiles,
                            const std::optional<std::string>& variant, const DownloadConfig& config,
                            const ProgressHandler& progressHandler, const std::function<void()>& load,
                            std::stop_token stop) {
    const fs::path folder = directory / repo.folderName();
    // Held until the function returns, so the check, the deletion, both downloads and both loads
    // happen under one lock.
    RepositoryLock lock(folder, stop);
    SystemInfoReporter::shared().logOnce(DownloadUtils::logger());

    const std::string revision = DownloadUtils::wantedRevision(repo);
    std::set<std::string> additional;
    const auto standard = standardRequiredSet(repo, variant);
    for (const auto& name : requiredFiles) {
        // Names outside the standard set are collected separately because the download has to be
        // told about them explicitly.
        if (standard.count(name) == 0) additional.insert(name);
    }
    // Stands outside the try on purpose of control flow: an error raised while downloading goes
    // straight to the caller and never leads to the cache being deleted.
    prepareCache(repo, directory, revision, requiredFiles, additional, variant, config, progressHandler, stop);
    try {
        load();
        return;
    } catch (...) {
        // Here an error from the load function can itself ask for the cache to be kept, hence
        // true. The bare throw passes on the original exception with its type intact.
        if (decideFirstFailure(std::current_exception(), true) == FirstFailure::keepCache) throw;
    }
    DownloadUtils::logger().info("Deleting cache and re-downloading\u2026");
    // The whole repository folder is given up, since an opaque load function doesn't tell which
    // file was at fault. The next prepareCache call then settles again what has to be downloaded.
    DownloadUtils::deleteCorruptedCache(folder);
    prepareCache(repo, directory, revision, requiredFiles, additional, variant, config, progressHandler, stop);
    try {
        load();
    } catch (...) {
        // A cancelled load says nothing about the files, and a diagnosis would only delay the
        // return with network traffic.
        if (!isCancellationError(std::current_exception())) {
            DownloadUtils::diagnoseLoadFailure(repo, directory, requiredFiles, stop);
        }
        // Still refers to the second load's error: exceptions that the diagnosis catches
        // internally are finished by then.
        throw;
    }
}

// Differs from loadWithRecoveryErased in that the download runs inside the guarded step too. Its
// errors also pass through decideFirstFailure, where a cancellation or a transient network error
// leaves the cache alone.
ModelDictionary loadModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                           platform::ml::ComputeUnits computeUnits, const std::optional<std::string>& variant,
                           const DownloadConfig& config, const ProgressHandler& progressHandler,
                           const ModelLoader& loader, std::stop_token stop) {
    const fs::path folder = directory / repo.folderName();
    // Taken before the first attempt and kept through the second, so the deletion in between is
    // covered as well.
    RepositoryLock lock(folder, stop);
    SystemInfoReporter::shared().logOnce(DownloadUtils::logger());
    try {
        return DownloadUtils::prepareAndLoadModels(repo, modelNames, directory, computeUnits, variant, config,
                                                   progressHandler, loader, stop);
    } catch (...) {
        // With false, an error of type ModelCachePreservingError gets no special treatment here;
        // only the offline, cancellation and network cases keep the cache.
        if (decideFirstFailure(std::current_exception(), false) == FirstFailure::keepCache) throw;
    }
    std::string joined;
    for (size_t i = 0; i < modelNames.size(); ++i) joined += (i > 0 ? ", " : "") + modelNames[i];
    DownloadUtils::logger().info("Deleting " + joined + " and re-downloading\u2026");
    // Only the entries of the requested models are passed for deletion, so the repository's other
    // models need not be fetched again on their account.
    DownloadUtils::deleteCorruptedCacheEntries(modelNames, folder);
    try {
        // The full preparation runs again, not just the load: the deleted entries have to be found
        // missing and downloaded first. No further attempt follows this one.
        return DownloadUtils::prepareAndLoadModels(repo, modelNames, directory, computeUnits, variant, config,
                                                   progressHandler, loader, stop);
    } catch (...) {
        if (!isCancellationError(std::current_exception())) {
            // prepareAndLoadModels keeps its required set to itself, so the same union of standard
            // and requested names is built again for the diagnosis.
            std::set<std::string> required = standardRequiredSet(repo, variant);
            required.insert(modelNames.begin(), modelNames.end());
            DownloadUtils::diagnoseLoadFailure(repo, directory, required, stop);
        }
        throw;
    }
}

}  // namespace ModelHub

}  // namespace ombrisonic
