/*
 * Runs segmentation and embedding extraction side by side over one recording and gathers both
 * results with their timings. The segmentation worker sends finished chunks into a shared channel
 * and the embedding worker pulls them out, so extraction can start before segmentation has covered
 * the whole recording. The sender closes the channel when its chunks are done, and a worker that
 * throws closes it with its exception before rethrowing. The results are read, and the audio
 * source is moved into the return value, only after the group has been waited for.
 */
#include "ombrisonic/diarization/offline/OfflinePreparation.h"

#include "NumberText.h"
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineEmbeddingExtractor.h"
#include "ombrisonic/diarization/offline/OfflineSegmentationProcessor.h"
#include "ombrisonic/diarization/offline/clustering/PLDATransform.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioSampleSource.h"
#include "platform/concurrency/Channel.h"
#include "platform/concurrency/TaskGroup.h"

#include <chrono>
#include <variant>

namespace ombrisonic {

namespace {

using PreparationClock = std::chrono::steady_clock;

struct PreparedSegmentation {
    SegmentationOutput output;
    double seconds = 0.0;
};

struct PreparedEmbeddings {
    std::vector<TimedEmbedding> embeddings;
    double seconds = 0.0;
};

using PreparationWorkerResult = std::variant<PreparedSegmentation, PreparedEmbeddings>;

double preparationSecondsSince(PreparationClock::time_point start) {
    return std::chrono::duration<double>(PreparationClock::now() - start).count();
}

}  // namespace

PreparedDiarization prepareDiarization(const OfflineDiarizerModels& models, const OfflineDiarizerConfig& config,
                                       std::shared_ptr<const AudioSampleSource> source, double audioLoadingSeconds,
                                       const OfflinePreparationProgress& progress, std::stop_token stop) {
    static const AppLogger logger("OfflineDiarizer");
    const auto wallStart = PreparationClock::now();
    const std::int64_t step = config.samplesPerStep();
    // Rounds up so that a partial last step counts: 25 samples at a step of 10 give (25 + 9) / 10
    // = 3. The floor of 1 keeps progress from reporting a total of zero.
    const std::int64_t estimatedTotal = std::max<std::int64_t>(1, (source->sampleCount() + step - 1) / step);
    auto chunks = std::make_shared<platform::Channel<SegmentationChunk>>();

    platform::TaskGroup<PreparationWorkerResult> group(2, stop);
    group.spawn([&, chunks](std::stop_token workerStop) -> PreparationWorkerResult {
        OfflineSegmentationProcessor processor;
        const auto started = PreparationClock::now();
        try {
            auto output = processor.process(
                *source, *models.segmentationModel, config,
                [&](const SegmentationChunk& chunk) {
                    // Runs on the segmentation worker. chunkIndex starts at zero, so the first
                    // chunk reports 1.
                    if (progress) progress(chunk.chunkIndex + 1, estimatedTotal);
                    // process stops calling this handler once it returns true, so a refused send
                    // ends the hand-offs, and progress with them, while segmentation itself
                    // carries on.
                    return !chunks->send(chunk);
                },
                workerStop);
            // Marks the end of the chunks; without it the embedding worker could wait for one that
            // never comes.
            chunks->close();
            return PreparedSegmentation{std::move(output), preparationSecondsSince(started)};
        } catch (...) {
            chunks->close(std::current_exception());
            throw;
        }
    });
    group.spawn([&, chunks](std::stop_token workerStop) -> PreparationWorkerResult {
        try {
            auto plda = std::make_shared<PLDATransform>(models.pldaRhoModel, models.pldaPsi);
            OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel, plda, config);
            // Started after the PLDA transform and the extractor are built, so their setup is left
            // out, while time spent in receive is counted.
            const auto started = PreparationClock::now();
            auto embeddings = extractor.extractEmbeddings(
                *source, [&]() { return chunks->receive(workerStop); }, workerStop);
            return PreparedEmbeddings{std::move(embeddings), preparationSecondsSince(started)};
        } catch (...) {
            // The producer never waits on the channel; closing it only ends
            // its hand-offs early.
            chunks->close(std::current_exception());
            throw;
        }
    });
    auto results = group.wait();

    PreparedSegmentation* segmentation = nullptr;
    PreparedEmbeddings* embeddings = nullptr;
    // The results are told apart by type, so the order in which the workers finish doesn't matter.
    for (auto& result : results) {
        if (auto* s = std::get_if<PreparedSegmentation>(&result)) segmentation = s;
        if (auto* e = std::get_if<PreparedEmbeddings>(&result)) embeddings = e;
    }
    if (!segmentation || !embeddings) {
        throw OfflineDiarizationError::processingFailed("Offline preparation workers ended without complete results");
    }
    logger.debug("Segmentation completed in " + offline_text::shortestDecimal(segmentation->seconds) + "s (async)");
    logger.debug("Embedding extraction produced " + std::to_string(embeddings->embeddings.size()) + " vectors in " +
                 offline_text::shortestDecimal(embeddings->seconds) + "s (async)");

    PreparedDiarization prepared;
    prepared.audioSource = std::move(source);
    // Moved, not copied: for hours of audio each is a large share of the peak.
    prepared.segmentation = std::move(segmentation->output);
    prepared.timedEmbeddings = std::move(embeddings->embeddings);
    prepared.audioLoadingSeconds = audioLoadingSeconds;
    prepared.segmentationSeconds = segmentation->seconds;
    prepared.embeddingExtractionSeconds = embeddings->seconds;
    // The workers overlap, so this can be less than the two stage times added together. Audio
    // loading is not part of it.
    prepared.prepareWallSeconds = preparationSecondsSince(wallStart);
    return prepared;
}

}  // namespace ombrisonic
