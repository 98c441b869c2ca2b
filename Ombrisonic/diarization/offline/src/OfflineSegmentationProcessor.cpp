/*
 * Slides a fixed-length window over the recording, runs the segmentation model on batches of
 * windows and decodes each output frame into a mask of local speakers. Raw scores are normalised
 * to log probabilities, the winning class is looked up in the powerset table, and the chunk's
 * values are appended to the output tables before the chunk is offered to the handler. Window
 * loading reuses the samples shared with the window before, so it depends on windows arriving in
 * rising order. The statistics gathered on the way feed only log and profiling lines.
 */
#include "ombrisonic/diarization/offline/OfflineSegmentationProcessor.h"

#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/foundation/AudioSampleSource.h"
#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ombrisonic {

namespace {

using SegmentationClock = std::chrono::steady_clock;

std::string segmentationFixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// Paired by index with the histogram in SegmentationStats, so both arrays need the same length.
constexpr std::array<float, 9> segmentationBins = {0.5F, 0.7F, 0.8F, 0.9F, 0.95F, 0.98F, 0.99F, 0.995F, 0.999F};

// The statistics one run gathers for its diagnostics.
struct SegmentationStats {
    // Indexed by powerset class, where 0 is the class without a speaker.
    std::array<float, 8> classProbabilitySums{};
    std::array<std::int64_t, 8> classWins{};
    std::int64_t winningFrames = 0;
    // This sum, the empty-class sum and the two extremes cover only frames whose winning class
    // holds a speaker.
    double winningSum = 0.0;
    double emptySum = 0.0;
    // Starts at the top of the probability range, and the maximum at the bottom, so that the first
    // frame sets both.
    float winningMin = 1.0F;
    float winningMax = 0.0F;
    std::array<std::int64_t, 9> histogram{};
    std::int64_t speechFrames = 0;
};

}  // namespace

// Computes the log of the summed exponentials with the largest value taken out first, because exp
// overflows a float for large scores. For {1000, 1000} the shifted terms are 1 and 1, giving 1000
// + ln 2, about 1000.69. An empty span returns minus infinity, the log of an empty sum.
float logSumExp(std::span<const float> values) {
    if (values.empty()) return -std::numeric_limits<float>::infinity();
    const float m = *std::max_element(values.begin(), values.end());
    float sum = 0.0F;
    for (const float x : values) sum += std::exp(x - m);
    return m + std::log(sum);
}

// Maps a class index to its local speakers: class 0 is nobody, class 4 is speakers 0 and 1, class
// 7 is all three. The order has to agree with the model's class order, since the winning column is
// used directly as the index.
const std::array<std::vector<std::size_t>, 8>& OfflineSegmentationProcessor::powerset() {
    static const std::array<std::vector<std::size_t>, 8> table = {{{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}}};
    return table;
}

void OfflineSegmentationProcessor::writeProfilingLine(const std::string& message) {
    const std::string line = "[Profiling] " + message + "\n";
    // Nothing in the segmentation result depends on this line, so a short write ends in a warning
    // and not an exception.
    if (std::fwrite(line.data(), 1, line.size(), stderr) != line.size()) {
        static const AppLogger profilingLogger("OfflineSegmentation");
        profilingLogger.warning("Failed to write profiling log: short write to standard error");
    }
}

// Runs one window of silence through the model and drops the result. The window length is part of
// the buffer name, so different lengths do not ask for a buffer under the same name.
void OfflineSegmentationProcessor::warmup(std::int64_t windowSamples, const platform::ml::Model& model) {
    auto input = memoryOptimizer_.getPooledBuffer("offline_segmentation_warmup_" + std::to_string(windowSamples),
                                                  {1, 1, windowSamples}, platform::ml::DataType::float32);
    std::fill_n(input->data<float>(), windowSamples, 0.0F);
    model.prediction(ZeroCopyDiarizerFeatureProvider({{"audio", input}}));
}

