/*
 * Cuts audio into fixed-length chunks, finds who is active in each frame, matches each voice to a
 * speaker and returns timed segments. initialize has to run first, as the diarization and
 * embedding calls throw without models. performCompleteDiarization drives the loop, processChunk
 * runs the models on one chunk, and chunkSegments turns frame activity into turns. One
 * speakerManager serves all chunks and calls, so matching does not start afresh with each chunk.
 */
#include "ombrisonic/diarization/DiarizerManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace ombrisonic {

namespace {
using ManagerClock = std::chrono::steady_clock;

double managerSecondsSince(ManagerClock::time_point start) {
    return std::chrono::duration<double>(ManagerClock::now() - start).count();
}

// Whole seconds of a setting, halves away from zero; refused when not finite.
std::int64_t wholeSeconds(float seconds, const char* name) {
    // Settings are used in whole seconds, so an overlap of 0.4 becomes 0. The finite and size
    // checks come before the cast, which would be undefined for NaN or values beyond the integer
    // range.
    const float rounded = std::round(seconds);
    if (!std::isfinite(rounded) || std::abs(rounded) > 1.0e15F) {
        throw DiarizerError::processingFailed(std::string(name) + " is not a usable number of seconds");
    }
    return static_cast<std::int64_t>(rounded);
}

// Euclidean length of the embedding; an empty one gives 0.
float embeddingNorm(const std::vector<float>& embedding) {
    float sum = 0.0F;
    for (const float x : embedding) sum += x * x;
    return std::sqrt(sum);
}
}  // namespace

// Both speaker thresholds are derived from clusteringThreshold: 0.5 gives 0.6 and 0.4. They are
// read from the parameter, not from config_, so the result does not depend on the order in which
// the members are declared.
DiarizerManager::DiarizerManager(DiarizerConfig config)
    : speakerManager(1.2F * config.clusteringThreshold, 0.8F * config.clusteringThreshold, config.minSpeechDuration,
                     config.minEmbeddingUpdateDuration),
      config_(config) {}

// Null until initialize has run, and again after cleanup.
std::shared_ptr<platform::ml::Model> DiarizerManager::segmentationModel() const {
    return models_ ? models_->segmentationModel : nullptr;
}

