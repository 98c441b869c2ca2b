#pragma once
// Writes the per-chunk embeddings of a run with their assigned speakers as a
// compact JSON array, one object per record.

#include "ombrisonic/diarization/offline/OfflineRecords.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ombrisonic {

// cluster is assignments[i], or −1 past their end. The file is written whole
// or not at all: a temporary file beside it is renamed over it. Throws
// OfflineDiarizationError::exportFailed for a non-finite value (before
// anything is written) or a file error.
void exportEmbeddings(const std::vector<TimedEmbedding>& embeddings, const std::vector<std::int64_t>& assignments,
                      const std::filesystem::path& path);

}  // namespace ombrisonic
