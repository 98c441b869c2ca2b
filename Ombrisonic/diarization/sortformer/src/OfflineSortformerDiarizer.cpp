/*
 * Turns a whole recording into one speaker timeline by running overlapping mel windows through a
 * stateless model. The file and in-memory overloads of processComplete reduce their input to an
 * AudioSampleSource and pass it to the overload that does the work and takes the lock; they must
 * not hold it themselves, as std::mutex is not recursive. Since the model may order speakers
 * differently in each window, the columns of each later window are matched to the accumulated
 * result over the shared frames before being merged. A model set must be installed first, and it
 * stays in place for further recordings.
 */
#include "ombrisonic/diarization/sortformer/OfflineSortformerDiarizer.h"

#include "ombrisonic/diarization/sortformer/SortformerConfig.h"
#include "ombrisonic/diarization/sortformer/SortformerFeatureLoader.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioSampleSource.h"
#include "ombrisonic/foundation/AudioSourceFactory.h"
#include "ombrisonic/foundation/DiskBackedAudioSampleSource.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

namespace ombrisonic {

namespace {
// Samples already in memory, read in place.
class SpanSampleSource final : public AudioSampleSource {
public:
    // Keeps a view and copies nothing, so the samples must outlive this object.
    explicit SpanSampleSource(std::span<const float> samples) : samples_(samples) {}
    std::int64_t sampleCount() const override { return static_cast<std::int64_t>(samples_.size()); }
    // The request is clipped to the recording and the values keep their place in the destination:
    // offset -3 with count 10 writes samples 0 to 6 at destination + 3. Positions outside the
    // recording are left untouched, so a caller wanting zeros there must clear the buffer first.
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override {
        const std::int64_t from = std::max<std::int64_t>(offset, 0);
        const std::int64_t to = std::min(offset + count, sampleCount());
        if (to > from) std::copy(samples_.begin() + from, samples_.begin() + to, destination + (from - offset));
    }

private:
    std::span<const float> samples_;
};

// Used when the caller gives no timeline settings: taking speaker count and frame length from the
// model's configuration makes the two agree.
DiarizerTimelineConfig offlineSortformerTimelineConfig(const OfflineSortformerConfig& config) {
    return DiarizerTimelineConfig::defaultConfig(config.numSpeakers, config.frameDurationSeconds());
}

// Tries each ordering of working by fixing one position per level, s! in total (24 for four
// speakers), which is why this suits small speaker counts. working[j] is the candidate column
// paired with reference column j.
void offlineSortformerPermute(std::vector<std::int64_t>& working, std::int64_t depth, const std::vector<float>& agreement,
                              std::int64_t s, float& bestScore, std::vector<std::int64_t>& best) {
    if (depth == s) {
        float score = 0.0F;
        for (std::int64_t j = 0; j < s; ++j) score += agreement[static_cast<std::size_t>(j * s + working[static_cast<std::size_t>(j)])];
        // Strictly greater, so the first ordering found wins a tie. The unswapped order is visited
        // first, hence an overlap where nobody speaks leaves the speakers as they are.
        if (score > bestScore) {
            bestScore = score;
            best = working;
        }
        return;
    }
    for (std::int64_t i = 0; i < s - depth; ++i) {
        const auto d = static_cast<std::size_t>(depth);
        const auto other = static_cast<std::size_t>(depth + i);
        if (i > 0) std::swap(working[d], working[other]);
        offlineSortformerPermute(working, depth + 1, agreement, s, bestScore, best);
        // Undoes the swap so that the next choice starts from the same order; without it orderings
        // would be repeated and others missed.
        if (i > 0) std::swap(working[d], working[other]);
    }
}
}  // namespace

// The window size is computed here once just for its check, so a geometry whose product overflows
// throws at construction instead of in the middle of a recording.
OfflineSortformerDiarizer::OfflineSortformerDiarizer(OfflineSortformerConfig config,
                                                     std::optional<DiarizerTimelineConfig> timelineConfig)
    : config_(config),
      timelineConfig_(timelineConfig.value_or(offlineSortformerTimelineConfig(config))),
      melSpectrogram_(sortformerMelOptions()) {
    // Another speaker count would read the merged frames wrongly.
    if (timelineConfig_.numSpeakers != config_.numSpeakers) {
        throw SortformerError::configurationError("timeline has " + std::to_string(timelineConfig_.numSpeakers) +
                                                  " speakers, the model " + std::to_string(config_.numSpeakers));
    }
    (void)config_.windowMelFrames();
}

// Waits while a recording is being processed, because processComplete keeps the same lock until it
// returns.
bool OfflineSortformerDiarizer::isAvailable() const {
    const std::lock_guard guard(lock_);
    return models_.has_value();
}

// Loading finishes before install takes the lock, so a running diarization is not held up by it,
// and a load that throws leaves the previous models in place.
void OfflineSortformerDiarizer::initialize(const std::filesystem::path& modelPath,
                                           platform::ml::ComputeUnits computeUnits) {
    install(OfflineSortformerModels::load(config_, modelPath, computeUnits));
}

void OfflineSortformerDiarizer::initializeFromHuggingFace(platform::ml::ComputeUnits computeUnits,
                                                          const ProgressHandler& progressHandler) {
    install(OfflineSortformerModels::loadFromHuggingFace(config_, std::nullopt, computeUnits, progressHandler));
}

void OfflineSortformerDiarizer::initialize(OfflineSortformerModels models) { install(std::move(models)); }

// Compares what shapes the input array and the output rows; a different precision or overlap is
// accepted, and the overlap used is the one in config_. The check comes before the lock and the
// assignment, so a rejected set changes nothing.
void OfflineSortformerDiarizer::install(OfflineSortformerModels models) {
    const auto& other = models.config;
    if (other.windowMelFrames() != config_.windowMelFrames() || other.melFeatures != config_.melFeatures ||
        other.numSpeakers != config_.numSpeakers) {
        throw SortformerError::configurationError("models were sized for another window geometry");
    }
    const std::lock_guard guard(lock_);
    models_ = std::move(models);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processComplete(const std::filesystem::path& audioFile) {
    // A 16 kHz PCM WAV is read in place, anything else converted to a temporary
    // file first: hours of audio never sit in memory as one array.
    auto converted = AudioSourceFactory().makeDiskBackedSource(audioFile, config_.sampleRate,
                                                               AudioConverter::ResamplerQuality::balanced);
    const DiskBackedAudioSampleSource source(std::move(converted.source));
    // Runs after success and after failure. Swallowing the removal error matters in both: it would
    // otherwise discard a finished timeline or replace the exception that is being passed on.
    const auto removeTemporary = [&source] {
        if (!source.temporaryFileURL()) return;
        try {
            source.removeTemporaryFile();
        } catch (const std::exception&) {
            // Nothing to do about a file that would not go; the result stands.
        }
    };
    try {
        auto timeline = processComplete(source);
        removeTemporary();
        return timeline;
    } catch (...) {
        removeTemporary();
        throw;
    }
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processComplete(std::span<const float> samples,
                                                                             std::optional<double> sourceSampleRate) {
    // Declared ahead of the source below because audio may point into it and has to stay valid
    // until processing ends.
    std::vector<float> resampled;
    std::span<const float> audio = samples;
    const auto targetRate = static_cast<double>(config_.sampleRate);
    // An absent rate means the samples are already at the model's rate; then, as with an equal
    // rate, they are read in place without a copy.
    if (sourceSampleRate && *sourceSampleRate != targetRate) {
        const AudioConverter converter(targetRate, AudioConverter::ResamplerQuality::balanced, false);
        resampled = converter.resample(samples, *sourceSampleRate);
        audio = resampled;
    }
    const SpanSampleSource source(audio);
    return processComplete(source);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processComplete(const AudioSampleSource& source) {
    const std::lock_guard guard(lock_);
    // Checked before the length, so even an empty recording needs a model.
    if (!models_) throw SortformerError::notInitialized();

    const std::int64_t samples = source.sampleCount();
    // The frame count centre padding gives the whole recording.
    const std::int64_t nFFT = melSpectrogram_.nFFT();
    const std::int64_t hop = melSpectrogram_.hopLength();
    // For example, with an nFFT of 512, a window of 400 and a hop of 160, 16000 samples give
    // (16000 + 512 - 400) / 160 + 1 = 101 mel frames.
    const std::int64_t M = samples > 0 ? (samples + 2 * (nFFT / 2) - melSpectrogram_.winLength()) / hop + 1 : 0;
    // No mel frame means an empty timeline, not an error.
    if (M < 1) return std::make_shared<DiarizerTimeline>(timelineConfig_);

    const std::int64_t W = config_.windowOutputFrames;
    const std::int64_t S = config_.subsamplingFactor;
    const std::int64_t Wm = config_.windowMelFrames();
    const std::int64_t F = config_.melFeatures;
    const std::int64_t K = config_.numSpeakers;
    // Capped at W - 1 so that each window advances by at least one output frame; a full overlap
    // would give a stride of zero and an endless loop.
    const std::int64_t ovRaw = std::min(W - 1, config_.overlapOutputFrames);
    const std::int64_t ov = std::max<std::int64_t>(ovRaw, 0);
    // A multiple of S, so each window starts exactly on an output frame. With the defaults it is
    // (384 - 100) × 8 = 2272 mel frames, and the second window begins at output frame 284.
    const std::int64_t strideMel = (W - ov) * S;
    // Rounded up: 101 mel frames at a factor of 8 make 13 output frames, the last one partly
    // covered.
    const std::int64_t T = (M + S - 1) / S;

    // Only the current window's mel is held; frames it shares with the previous
    // window are carried over, the rest computed from the samples they cover.
    std::vector<float> window;
    std::int64_t windowStart = 0;
    std::int64_t windowFrames = 0;
    std::vector<float> slice;
    const auto loadWindow = [&](std::int64_t start, std::int64_t frames) {
        std::int64_t kept = 0;
        if (windowFrames > 0 && start < windowStart + windowFrames && start >= windowStart) {
            // With the default geometry a full window of 3072 frames followed by a start at 2272
            // keeps 800 frames, which move to the front before the resize.
            kept = windowStart + windowFrames - start;
            std::copy(window.begin() + (start - windowStart) * F, window.begin() + windowFrames * F, window.begin());
        }
        window.resize(static_cast<std::size_t>(frames * F));
        // Nothing is computed when the carried frames already fill the window.
        if (kept < frames) {
            const std::int64_t first = start + kept;
            const std::int64_t count = frames - kept;
            // Frame t reads the pre-emphasised, zero-padded samples from t·hop − nFFT/2 on.
            const std::int64_t from = first * hop - nFFT / 2;
            const std::int64_t to = std::min(samples, (first + count - 1) * hop + nFFT - nFFT / 2);
            // Zero-filled because the first frames reach back before the recording: at frame 0,
            // from is -nFFT/2, and those lead positions have no samples to copy.
            slice.assign(static_cast<std::size_t>(to - from), 0.0F);
            const std::int64_t lead = std::max<std::int64_t>(0, -from);
            source.copySamples(slice.data() + lead, from + lead, to - from - lead);
            float previous = 0.0F;
            // The sample just before the slice lets pre-emphasis continue across the cut, so a
            // frame's values don't depend on where a window began; at the start of the recording
            // there is none and zero stands in.
            if (from > 0) source.copySamples(&previous, from - 1, 1);
            const auto mel = melSpectrogram_.computeFlat(slice, previous, AudioMelSpectrogram::PaddingMode::prePadded,
                                                         count);
            std::copy_n(mel.mel.begin(), count * F, window.begin() + kept * F);
        }
        windowStart = start;
        windowFrames = frames;
    };

    std::vector<float> acc(static_cast<std::size_t>(T * K), 0.0F);
    // Tells a frame no window has written from one whose probabilities are really zero, which
    // decides between storing and averaging below.
    std::vector<bool> filled(static_cast<std::size_t>(T), false);
    std::int64_t windows = 0;
    for (std::int64_t start = 0; start < M; start += strideMel) {
        const std::int64_t remaining = M - start;
        const std::int64_t valid = std::min(remaining, Wm);
        loadWindow(start, valid);
        const auto preds = models_->runOffline(window, valid);
        // Rounded up like T, so a short last window still yields its partly covered frame.
        const std::int64_t validOut = std::min((valid + S - 1) / S, W);
        const std::int64_t outStart = start / S;
        // Must come before the spans and pointers below, which read validOut rows without further
        // checks.
        if (static_cast<std::int64_t>(preds.size()) < validOut * K) {
            throw SortformerError::inferenceFailed("speaker_preds holds " + std::to_string(preds.size()) +
                                                   " values, " + std::to_string(validOut * K) + " needed");
        }

        std::vector<std::int64_t> perm(static_cast<std::size_t>(K));
        std::iota(perm.begin(), perm.end(), 0);
        // The first window sets the speaker order for the whole recording. Later ones are compared
        // with acc, which is already in that order, so the labels carry from window to window.
        // Without an overlap there is nothing to compare and the model's own order stands.
        if (windows > 0 && ovRaw > 0) {
            const std::int64_t avail = T - outStart;
            // The compared rows are all filled: another window follows only a full one, which
            // reaches ov frames past this start.
            const std::int64_t n = avail >= 0 ? std::min({ov, validOut, avail}) : 0;
            if (n > 0) {
                const std::span<const float> previous(acc.data() + outStart * K, static_cast<std::size_t>(n * K));
                const std::span<const float> current(preds.data(), static_cast<std::size_t>(n * K));
                perm = bestSpeakerPermutation(previous, current, n, K);
            }
        }
        for (std::int64_t i = 0; i < validOut; ++i) {
            const std::int64_t t = outStart + i;
            if (t >= T) break;
            float* row = acc.data() + t * K;
            const float* predicted = preds.data() + i * K;
            const bool wasFilled = filled[static_cast<std::size_t>(t)];
            for (std::int64_t s = 0; s < K; ++s) {
                const auto g = perm[static_cast<std::size_t>(s)];
                // Column s of this window belongs to speaker g. Frames seen twice get the mean of
                // both windows. When the overlap exceeds half a window a frame can be seen more
                // often, and each new value then weighs half: a, b, c give ((a + b) / 2 + c) / 2.
                row[g] = wasFilled ? (row[g] + predicted[s]) * 0.5F : predicted[s];
            }
            filled[static_cast<std::size_t>(t)] = true;
        }
        ++windows;
        // A window shorter than full has reached the end of the recording; further starts would
        // just run its tail again.
        if (remaining < Wm) break;
    }
    logger_.info("Offline diarization: " + std::to_string(windows) + " window(s), " + std::to_string(T) + " frames");

    auto timeline = std::make_shared<DiarizerTimeline>(timelineConfig_);
    timeline->rebuild(acc, {}, false, true);
    return timeline;
}

std::vector<std::int64_t> OfflineSortformerDiarizer::bestSpeakerPermutation(std::span<const float> reference,
                                                                            std::span<const float> candidate,
                                                                            std::int64_t n, std::int64_t s) {
    // Also the answer when no comparison is possible, such as no frames or spans shorter than n ×
    // s; a negative s gives an empty result.
    std::vector<std::int64_t> identity(static_cast<std::size_t>(std::max<std::int64_t>(s, 0)));
    std::iota(identity.begin(), identity.end(), 0);
    if (n <= 0 || s <= 0) return identity;
    const auto needed = static_cast<std::size_t>(n * s);
    if (reference.size() < needed || candidate.size() < needed) return identity;

    // Entry j × s + i sums reference speaker j times candidate speaker i over the frames, so it
    // grows when both are active together.
    std::vector<float> agreement(static_cast<std::size_t>(s * s), 0.0F);
    for (std::int64_t f = 0; f < n; ++f) {
        for (std::int64_t j = 0; j < s; ++j) {
            const float a = reference[static_cast<std::size_t>(f * s + j)];
            // A zero adds nothing to the sums, so the inner loop is skipped for silent speakers.
            if (a == 0.0F) continue;
            for (std::int64_t i = 0; i < s; ++i) {
                agreement[static_cast<std::size_t>(j * s + i)] += a * candidate[static_cast<std::size_t>(f * s + i)];
            }
        }
    }
    std::vector<std::int64_t> working = identity;
    std::vector<std::int64_t> best = identity;
    float bestScore = std::numeric_limits<float>::lowest();
    offlineSortformerPermute(working, 0, agreement, s, bestScore, best);

    std::vector<std::int64_t> result = identity;
    // Inverts the pairing, because the caller asks where a candidate column goes: best = {2, 0, 1}
    // pairs reference 0 with candidate 2, and so on, which gives result = {1, 2, 0}.
    for (std::int64_t j = 0; j < s; ++j) result[static_cast<std::size_t>(best[static_cast<std::size_t>(j)])] = j;
    return result;
}

}  // namespace ombrisonic