// Windows start every S samples for as long as the start lies inside the audio, so 25 samples at a
// step of 10 give starts 0, 10 and 20. A window that runs past the end is padded with zeros. An
// empty source, a batch size that admits no window, or model output that can't be read as a dense
// float table throws.
SegmentationOutput OfflineSegmentationProcessor::process(const AudioSampleSource& source,
                                                         const platform::ml::Model& model,
                                                         const OfflineDiarizerConfig& config,
                                                         const ChunkHandler& onChunk, std::stop_token stop) {
    const std::int64_t total = source.sampleCount();
    if (total <= 0) throw OfflineDiarizationError::noSpeechDetected();
    const std::int64_t W = config.samplesPerWindow();
    const std::int64_t S = config.samplesPerStep();
    const double sampleRate = static_cast<double>(config.segmentation.sampleRate);
    const float onset = config.segmentation.speechOnsetThreshold;
    logger_.debug("Offline segmentation: chunkSize=" + std::to_string(W) + ", stepSize=" + std::to_string(S) +
                  ", totalSamples=" + std::to_string(total));

    try {
        warmup(W, model);
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation warmup skipped due to error: ") + error.what());
    }

    SegmentationStats stats;
    SegmentationClock::duration prepareTotal{};
    SegmentationClock::duration predictionTotal{};
    std::int64_t windowsSent = 0;
    std::vector<float> buffer(static_cast<std::size_t>(W), 0.0F);
    // False when no handler was passed, so an empty function is not called.
    bool handlerActive = static_cast<bool>(onChunk);
    std::int64_t nextStart = 0;
    // A value of -1 marks that the buffer holds no window yet.
    std::int64_t previousStart = -1;
    std::int64_t frames = 0;
    std::int64_t classes = 0;
    SegmentationOutput output;
    output.numSpeakers = static_cast<std::int64_t>(localSpeakers);

    // Takes up to batchSize starts and moves nextStart along, so repeated calls walk the recording
    // once and an empty batch means the end. S has to be positive for that walk to finish.
    const auto collectBatch = [&] {
        std::vector<std::int64_t> starts;
        while (nextStart < total && static_cast<std::int64_t>(starts.size()) < config.segmentation.batchSize) {
            starts.push_back(nextStart);
            nextStart += S;
        }
        return starts;
    };
    // With W = 10 and S = 4, the last 6 samples move to the front and only 4 new ones are read,
    // from start + 6. That holds only while the buffer contains the window exactly one step back.
    // In other cases, such as the first window or windows that don't overlap, the whole window is
    // read.
    const auto loadWindow = [&](std::int64_t start) {
        if (previousStart >= 0 && S < W && start == previousStart + S) {
            // The two ranges may overlap; a forward copy allows this because the destination
            // begins before the source.
            std::copy(buffer.begin() + S, buffer.end(), buffer.begin());
            const std::int64_t position = start + (W - S);
            const std::int64_t count = std::max<std::int64_t>(0, std::min(total - position, S));
            if (count > 0) source.copySamples(buffer.data() + (W - S), position, count);
            // Clears what the shift left behind where the audio has ended; otherwise old samples
            // would be heard again in the tail.
            std::fill(buffer.begin() + (W - S) + count, buffer.end(), 0.0F);
        } else {
            const std::int64_t count = std::max<std::int64_t>(0, std::min(total - start, W));
            if (count > 0) source.copySamples(buffer.data(), start, count);
            std::fill(buffer.begin() + count, buffer.end(), 0.0F);
        }
        previousStart = start;
    };

    platform::checkCancellation(stop);
    auto batch = collectBatch();
    if (batch.empty()) throw OfflineDiarizationError::processingFailed("Segmentation produced no analysis windows");

    std::int64_t windowIndex = 0;
    while (!batch.empty()) {
        const auto B = static_cast<std::int64_t>(batch.size());
        auto input = memoryOptimizer_.getPooledBuffer(
            "offline_segmentation_audio_" + std::to_string(B) + "_" + std::to_string(W), {B, 1, W},
            platform::ml::DataType::float32);
        // Started after the input buffer is obtained, so only loading and copying the windows is
        // timed.
        const auto prepareStart = SegmentationClock::now();
        for (std::int64_t b = 0; b < B; ++b) {
            loadWindow(batch[static_cast<std::size_t>(b)]);
            std::copy(buffer.begin(), buffer.end(), input->data<float>() + b * W);
        }
        prepareTotal += SegmentationClock::now() - prepareStart;

        // The stop request is looked at between steps. It is not passed to the model, so a
        // prediction already under way is not cut short by it.
        platform::checkCancellation(stop);
        const auto predictStart = SegmentationClock::now();
        const auto result = model.prediction(ZeroCopyDiarizerFeatureProvider({{"audio", input}}));
        predictionTotal += SegmentationClock::now() - predictStart;
        windowsSent += B;

        // Prefers the output named segments and otherwise takes the first multiarray in the order
        // of featureNames.
        auto scores = result.multiArrayValue("segments");
        if (!scores) {
            for (const auto& name : result.featureNames()) {
                if ((scores = result.multiArrayValue(name))) break;
            }
        }
        if (!scores) {
            std::string names;
            for (const auto& name : result.featureNames()) names += (names.empty() ? "\"" : ", \"") + name + "\"";
            throw OfflineDiarizationError::processingFailed(
                "Segmentation model missing expected multiarray output. Available: [" + names + "]");
        }
        const auto& shape = scores->shape();
        if (shape.size() != 2 && shape.size() != 3) {
            throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " +
                                                            platform::ml::shapeText(shape));
        }
        // A two-dimensional result is read as a single window. The last two dimensions are frames
        // and classes in both forms.
        const std::int64_t outputWindows = shape.size() == 3 ? shape[0] : 1;
        frames = shape[shape.size() - 2];
        classes = shape[shape.size() - 1];
        // A table needs frames and classes, read as dense float32.
        if (frames <= 0 || classes <= 0 || scores->dataType() != platform::ml::DataType::float32 ||
            !scores->isContiguous()) {
            throw OfflineDiarizationError::processingFailed(
                "Segmentation output " + platform::ml::shapeText(shape) + " holds no dense float32 frames and classes");
        }
        if (classes > 8) {
            logger_.error("Segmentation model returned " + std::to_string(classes) +
                          " classes but only 8 powerset entries available");
        }
        if (windowIndex == 0) {
            // The whole recording's tables, sized once: grown by doubling they
            // would briefly need twice their size for hours of audio.
            const auto windows = static_cast<std::size_t>((total + S - 1) / S);
            // The window count is rounded up to match the starts that collectBatch hands out, as
            // in (25 + 9) / 10 = 3.
            output.chunkOffsets.reserve(windows);
            output.logProbs.reserve(windows * static_cast<std::size_t>(frames * classes));
            output.speakerWeights.reserve(windows * static_cast<std::size_t>(frames) * localSpeakers);
        }
        const float* data = scores->data<float>();
        // The window's length is shared evenly among the frames the model returns: 10 s over 500
        // frames is 0.02 s each.
        const double frameDuration = config.segmentation.windowDurationSeconds / static_cast<double>(frames);
        const auto C = static_cast<std::size_t>(classes);
        std::vector<float> probabilities(C);

        // Bounded by both counts, so the loop reads neither past the output nor past the starts in
        // batch.
        for (std::int64_t b = 0; b < std::min(B, outputWindows); ++b) {
            // Turns the start sample into seconds: sample 32000 at 16000 Hz is 2 s.
            const double offset = static_cast<double>(batch[static_cast<std::size_t>(b)]) / sampleRate;
            output.chunkOffsets.push_back(offset);
            SegmentationChunk chunk;
            chunk.chunkIndex = windowIndex;
            chunk.chunkOffsetSeconds = offset;
            chunk.frameDuration = frameDuration;
            chunk.logProbs = FlatMatrix<float>(static_cast<std::size_t>(frames), C);
            chunk.speakerWeights = FlatMatrix<float>(static_cast<std::size_t>(frames), localSpeakers);
            for (std::int64_t f = 0; f < frames; ++f) {
                // Rows lie window by window, then frame by frame: with 4 frames and 8 classes,
                // frame 2 of window 1 starts at (4 + 2) * 8 = 48. This relies on the contiguity
                // check above.
                const std::span<const float> row(data + (b * frames + f) * classes, C);
                std::size_t winner = 0;
                // NaN compares false and so never wins, and equal scores go to the lower class.
                float best = std::numeric_limits<float>::lowest();
                for (std::size_t c = 0; c < C; ++c) {
                    if (row[c] > best) {
                        best = row[c];
                        winner = c;
                    }
                }
                const float L = logSumExp(row);
                auto logRow = chunk.logProbs.row(static_cast<std::size_t>(f));
                for (std::size_t c = 0; c < C; ++c) {
                    // Taking L off makes the row's probabilities sum to 1: scores of 0 and ln 3
                    // have L = ln 4, which gives 0.25 and 0.75.
                    logRow[c] = row[c] - L;
                    probabilities[c] = std::exp(logRow[c]);
                    if (c < 8) stats.classProbabilitySums[c] += probabilities[c];
                }
                if (winner < 8) ++stats.classWins[winner];
                // The powerset table ends at index 7, so a higher winner is read as that last
                // entry.
                const std::size_t decoded = std::min<std::size_t>(winner, 7);
                auto mask = chunk.speakerWeights.row(static_cast<std::size_t>(f));
                // Each speaker of the winning class gets the full weight of 1, however narrow the
                // win.
                for (const auto speaker : powerset()[decoded]) mask[speaker] = 1.0F;
                const float empty = probabilities[0];
                const float winning = decoded < C ? probabilities[decoded] : 0.0F;
                if (!powerset()[decoded].empty()) {
                    ++stats.winningFrames;
                    stats.winningSum += winning;
                    stats.emptySum += empty;
                    stats.winningMin = std::min(stats.winningMin, winning);
                    stats.winningMax = std::max(stats.winningMax, winning);
                    // The bins are cumulative: a probability of 0.92 is counted under 0.5, 0.7,
                    // 0.8 and 0.9.
                    for (std::size_t k = 0; k < segmentationBins.size(); ++k) {
                        if (winning >= segmentationBins[k]) ++stats.histogram[k];
                    }
                }
                // NaN is taken as full speech. Without the test, clamp would pass it through and
                // the comparison with onset would be false.
                const float speech = std::isnan(empty) ? 1.0F : std::clamp(1.0F - empty, 0.0F, 1.0F);
                if (speech >= onset) ++stats.speechFrames;
            }
            // Both tables grow in window order, so chunk j begins at j times the size of one
            // chunk, which is how buildSegments finds its weights.
            output.logProbs.insert(output.logProbs.end(), chunk.logProbs.data.begin(), chunk.logProbs.data.end());
            output.speakerWeights.insert(output.speakerWeights.end(), chunk.speakerWeights.data.begin(),
                                         chunk.speakerWeights.data.end());
            // A true return means the handler wants no more chunks. The output tables still fill
            // to the end.
            if (handlerActive && onChunk(chunk)) handlerActive = false;
            if (windowIndex == 0) {
                std::array<std::int64_t, localSpeakers> counts{};
                for (std::size_t f = 0; f < chunk.speakerWeights.rows; ++f) {
                    for (std::size_t k = 0; k < localSpeakers; ++k) {
                        if (chunk.speakerWeights.at(f, k) >= onset) ++counts[k];
                    }
                }
                logger_.debug("Chunk 0 speaker frame counts: [" + std::to_string(counts[0]) + ", " +
                              std::to_string(counts[1]) + ", " + std::to_string(counts[2]) + "]");
            }
            ++windowIndex;
        }
        platform::checkCancellation(stop);
        batch = collectBatch();
    }

    // Counts the windows read from the model's output, while windowsSent counts those passed in.
    output.numChunks = windowIndex;
    output.numFrames = frames;
    output.numClasses = classes;
    // frames is above zero here, because at least one batch has run and a batch without frames
    // throws.
    output.frameDuration = config.segmentation.windowDurationSeconds / static_cast<double>(frames);

    // Totals the frames won by a class in the table. Taking off the wins of class 0 leaves those
    // with a speaker.
    std::int64_t T = 0;
    for (const auto wins : stats.classWins) T += wins;
    if (T > 0) {
        logger_.debug("Segmentation histogram: speechFrames=" + std::to_string(T - stats.classWins[0]) +
                      " totalFrames=" + std::to_string(T) + " speechRatio=" +
                      segmentationFixed(static_cast<double>(T - stats.classWins[0]) / static_cast<double>(T), 3) +
                      " avgNonSpeechProb=" +
                      segmentationFixed(static_cast<double>(stats.classProbabilitySums[0]) / static_cast<double>(T), 3));
    }
    // This ratio tests 1 minus the empty probability against onset, so it can differ from the
    // winner-based one above: an empty class at 0.4 that beats two others at 0.3 still leaves 0.6
    // for speech.
    const std::int64_t N = frames * windowIndex;
    if (N >= 1) {
        logger_.debug("Segmentation mask speech frames = " + std::to_string(stats.speechFrames) + " / " +
                      std::to_string(N) + " (ratio=" +
                      segmentationFixed(static_cast<double>(stats.speechFrames) / static_cast<double>(N), 3) +
                      ", speechSeconds\u2248" +
                      segmentationFixed(static_cast<double>(stats.speechFrames) * output.frameDuration, 1) + "s)");
    }
    if (stats.winningFrames > 0) {
        const auto n = static_cast<double>(stats.winningFrames);
        logger_.debug("Winning speaker probability stats: count=" + std::to_string(stats.winningFrames) +
                      ", avg=" + segmentationFixed(stats.winningSum / n, 3) +
                      ", min=" + segmentationFixed(stats.winningMin, 3) +
                      ", max=" + segmentationFixed(stats.winningMax, 3));
        std::string bins;
        for (std::size_t k = 0; k < segmentationBins.size(); ++k) {
            if (!bins.empty()) bins += ", ";
            bins += "\u2265" + segmentationFixed(segmentationBins[k], 3) + ":" + std::to_string(stats.histogram[k]);
        }
        logger_.debug("Winning probability distribution " + bins);
        logger_.debug("Empty-class probability on speech frames: avg=" + segmentationFixed(stats.emptySum / n, 3));
    }
    // Both averages divide by the number of windows sent, which the condition keeps above zero.
    if (windowsSent > 0) {
        const double P = std::chrono::duration<double, std::milli>(prepareTotal).count();
        const double Q = std::chrono::duration<double, std::milli>(predictionTotal).count();
        const auto M = static_cast<double>(windowsSent);
        const std::string message = "Segmentation timings: windows=" + std::to_string(windowsSent) +
                                    " prepareTotal=" + segmentationFixed(P, 2) + "ms (perWindow=" +
                                    segmentationFixed(P / M, 4) + "ms) predictionTotal=" + segmentationFixed(Q, 2) +
                                    "ms (perWindow=" + segmentationFixed(Q / M, 4) + "ms)";
        logger_.debug(message);
        writeProfilingLine(message);
    }
    return output;
}

}  // namespace ombrisonic
