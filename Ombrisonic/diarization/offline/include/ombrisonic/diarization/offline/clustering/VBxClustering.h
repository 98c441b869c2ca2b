#pragma once
// Variational-Bayes refinement of the agglomerative clusters over PLDA
// features, and the re-clustering that brings the speaker count within the
// caller's bounds. A plain value built per recording; synchronous; never
// throws for degenerate input.

#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineRecords.h"
#include "ombrisonic/diarization/offline/clustering/SpeakerCountConstraints.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ombrisonic {

struct VBxRun {
    FlatMatrix<double> gamma;  // n × S, rows sum to 1
    std::vector<double> pi;    // S
    std::vector<double> elbos;
};

struct VBxClustering {
    OfflineDiarizerConfig config;
    std::vector<double> psi;  // the PLDA parameter, one value per feature dimension
    AppLogger logger{"OfflineVBx"};

    // features: n rows of D doubles (D of the first row); warm-start labels
    // numbered from 0, normally one per row.
    VBxOutput cluster(const std::vector<std::vector<double>>& features,
                      const std::vector<std::int64_t>& warmStartLabels) const;

    // Re-clusters with K-means into the nearest allowed count when the found
    // count lies outside the bounds; embeddings are the rows that were clustered.
    static VBxOutput enforceSpeakerCount(VBxOutput output, const std::vector<std::vector<double>>& embeddings,
                                         const std::optional<SpeakerCountConstraints>& constraints);

    // The iterations over row-major X (n × D) from an initial gamma (n × S).
    // Throws ASRError::processingFailed when a size leaves the 32-bit range.
    static VBxRun runVBx(const std::vector<double>& X, std::int64_t n, std::int64_t D, const std::vector<double>& Phi,
                         FlatMatrix<double> gamma, std::int64_t S, double tolerance, double Fa, double Fb,
                         double smoothing, std::int64_t maxIterations);
};

}  // namespace ombrisonic
