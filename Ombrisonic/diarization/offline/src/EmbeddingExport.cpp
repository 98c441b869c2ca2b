#include "ombrisonic/diarization/offline/EmbeddingExport.h"

#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

namespace ombrisonic {

namespace {

template <typename Values>
nlohmann::json exportNumbers(const Values& values, const char* field, std::size_t record) {
    auto array = nlohmann::json::array();
    for (const auto x : values) {
        if (!std::isfinite(x)) {
            throw OfflineDiarizationError::exportFailed("record " + std::to_string(record) + " holds a non-finite " +
                                                        field + " value");
        }
        array.push_back(x);
    }
    return array;
}

}  // namespace

void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings, const std::vector<std::int64_t>& assignments,
                      const std::filesystem::path& path) {
    auto document = nlohmann::json::array();
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        const auto& e = embeddings[i];
        if (!std::isfinite(e.startTime) || !std::isfinite(e.endTime)) {
            throw OfflineDiarizationError::exportFailed("record " + std::to_string(i) + " has a non-finite time");
        }
        document.push_back({{"chunkIndex", e.chunkIndex},
                            {"speakerIndex", e.speakerIndex},
                            {"startFrame", e.startFrame},
                            {"endFrame", e.endFrame},
                            {"startTime", e.startTime},
                            {"endTime", e.endTime},
                            {"embedding256", exportNumbers(e.embedding256, "embedding256", i)},
                            {"rho128", exportNumbers(e.rho128, "rho128", i)},
                            {"cluster", i < assignments.size() ? assignments[i] : std::int64_t{-1}}});
    }
    const std::string text = document.dump();

    const auto temporary =
        path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(std::random_device{}()));
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) throw OfflineDiarizationError::exportFailed("cannot create " + temporary.string());
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.flush();
        if (!file) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw OfflineDiarizationError::exportFailed("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw OfflineDiarizationError::exportFailed("cannot replace " + path.string() + ": " + error.message());
    }
    static const AppLogger exportLogger("OfflineDiarizer");
    exportLogger.info("Exported " + std::to_string(embeddings.size()) + " embeddings to " + path.string());
}

}  // namespace ombrisonic
