/*
 * Finds speech segments in 16 kHz audio by scoring frames with two models and running a small
 * state machine over the scores. A file is resampled, its samples are walked in overlapping
 * windows, each window passes through the preprocessor and then the scorer, and the joined scores
 * become segment bounds at ten units per frame. Scoring holds the manager's lock, while the
 * segmentation works on its argument alone and can be run on scores from elsewhere. The models are
 * fetched into the application support folder when either file is absent.
 */
#include "ombrisonic/aux/FsmnVadManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/ModelNamesAuxiliary.h"
#include "ombrisonic/foundation/Repo.h"

#include <algorithm>
#include <array>

namespace ombrisonic {

namespace {

namespace ml = platform::ml;

constexpr std::int64_t fsmnFeatureWidth = 400;
// Frame counts the scorer is fed with. They must stay in ascending order, because scoreWindow
// takes the first one that fits.
constexpr std::array<std::int64_t, 4> fsmnBuckets{512, 1024, 2048, 3072};
// Low scores mean speech: a frame counts as speech when its score is at or below this value.
constexpr float fsmnSpeechScore = 0.2F;
// The decisions in segments rest on how many of the last 20 frames were speech, not on single
// frames.
constexpr int fsmnRing = 20;
constexpr int fsmnEnter = 15;
constexpr int fsmnStay = 16;
// The remaining limits are in frames. One frame is 10 units in the reported segments, so the
// longest segment of 6000 frames spans 60000.
constexpr int fsmnSilenceEnd = 80;
constexpr std::int64_t fsmnEndBack = 70;
constexpr std::int64_t fsmnLeadIn = 35;
constexpr std::int64_t fsmnMaxFrames = 6000;

const AppLogger& fsmnLogger() {
    static const AppLogger logger("FsmnVadModels");
    return logger;
}

}  // namespace

std::filesystem::path FsmnVadModels::defaultCacheDirectory() {
    return applicationSupportDirectory() / "Ombrisonic" / "Models";
}

bool FsmnVadModels::modelsExist(const std::filesystem::path& folder) {
    std::error_code ec;
    // Both files are needed. The error_code overloads turn a failed lookup into "absent", which
    // leads to a download instead of an exception.
    return std::filesystem::exists(folder / ModelNames::FsmnVad::preprocessorFile, ec) &&
           std::filesystem::exists(folder / ModelNames::FsmnVad::scorerFile, ec);
}

std::filesystem::path FsmnVadModels::download(bool force, const ProgressHandler& progressHandler) {
    const auto cache = defaultCacheDirectory();
    const auto folder = cache / Repo::fsmnVad.folderName();
    if (force) {
        std::error_code ignored;
        // A failed removal is ignored and the download goes ahead regardless.
        std::filesystem::remove_all(folder, ignored);
    } else if (modelsExist(folder)) {
        fsmnLogger().info("FSMN-VAD models already present at: " + folder.string());
        return folder;
    }
    fsmnLogger().info("Downloading FSMN-VAD models from HuggingFace...");
    ModelHub::download(Repo::fsmnVad, cache, std::nullopt, {}, DownloadConfig::defaultConfig(), progressHandler);
    return folder;
}

FsmnVadModels FsmnVadModels::downloadAndLoad(const ProgressHandler& progressHandler) {
    return load(download(false, progressHandler));
}

std::shared_ptr<ml::Model> FsmnVadModels::loadModel(const std::string& name, const std::filesystem::path& folder,
                                                    const ml::ModelConfiguration& configuration) {
    // A compiled bundle and a package both name the one model file here.
    const auto file = folder / (name + ".onnx");
    std::error_code ec;
    // Checked before loading so that the error names the absent model.
    if (!std::filesystem::exists(file, ec)) throw ASRError::processingFailed("FSMN-VAD model not found: " + name);
    return ml::Model::load(file, configuration);
}

FsmnVadModels FsmnVadModels::load(const std::filesystem::path& folder) {
    ml::ModelConfiguration cpu;
    cpu.computeUnits = ml::ComputeUnits::cpuOnly;
    ml::ModelConfiguration neural;
    neural.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    FsmnVadModels models{loadModel(ModelNames::FsmnVad::preprocessor, folder, cpu),
                         loadModel(ModelNames::FsmnVad::scorer, folder, neural)};
    fsmnLogger().info("Loaded FSMN-VAD models");
    return models;
}

std::unique_ptr<FsmnVadManager> FsmnVadManager::load(const ProgressHandler& progressHandler) {
    return std::make_unique<FsmnVadManager>(FsmnVadModels::downloadAndLoad(progressHandler));
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(const std::filesystem::path& audioFile) {
    const AudioConverter converter(16000.0);
    const auto samples = converter.resampleAudioFile(audioFile);
    return detect(samples);
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(std::span<const float> samples) {
    return segments(frameScores(samples));
}

// Joins the window scores into one list with a single score per frame. Later windows repeat the
// last overlapFrames frames of the list to give the model some lead-in, and those repeated scores
// are skipped. Samples that fit in one window take a single pass.
std::vector<float> FsmnVadManager::frameScores(std::span<const float> samples) {
    std::lock_guard guard(lock_);
    std::vector<float> scores;
    const auto count = static_cast<std::int64_t>(samples.size());
    std::int64_t start = 0;
    bool first = true;
    while (start < count) {
        const std::int64_t end = std::min(start + windowSamples, count);
        const auto window = scoreWindow(samples.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        const std::size_t skip = first ? 0 : static_cast<std::size_t>(overlapFrames);
        // A window with nothing beyond the overlap adds no scores, so the next start would equal
        // this one and the loop would never end.
        if (!first && window.size() <= skip) break;
        scores.insert(scores.end(), window.begin() + static_cast<std::ptrdiff_t>(skip), window.end());
        first = false;
        // This window reached the end of the samples; another would only score the tail again.
        if (start + windowSamples >= count) break;
        // The next start follows from the scores actually produced, not from the window length,
        // which keeps it on a frame boundary. With 1000 scores and an overlap of, say, 10, the
        // window starts at frame 990 and its first 10 scores are the repeated ones.
        start = (static_cast<std::int64_t>(scores.size()) - overlapFrames) * hopSamples;
    }
    return scores;
}

std::vector<float> FsmnVadManager::scoreWindow(std::span<const float> window) {
    auto waveform = std::make_shared<ml::MultiArray>(
        std::vector<std::int64_t>{1, static_cast<std::int64_t>(window.size())}, ml::DataType::float32);
    // Brings samples from the -1 to 1 range to the scale of 16-bit integers, so 0.5 becomes 16384.
    std::transform(window.begin(), window.end(), waveform->data<float>(), [](float s) { return s * 32768.0F; });
    const auto preprocessed = models_.preprocessor->prediction(ml::DictionaryFeatureProvider({{"waveform", waveform}}));
    const auto features = preprocessed.multiArrayValue("features");
    if (!features) throw ASRError::processingFailed("FSMN-VAD preprocessor produced no `features`");
    if (features->shape().size() < 2) return {};
    const std::int64_t frames = features->shape()[1];
    if (frames <= 0) return {};
    // Starts from the largest bucket and settles on the smallest that holds the frames: 600 frames
    // take 1024, while 4000 fit none and stay at 3072.
    std::int64_t bucket = fsmnBuckets.back();
    for (auto b : fsmnBuckets) {
        if (b >= frames) {
            bucket = b;
            break;
        }
    }
    // A preprocessor giving more frames than the largest bucket is cut to it.
    const std::int64_t used = std::min(frames, bucket);
    auto feats = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, bucket, fsmnFeatureWidth},
                                                  ml::DataType::float32);
    float* out = feats->data<float>();
    // One flat copy is enough because the batch size is 1 and the frame axis comes before the
    // feature axis. The minimum keeps the loop inside the preprocessor's output when that is
    // shorter than expected.
    const std::int64_t values = std::min(used * fsmnFeatureWidth, features->count());
    for (std::int64_t i = 0; i < values; ++i) out[i] = static_cast<float>(features->value(i));

    const auto scored = models_.scorer->prediction(ml::DictionaryFeatureProvider({{"feats", feats}}));
    const auto scoreArray = scored.multiArrayValue("scores");
    if (!scoreArray) throw ASRError::processingFailed("FSMN-VAD scorer produced no `scores`");
    if (scoreArray->shape().size() < 3) return {};
    // The scorer sees the whole bucket, but only the rows of real frames are read back, and of
    // these only column 0.
    const std::int64_t readable = std::min(used, scoreArray->shape()[1]);
    std::vector<float> scores;
    scores.reserve(static_cast<std::size_t>(std::max<std::int64_t>(readable, 0)));
    for (std::int64_t i = 0; i < readable; ++i) scores.push_back(static_cast<float>(scoreArray->value({0, i, 0})));
    return scores;
}

std::vector<FsmnVadSegment> FsmnVadManager::segments(std::span<const float> frameScores) {
    std::vector<FsmnVadSegment> found;
    std::array<bool, fsmnRing> ring{};
    int sum = 0;
    bool inSpeech = false;
    bool open = false;
    std::int64_t start = 0;
    int silence = 0;
    const auto frameCount = static_cast<std::int64_t>(frameScores.size());
    for (std::int64_t j = 0; j < frameCount; ++j) {
        auto& slot = ring[static_cast<std::size_t>(j % fsmnRing)];
        // Takes out the frame from 20 steps ago before its slot is overwritten, then adds the new
        // one, so sum stays the count of speech frames in the ring without a recount.
        sum -= slot ? 1 : 0;
        slot = frameScores[static_cast<std::size_t>(j)] <= fsmnSpeechScore;
        sum += slot ? 1 : 0;
        bool closed = false;
        if (!inSpeech && sum >= fsmnEnter) {
            inSpeech = true;
            // Only a new segment gets a start, 35 frames back: entry at frame 100 gives 65,
            // reported as 650. If speech resumes while a segment is open, the old start stays and
            // the pause is bridged.
            if (!open) start = std::max<std::int64_t>(0, j - fsmnLeadIn);
            silence = 0;
            open = true;
        } else if (inSpeech && sum >= fsmnStay) {
            if (open) silence = 0;
        } else {
            inSpeech = false;
            // Counts frames since speech was lost. If that happens at frame 200, the count reaches
            // 80 at frame 279 and the end is set back to 209, reported as 2090.
            if (open && ++silence >= fsmnSilenceEnd) {
                found.push_back({start * 10, (j - fsmnEndBack) * 10});
                open = false;
                closed = true;
            }
        }
        // Cuts a segment that has reached the maximum length. The ring keeps its contents, so
        // speech that goes on opens a new segment at the next frame.
        if (open && !closed && j - start >= fsmnMaxFrames) {
            found.push_back({start * 10, j * 10});
            open = false;
            inSpeech = false;
        }
    }
    // Speech still open when the scores run out ends at the last frame, with no set-back.
    if (open) found.push_back({start * 10, frameCount * 10});
    return found;
}

}  // namespace ombrisonic
