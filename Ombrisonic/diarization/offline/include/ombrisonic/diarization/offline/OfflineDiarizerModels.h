#pragma once
// The four models of the whole-recording diarizer and the PLDA psi, fetched
// through the model hub from the diarizer repository's "offline" files.

#include "ombrisonic/download/DownloadConfig.h"

#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

// Shared, read-only; copies share the models.
struct OfflineDiarizerModels {
    std::shared_ptr<const platform::ml::Model> segmentationModel;
    std::shared_ptr<const platform::ml::Model> fbankModel;
    std::shared_ptr<const platform::ml::Model> embeddingModel;
    std::shared_ptr<const platform::ml::Model> pldaRhoModel;
    std::vector<double> pldaPsi;
    double compilationDuration = 0.0;  // seconds, downloads included

    // The models root without a repository folder.
    static std::filesystem::path defaultModelsDirectory();

    // Brings the repository's offline files under `from` (the models root),
    // loads segmentation, embedding and PLDA with the configuration's compute
    // units (all units without one) and the filter bank on the CPU, and reads
    // psi. Throws the hub's errors unchanged, modelNotLoaded naming a model
    // missing from its result, the psi file's errors, and
    // platform::CancellationError once `stop` is requested.
    static OfflineDiarizerModels load(const std::optional<std::filesystem::path>& from = std::nullopt,
                                      const std::optional<platform::ml::ModelConfiguration>& configuration =
                                          std::nullopt,
                                      const ProgressHandler& progressHandler = {}, std::stop_token stop = {});
};

}  // namespace ombrisonic
