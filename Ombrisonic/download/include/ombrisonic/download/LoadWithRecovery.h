#pragma once
// Getting models out of the cache: make sure the required files are there
// (downloading what is missing unless offline), load, and when a load fails
// for a reason a fresh download can cure, repair the cache once and load
// again. Every call blocks; calls on one repository folder are serialised by
// its RepositoryLock, so a recovery never deletes files another call is using.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/Repo.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

namespace ombrisonic {

// An error type may derive from this to say that the load failed for a reason
// outside the model cache, so deleting the cache would not help.
class ModelCachePreservingError {
public:
    virtual ~ModelCachePreservingError() = default;
    virtual bool preservesModelCache() const = 0;
};

using ModelDictionary = std::map<std::string, std::shared_ptr<platform::ml::Model>>;
// Loads one model file; platform::ml::Model::load by default.
using ModelLoader = std::function<std::shared_ptr<platform::ml::Model>(const std::filesystem::path& path,
                                                                       const platform::ml::ModelConfiguration&)>;

namespace DownloadUtils {

// One attempt of ModelHub::loadModels: brings directory/<folder> to its
// revision, downloads missing files (or throws DownloadError::modelMissing
// when offline), then validates and loads each named model in order.
ModelDictionary prepareAndLoadModels(Repo repo, const std::vector<std::string>& modelNames,
                                     const std::filesystem::path& directory, platform::ml::ComputeUnits computeUnits,
                                     const std::optional<std::string>& variant, const DownloadConfig& config,
                                     const ProgressHandler& progressHandler, const ModelLoader& loader,
                                     std::stop_token stop = {});

// After a second failed load: logs whether the cache holds files smaller than
// their published sizes. Never throws; does nothing offline.
void diagnoseLoadFailure(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredNames,
                         std::stop_token stop = {});

}  // namespace DownloadUtils

namespace ModelHub {

// The type-erased body of loadWithRecovery: `load` stores its own result.
void loadWithRecoveryErased(Repo repo, const std::filesystem::path& directory,
                            const std::set<std::string>& requiredFiles, const std::optional<std::string>& variant,
                            const DownloadConfig& config, const ProgressHandler& progressHandler,
                            const std::function<void()>& load, std::stop_token stop = {});

// Runs `load` over a prepared cache; after a curable first failure deletes the
// whole repository folder, downloads it again and runs `load` once more.
// Errors pass through unchanged: the first one when the cache is kept, else the last.
template <typename Load>
auto loadWithRecovery(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredFiles,
                      const std::optional<std::string>& variant, const DownloadConfig& config,
                      const ProgressHandler& progressHandler, Load&& load, std::stop_token stop = {})
    -> decltype(load()) {
    using Result = decltype(load());
    if constexpr (std::is_void_v<Result>) {
        loadWithRecoveryErased(repo, directory, requiredFiles, variant, config, progressHandler,
                               [&] { load(); }, std::move(stop));
    } else {
        std::optional<Result> result;
        loadWithRecoveryErased(repo, directory, requiredFiles, variant, config, progressHandler,
                               [&] { result.emplace(load()); }, std::move(stop));
        return std::move(*result);
    }
}

// Loads the named models ("Encoder.onnx", ...) of a repository; after a
// curable first failure deletes only those entries and tries once more.
ModelDictionary loadModels(Repo repo, const std::vector<std::string>& modelNames,
                           const std::filesystem::path& directory, platform::ml::ComputeUnits computeUnits,
                           const std::optional<std::string>& variant = std::nullopt,
                           const DownloadConfig& config = DownloadConfig::defaultConfig(),
                           const ProgressHandler& progressHandler = {}, const ModelLoader& loader = {},
                           std::stop_token stop = {});

}  // namespace ModelHub

namespace DownloadUtils {

// The repository's standard required set (for the variant) joined with `names`.
std::set<std::string> withStandardRequiredSet(Repo repo, const std::optional<std::string>& variant,
                                              std::set<std::string> names);

// ModelHub::loadWithRecovery over the caller's names joined with the
// repository's standard required set, under the name other engines use.
template <typename Load>
auto loadModelsWithRecovery(Repo repo, const std::filesystem::path& directory,
                            const std::set<std::string>& requiredFiles, const std::optional<std::string>& variant,
                            const DownloadConfig& config, const ProgressHandler& progressHandler, Load&& load,
                            std::stop_token stop = {}) -> decltype(load()) {
    return ModelHub::loadWithRecovery(repo, directory, withStandardRequiredSet(repo, variant, requiredFiles), variant,
                                      config, progressHandler, std::forward<Load>(load), std::move(stop));
}

}  // namespace DownloadUtils

}  // namespace ombrisonic
