#pragma once
// The first half of whole-recording diarization: a segmentation worker
// streams every finished window through an unbounded channel to an embedding
// worker, so embedding overlaps segmentation.

#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerModels.h"
#include "ombrisonic/diarization/offline/OfflineRecords.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace ombrisonic {

class AudioSampleSource;

// (completed chunks, estimated total); called on the segmentation worker.
using OfflinePreparationProgress = std::function<void(std::int64_t, std::int64_t)>;

// The configuration has passed validate(). The source must allow concurrent
// reads; it is kept in the result. Throws the first error of either worker
// after both have ended.
PreparedDiarization prepareDiarization(const OfflineDiarizerModels& models, const OfflineDiarizerConfig& config,
                                       std::shared_ptr<const AudioSampleSource> source, double audioLoadingSeconds,
                                       const OfflinePreparationProgress& progress = {}, std::stop_token stop = {});

}  // namespace ombrisonic
