#pragma once
// The second half of whole-recording diarization: finite embeddings are
// clustered (agglomerative warm start, VBx over PLDA vectors, speaker-count
// bounds), every embedding is assigned a centroid, and the timeline is laid
// back. Synchronous; reads its inputs only.

#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineReconstruction.h"
#include "ombrisonic/diarization/offline/OfflineRecords.h"

#include <vector>

namespace ombrisonic {

struct OfflineClusteringStage {
    OfflineDiarizerConfig config;
    std::vector<double> psi;  // the PLDA parameter
    double modelCompilationSeconds = 0.0;

    // Throws noSpeechDetected without embeddings and the export's error; a
    // span embedder, when given, serves zero-vote re-embedding.
    DiarizationResult run(const PreparedDiarization& prepared,
                          const OfflineReconstruction::ReembedCallback& spanEmbedder = {}) const;

    // Cosine similarity of every embedding with every centroid (0 where the
    // lengths differ or the embedding is empty).
    static std::vector<std::vector<double>> cosineSimilarities(const std::vector<std::vector<double>>& embeddings,
                                                               const std::vector<std::vector<double>>& centroids);
};

}  // namespace ombrisonic