void DiarizerManager::initialize(DiarizerModels models) {
    logger_.info("Initializing diarization system");
    // The extractor has to be built before models is moved into models_, because the moved-from
    // object may no longer hold the embedding model.
    embeddingExtractor = std::make_shared<EmbeddingExtractor>(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = std::move(models);
}

void DiarizerManager::cleanup() {
    // Only models_ is dropped here; embeddingExtractor and speakerManager stay as they are. Later
    // diarization or embedding calls throw notInitialized until initialize runs again.
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

bool DiarizerManager::validateEmbedding(std::span<const float> embedding) const {
    return AudioValidation::validateEmbedding(embedding);
}

AudioValidationResult DiarizerManager::validateAudio(std::span<const float> samples) const {
    return AudioValidation::validateAudio(samples);
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers) {
    speakerManager.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

// Treats all samples as one speaker: a single mask of ones, as long as the segmentation model's
// frame count, selects every frame. The frame count is read from the model's declared output
// shape, so segmentation itself is not run.
std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> samples) {
    if (!embeddingExtractor || !models_) throw DiarizerError::notInitialized();
    const auto& outputs = models_->segmentationModel->modelDescription().outputDescriptionsByName;
    const auto segments = outputs.find("segments");
    // The second dimension becomes a vector length below, so a value under 1 is refused before the
    // cast to an unsigned size.
    if (segments == outputs.end() || segments->second.shape.size() < 2 || segments->second.shape[1] < 1) {
        throw DiarizerError::processingFailed("Cannot determine segmentation frame count from model output shape");
    }
    const std::vector<std::vector<float>> masks{
        std::vector<float>(static_cast<std::size_t>(segments->second.shape[1]), 1.0F)};
    auto embeddings = embeddingExtractor->getEmbeddings(samples, masks, singleEmbeddingActivityThreshold);
    if (embeddings.empty()) throw DiarizerError::embeddingExtractionFailed();
    return std::move(embeddings.front());
}

DiarizationResult DiarizerManager::performCompleteDiarization(std::span<const float> samples,
                                                              std::int64_t sampleRate, double atTime,
                                                              const ProgressCallback& progressHandler) {
    if (!models_) throw DiarizerError::notInitialized();
    const auto duration = wholeSeconds(config_.chunkDuration, "chunkDuration");
    const auto overlap = wholeSeconds(config_.chunkOverlap, "chunkOverlap");
    std::int64_t chunkSize = 0;
    std::int64_t overlapSize = 0;
    std::int64_t step = 0;
    // The checks run left to right, each overflow builtin storing the value the next one needs. A
    // duration of 10 s and an overlap of 2 s at 16000 Hz give chunkSize 160000, overlapSize 32000
    // and step 128000. An overlap as long as the chunk gives step 0 and is refused, since the loop
    // would not advance.
    if (duration <= 0 || sampleRate <= 0 || __builtin_mul_overflow(duration, sampleRate, &chunkSize) ||
        __builtin_mul_overflow(overlap, sampleRate, &overlapSize) ||
        __builtin_sub_overflow(chunkSize, overlapSize, &step) || step <= 0 || !std::isfinite(atTime)) {
        throw DiarizerError::processingFailed("Chunk settings give no chunking: duration " +
                                              std::to_string(duration) + " s, overlap " + std::to_string(overlap) +
                                              " s at " + std::to_string(sampleRate) + " Hz");
    }
    // The copy keeps these models in use for the whole run, even if progressHandler calls cleanup.
    const auto models = *models_;
    // Allocated once and refilled by processChunk for each chunk.
    std::vector<float> buffer(static_cast<std::size_t>(std::max<std::int64_t>(chunkSize, 1)), 0.0F);

    std::vector<TimedSpeakerSegment> segments;
    std::vector<ChunkEmbedding> chunkEmbeddings;
    double segmentationSeconds = 0.0;
    double embeddingSeconds = 0.0;
    double clusteringSeconds = 0.0;
    const auto total = static_cast<std::int64_t>(samples.size());
    std::int64_t index = 0;
    // Empty input skips the loop, so the division by total is not reached and the handler still
    // gets 1.0 afterwards.
    for (std::int64_t start = 0; start < total; ++index) {
        const auto length = std::min(chunkSize, total - start);
        // Times in the result are shifted by atTime, which places this audio within a longer
        // recording.
        const double offset = static_cast<double>(start) / static_cast<double>(sampleRate) + atTime;
        auto chunk = processChunk(samples.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length)),
                                  index, models, chunkSize, buffer, offset);
        // chunkSegments sorts within one chunk; across chunks the segments are just appended in
        // chunk order, without merging turns.
        std::move(chunk.segments.begin(), chunk.segments.end(), std::back_inserter(segments));
        std::move(chunk.chunkEmbeddings.begin(), chunk.chunkEmbeddings.end(), std::back_inserter(chunkEmbeddings));
        segmentationSeconds += chunk.segmentationSeconds;
        embeddingSeconds += chunk.embeddingSeconds;
        clusteringSeconds += chunk.clusteringSeconds;
        // Comparing what remains with step avoids adding past the end. With 400000 samples and a
        // step of 128000, chunks start at 0, 128000, 256000 and 384000, and then next becomes
        // total and ends the loop.
        const auto next = total - start > step ? start + step : total;
        if (progressHandler) progressHandler(static_cast<double>(next) / static_cast<double>(total));
        start = next;
    }
    if (progressHandler) progressHandler(1.0);
    const auto postStart = ManagerClock::now();
    const double postProcessingSeconds = managerSecondsSince(postStart);

    DiarizationResult result;
    result.segments = std::move(segments);
    if (config_.exposeChunkEmbeddings) result.chunkEmbeddings = std::move(chunkEmbeddings);
    if (config_.debugMode) {
        std::map<std::string, std::vector<float>> database;
        // Taken from speakerManager and not from this run's segments, so it can include speakers
        // who are not heard in this audio.
        for (const auto& [id, speaker] : speakerManager.getAllSpeakers()) database[id] = speaker.currentEmbedding;
        result.speakerDatabase = std::move(database);
        result.timings = PipelineTimings(models.compilationDuration, 0.0, segmentationSeconds, embeddingSeconds,
                                         clusteringSeconds, postProcessingSeconds);
    }
    return result;
}

DiarizerManager::ChunkResult DiarizerManager::processChunk(std::span<const float> chunk, std::int64_t chunkIndex,
                                                           const DiarizerModels& models, std::int64_t chunkSize,
                                                           std::vector<float>& buffer, double offset) {
    ChunkResult result;
    const auto start = ManagerClock::now();
    if (static_cast<std::int64_t>(buffer.size()) != chunkSize) buffer.assign(static_cast<std::size_t>(chunkSize), 0.0F);
    // The buffer still holds the previous chunk. Clearing it first means a short last chunk is
    // followed by silence instead of old audio: 16000 samples in a buffer of 160000 leave 144000
    // zeros.
    std::fill(buffer.begin(), buffer.end(), 0.0F);
    std::copy_n(chunk.begin(), std::min<std::size_t>(chunk.size(), buffer.size()), buffer.begin());
    const std::span<const float> window(buffer.data(), static_cast<std::size_t>(chunkSize));

    const auto segmentation =
        segmentationProcessor_.getSegments(window, *models.segmentationModel, modelWindowSamples);
    result.segmentationSeconds = managerSecondsSince(start);

    const auto embeddingStart = ManagerClock::now();
    if (!embeddingExtractor) throw DiarizerError::notInitialized();
    const auto& frames = segmentation.segments.front();
    const auto speakers = frames.empty() ? std::size_t{0} : frames.front().size();
    // Turns the frame-by-speaker table into one mask per speaker, indexed by speaker and then
    // frame.
    std::vector<std::vector<float>> masks(speakers, std::vector<float>(frames.size(), 0.0F));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        float active = 0.0F;
        for (const float value : frames[f]) active += value;
        // The limit applies to the summed activity: 0.9 and 0.8 add up to 1.7 and the frame is
        // kept, while 1.0 and 1.0 reach 2.0 and it stays 0 in all masks.
        if (active >= 2.0F) continue;  // overlapped frames would blur both voices
        for (std::size_t j = 0; j < speakers; ++j) masks[j][f] = frames[f][j];
    }
    const auto embeddings = embeddingExtractor->getEmbeddings(window, masks, config_.minActiveFramesCount);
    result.embeddingSeconds = managerSecondsSince(embeddingStart);

    const auto clusteringStart = ManagerClock::now();
    // Sums over all frames, including the overlapped ones left out of the masks, so speech during
    // overlap still counts as activity.
    std::vector<float> activities(speakers, 0.0F);
    for (const auto& frame : frames) {
        for (std::size_t j = 0; j < speakers; ++j) activities[j] += frame[j];
    }
    // An empty id means that no speaker was assigned, and both the segments and the chunk
    // embeddings below skip such an entry.
    std::vector<std::string> ids(speakers);
    for (std::size_t j = 0; j < speakers && j < embeddings.size(); ++j) {
        if (!(activities[j] > config_.minActiveFramesCount)) continue;
        if (!AudioValidation::validateEmbedding(embeddings[j])) continue;
        // Activity is a sum of frame values, so half-certain frames count for half their time. If
        // a frame lasted 0.02 s, an activity of 150 would make 3 s of speech.
        const auto speech = static_cast<float>(static_cast<double>(activities[j]) * frameStepSeconds);
        if (const auto speaker = speakerManager.assignSpeaker(embeddings[j], speech)) ids[j] = speaker->id();
    }
    result.clusteringSeconds = managerSecondsSince(clusteringStart);

    result.segments = chunkSegments(frames, embeddings, ids, activities, offset);

    if (config_.exposeChunkEmbeddings) {
        // Each entry spans the first to the last frame with activity above 0, gaps included. The
        // end is exclusive: activity in frames 3 and 9 runs from 3 to 10 frame steps, plus offset.
        for (std::size_t j = 0; j < speakers && j < embeddings.size(); ++j) {
            if (ids[j].empty()) continue;
            std::optional<std::size_t> first;
            std::size_t last = 0;
            for (std::size_t f = 0; f < frames.size(); ++f) {
                if (frames[f][j] > 0.0F) {
                    if (!first) first = f;
                    last = f;
                }
            }
            if (!first) continue;
            result.chunkEmbeddings.push_back(ChunkEmbedding{
                ids[j], chunkIndex, static_cast<std::int64_t>(j),
                static_cast<double>(*first) * frameStepSeconds + offset,
                static_cast<double>(last + 1) * frameStepSeconds + offset, embeddings[j], {}});
        }
    }
    return result;
}

// Scans each speaker's frames for runs of activity and emits one segment per run. Speakers are
// handled independently, so segments of different speakers may overlap in time.
std::vector<TimedSpeakerSegment> DiarizerManager::chunkSegments(const std::vector<std::vector<float>>& frames,
                                                                const std::vector<std::vector<float>>& embeddings,
                                                                const std::vector<std::string>& ids,
                                                                const std::vector<float>& activities,
                                                                double offset) const {
    std::vector<TimedSpeakerSegment> segments;
    const auto frameCount = frames.size();
    const auto speakers = activities.size();
    for (std::size_t s = 0; s < speakers; ++s) {
        if (!(activities[s] >= config_.minActiveFramesCount)) continue;
        // Ends the turn covering frames [a, e), where e is the first frame after it. Nothing is
        // emitted without an id or embedding, or when the turn is shorter than minSpeechDuration.
        const auto close = [&](std::size_t a, std::size_t e) {
            if (s >= ids.size() || ids[s].empty() || s >= embeddings.size()) return;
            const double startTime = static_cast<double>(a) * frameStepSeconds + offset;
            const double endTime = static_cast<double>(e) * frameStepSeconds + offset;
            if (!(static_cast<float>(endTime - startTime) >= config_.minSpeechDuration)) return;
            const float quality = (activities[s] / static_cast<float>(e - a)) *
                                  std::min(1.0F, embeddingNorm(embeddings[s]) / 10.0F);
            segments.emplace_back(ids[s], embeddings[s], static_cast<float>(startTime), static_cast<float>(endTime),
                                  quality);
        };
        bool inTurn = false;
        std::size_t turnStart = 0;
        for (std::size_t f = 0; f < frameCount; ++f) {
            const float value = frames[f][s];
            bool otherLoud = false;
            for (std::size_t o = 0; o < speakers; ++o) {
                if (o != s && frames[f][o] > 0.3F) otherLoud = true;
            }
            // The bar drops from 0.3 to 0.15 while another speaker is above 0.3. A value of 0.2 is
            // therefore inactive alone, but active next to a speaker at 0.5, which keeps the
            // quieter voice in overlapped speech.
            const bool active = value > 0.3F || (otherLoud && value > 0.15F);
            if (active && !inTurn) {
                inTurn = true;
                turnStart = f;
            } else if (!active && inTurn) {
                inTurn = false;
                close(turnStart, f);
            }
        }
        // A turn still open at the last frame has no inactive frame to end it, so it is closed at
        // the chunk end.
        if (inTurn) close(turnStart, frameCount);
    }
    // Segments were collected speaker by speaker; the stable sort puts them in time order and
    // keeps speaker order for equal starts.
    std::stable_sort(segments.begin(), segments.end(), [](const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
    return segments;
}

}  // namespace ombrisonic
