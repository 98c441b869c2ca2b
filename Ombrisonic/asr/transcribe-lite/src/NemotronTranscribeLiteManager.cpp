/*
 * Turns 16 kHz mono samples into timed words in two windowed model passes, and can add speaker
 * slots. Samples become normalised mel rows, the encoder turns these into states, and the CTC head
 * turns the states into token ids that are decoded to words. Both passes feed overlapping windows
 * but keep only each window's core, so the kept parts join without overlap. The mel scratch
 * buffers are shared, so public entry points take the mutex and then call the Locked methods. The
 * diarizer uses no manager state and runs beside the transcription.
 */
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/transcribe-lite/TranscribeLiteDecoding.h"
#include "ombrisonic/asr/transcribe-lite/TranscribeLiteSpeakers.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3Diarizer.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Float16.h"
#include "platform/ml/MultiArray.h"
#include "platform/concurrency/TaskGroup.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ombrisonic {

namespace {

using platform::ml::DataType;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::MultiArray;
using ArrayPointer = std::shared_ptr<MultiArray>;

constexpr std::size_t kLiteMels = 128;
constexpr std::size_t kLiteStack = 8;
// A 4000-frame core with 400 frames of context on each side fills the 4800-frame input. Core and
// context are multiples of kLiteStack, so each window starts on an encoder frame boundary and
// offsets divide exactly.
constexpr std::size_t kLiteWindowMelFrames = 4800;
constexpr std::size_t kLiteCoreMelFrames = 4000;
constexpr std::size_t kLiteContextMelFrames = 400;
// The same plan divided by kLiteStack: 4800 / 8 = 600, 4000 / 8 = 500 and 400 / 8 = 50. Change
// both sets together.
constexpr std::size_t kLiteWindowEncoderFrames = 600;
constexpr std::size_t kLiteCoreEncoderFrames = 500;
constexpr std::size_t kLiteContextEncoderFrames = 50;
constexpr std::size_t kLiteChannels = 1280;

// Builds the "enc_len" input. Both models take it in encoder frames, so mel lengths must be
// divided by kLiteStack first.
ArrayPointer liteLengthArray(std::size_t n) {
    auto array = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(n);
    return array;
}

// Rounds up so that a partial last group still gets a frame: 4001 mel frames give 4008 / 8 = 501.
std::size_t liteCeilDiv(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

double liteSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

NemotronTranscribeLiteManager::NemotronTranscribeLiteManager(NemotronTranscribeLiteModels models)
    : models_(std::move(models)) {
    // Reads models_ because the parameter has already been moved from.
    if (models_.melWindow.size() != NemotronTranscribeLiteModels::melWindowSize ||
        models_.melFilterbank.size() != NemotronTranscribeLiteModels::melFilterbankSize) {
        throw ASRError::processingFailed("Unexpected mel table sizes: window " +
                                         std::to_string(models_.melWindow.size()) + ", filterbank " +
                                         std::to_string(models_.melFilterbank.size()));
    }
    AudioMelSpectrogram::Options options;
    options.window = models_.melWindow;
    options.filterbankFlat = models_.melFilterbank;
    mel_ = std::make_unique<AudioMelSpectrogram>(std::move(options));
}

// Defined here because the header only forward-declares AudioMelSpectrogram, and unique_ptr needs
// the complete type to delete it.
NemotronTranscribeLiteManager::~NemotronTranscribeLiteManager() = default;

std::unique_ptr<NemotronTranscribeLiteManager> NemotronTranscribeLiteManager::load(
    platform::ml::ComputeUnits computeUnits, const ProgressHandler& progressHandler,
    const std::optional<std::filesystem::path>& modelsDirectory) {
    return std::make_unique<NemotronTranscribeLiteManager>(
        NemotronTranscribeLiteModels::downloadAndLoad(computeUnits, progressHandler, modelsDirectory));
}

// Uses full-size windows, hence the length 600. It holds the mutex, so it waits for a running
// transcription; if the encoder throws, the CTC head is not run.
void NemotronTranscribeLiteManager::warmup() {
    std::lock_guard lock(mutex_);
    auto mel = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, kLiteMels, kLiteWindowMelFrames},
                                            DataType::float32);
    models_.encoder->prediction(DictionaryFeatureProvider({{"mel", mel}, {"enc_len", liteLengthArray(600)}}));
    auto states = std::make_shared<MultiArray>(
        std::vector<std::int64_t>{1, kLiteChannels, kLiteWindowEncoderFrames}, DataType::float32);
    models_.ctcHead->prediction(DictionaryFeatureProvider({{"states", states}, {"enc_len", liteLengthArray(600)}}));
}

// The mutex is not recursive: code that already holds it must call the Locked variant, or it would
// deadlock.
NemotronTranscribeLiteManager::Features NemotronTranscribeLiteManager::runEncoder(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    return runEncoderLocked(samples);
}

std::vector<std::int32_t> NemotronTranscribeLiteManager::runCtcHead(const Features& features) {
    std::lock_guard lock(mutex_);
    return runCtcHeadLocked(features);
}

// The caller must hold mutex_, since mel_ reuses its buffers. For 480,000 samples (30 s) this
// gives 3000 mel frames and 375 encoder frames.
NemotronTranscribeLiteManager::Features NemotronTranscribeLiteManager::runEncoderLocked(std::span<const float> samples) {
    // 320 samples make two mel frames, the fewest for which a sample deviation is defined.
    if (samples.size() < 320) throw ASRError::invalidAudioData();
    const std::size_t frames = samples.size() / 160;
    const auto flat = mel_->computeFlat(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center,
                                        static_cast<std::int64_t>(frames + 1));
    // Centre padding yields one column more than is normalised. It still counts in the row length,
    // so every index into the normalised rows must step by rowLength, not frames.
    const std::size_t rowLength = frames + 1;
    const std::vector<float> normalized =
        TranscribeLiteDecoding::normalizePerFeature(flat.mel, rowLength, frames, kLiteMels);

    Features features;
    features.frames = liteCeilDiv(frames, kLiteStack);
    features.values.assign(kLiteChannels * features.frames, 0.0f);
    auto input = std::make_shared<MultiArray>(
        std::vector<std::int64_t>{1, kLiteMels, kLiteWindowMelFrames}, DataType::float32);
    float* inputValues = input->data<float>();
    const std::int64_t inputRowStride = input->strides()[1];
    std::vector<std::uint16_t> halfRow;
    for (const auto& window :
         TranscribeLiteDecoding::planWindows(frames, kLiteCoreMelFrames, kLiteContextMelFrames)) {
        // The input array is reused, so a shorter last window would otherwise keep the tail of the
        // one before it.
        std::memset(inputValues, 0, input->storageByteLength());
        const std::size_t length = window.contextEnd - window.contextStart;
        for (std::size_t b = 0; b < kLiteMels; ++b) {
            std::memcpy(inputValues + static_cast<std::int64_t>(b) * inputRowStride,
                        normalized.data() + b * rowLength + window.contextStart, length * sizeof(float));
        }
        const auto output = models_.encoder->prediction(
            DictionaryFeatureProvider({{"mel", input}, {"enc_len", liteLengthArray(liteCeilDiv(length, kLiteStack))}}));
        const ArrayPointer states = output.multiArrayValue("states");
        if (!states) throw ASRError::processingFailed("Encoder returned no states");
        // Drops the leading context and finds where the core belongs. For the core 4000 to 8000
        // with context from 3600, offset is 50, first is 500 and count is 500. Taking count as a
        // difference of rounded-up ends lets adjacent windows meet exactly, even when the last
        // core is not a multiple of 8.
        const std::size_t offset = (window.start - window.contextStart) / kLiteStack;
        const std::size_t first = liteCeilDiv(window.start, kLiteStack);
        const std::size_t count = liteCeilDiv(window.end, kLiteStack) - first;
        const auto& shape = states->shape();
        // Larger shapes are accepted because only the core is read. The rank is tested first, as
        // the indexing after it needs three dimensions.
        if (shape.size() != 3 || shape[1] < static_cast<std::int64_t>(kLiteChannels) ||
            shape[2] < static_cast<std::int64_t>(offset + count)) {
            throw ASRError::processingFailed("Encoder returned states of shape " + platform::ml::shapeText(shape));
        }
        // The output is addressed through its strides, as its rows need not be packed.
        const std::int64_t channelStride = states->strides()[1];
        const std::int64_t timeStride = states->strides()[2];
        if (states->dataType() == DataType::float16) {
            const std::uint16_t* source = states->data<std::uint16_t>();
            // The converter takes a contiguous run, so each channel's core is gathered here first
            // and then converted straight into its place in the feature row.
            halfRow.resize(count);
            for (std::size_t c = 0; c < kLiteChannels; ++c) {
                for (std::size_t k = 0; k < count; ++k)
                    halfRow[k] = source[channelStride * c + timeStride * static_cast<std::int64_t>(offset + k)];
                platform::ml::convertFloat16ToFloat(halfRow.data(), features.values.data() + c * features.frames + first,
                                                    count);
            }
        } else if (states->dataType() == DataType::float32) {
            const float* source = states->data<float>();
            for (std::size_t c = 0; c < kLiteChannels; ++c) {
                for (std::size_t k = 0; k < count; ++k)
                    features.values[c * features.frames + first + k] =
                        source[channelStride * c + timeStride * static_cast<std::int64_t>(offset + k)];
            }
        } else {
            throw ASRError::processingFailed("Encoder returned states of type " +
                                             std::string(platform::ml::dataTypeName(states->dataType())));
        }
    }
    return features;
}

// The caller must hold mutex_. Each encoder frame yields two ids, and features.values must hold
// 1280 rows of features.frames values, because rows are located by that length.
std::vector<std::int32_t> NemotronTranscribeLiteManager::runCtcHeadLocked(const Features& features) {
    const std::size_t frames = features.frames;
    std::vector<std::int32_t> ids(2 * frames, TranscribeLiteDecoding::blankId);
    auto input = std::make_shared<MultiArray>(
        std::vector<std::int64_t>{1, kLiteChannels, kLiteWindowEncoderFrames}, DataType::float32);
    float* inputValues = input->data<float>();
    const std::int64_t inputRowStride = input->strides()[1];
    for (const auto& window :
         TranscribeLiteDecoding::planWindows(frames, kLiteCoreEncoderFrames, kLiteContextEncoderFrames)) {
        std::memset(inputValues, 0, input->storageByteLength());
        const std::size_t length = window.contextEnd - window.contextStart;
        for (std::size_t c = 0; c < kLiteChannels; ++c) {
            std::memcpy(inputValues + static_cast<std::int64_t>(c) * inputRowStride,
                        features.values.data() + c * frames + window.contextStart, length * sizeof(float));
        }
        const auto output = models_.ctcHead->prediction(
            DictionaryFeatureProvider({{"states", input}, {"enc_len", liteLengthArray(length)}}));
        const ArrayPointer tokens = output.multiArrayValue("token_ids");
        if (!tokens) throw ASRError::processingFailed("CTC head returned no token_ids");
        // An empty shape is rejected here so that back() on the shape and strides below is valid.
        if (tokens->dataType() != DataType::int32 || tokens->shape().empty()) {
            throw ASRError::processingFailed("CTC head returned token_ids of type " +
                                             std::string(platform::ml::dataTypeName(tokens->dataType())));
        }
        // Both numbers are doubled because there are two ids per encoder frame. For the core 500
        // to 1000 with context from 450, 100 ids are skipped and 1000 are copied to ids[1000]
        // onwards.
        const std::size_t skip = 2 * (window.start - window.contextStart);
        const std::size_t count = 2 * (window.end - window.start);
        if (tokens->shape().back() < static_cast<std::int64_t>(skip + count))
            throw ASRError::processingFailed("CTC head returned token_ids of shape " +
                                             platform::ml::shapeText(tokens->shape()));
        const std::int64_t stride = tokens->strides().back();
        const std::int32_t* source = tokens->data<std::int32_t>();
        for (std::size_t i = 0; i < count; ++i)
            ids[2 * window.start + i] = source[static_cast<std::int64_t>(skip + i) * stride];
    }
    return ids;
}

// The lock covers both passes, and the clock starts after it is taken, so waiting for another call
// is not counted. Encoder time includes the mel front end; CTC time includes decoding the words.
NemotronTranscribeLiteResult NemotronTranscribeLiteManager::transcribe(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    const auto t0 = std::chrono::steady_clock::now();
    const Features features = runEncoderLocked(samples);
    NemotronTranscribeLiteResult result;
    result.timings.encoderSeconds = liteSecondsSince(t0);
    const auto t2 = std::chrono::steady_clock::now();
    const auto ids = runCtcHeadLocked(features);
    for (auto& [start, text] : TranscribeLiteDecoding::decodeWords(ids, models_.vocabulary))
        result.words.push_back({std::move(text), start, std::nullopt});
    result.timings.ctcSeconds = liteSecondsSince(t2);
    result.durationSeconds = static_cast<double>(samples.size()) / 16000.0;
    result.timings.totalSeconds = liteSecondsSince(t0);
    return result;
}

// Being static, it needs no lock and can overlap a transcription.
NemotronTranscribeLiteManager::DiarizerOutput NemotronTranscribeLiteManager::runDiarizer(
    std::span<const float> samples, platform::ml::ComputeUnits computeUnits) {
    const auto start = std::chrono::steady_clock::now();
    const Nemotron3Config config = Nemotron3Config::offline();
    Nemotron3Diarizer diarizer(config, Nemotron3Models::loadFromHuggingFace(config, std::nullopt, computeUnits));
    auto complete = diarizer.processComplete(samples);
    DiarizerOutput output;
    // A negative count would become a huge size_t, so it is clamped to 0 before the cast.
    output.frameCount = static_cast<std::size_t>(std::max<std::int64_t>(complete.frameCount, 0));
    output.probabilities = std::move(complete.probabilities);
    output.seconds = liteSecondsSince(start);
    return output;
}

// Takes no lock itself, because transcribe() does and a second lock on this thread would deadlock.
NemotronTranscribeLiteResult NemotronTranscribeLiteManager::transcribeWithSpeakers(
    std::span<const float> samples, platform::ml::ComputeUnits diarizerComputeUnits) {
    const auto t0 = std::chrono::steady_clock::now();
    // Destroying the group on any exit cancels and joins the diarizer, so it
    // never outlives the call or the caller's samples.
    platform::TaskGroup<DiarizerOutput> diarization(1);
    // The lambda copies the span, not the audio, so the task reads the caller's buffer.
    diarization.spawn([samples, diarizerComputeUnits](std::stop_token stop) {
        // Cancelled before it began: skip loading, the output is discarded.
        if (stop.stop_requested()) return DiarizerOutput{};
        // No stop token is passed on, so once this has begun, a cancelled group still waits for it
        // to finish.
        return runDiarizer(samples, diarizerComputeUnits);
    });
    NemotronTranscribeLiteResult result;
    try {
        result = transcribe(samples);
    } catch (...) {
        // Cancelling before waiting lets a task that has not begun return at once. The inner
        // handler ends before the rethrow, so the rethrow carries the transcription's error.
        diarization.cancel();
        try {
            diarization.wait();
        } catch (...) {
            // The transcription's error is the one reported.
        }
        throw;
    }
    // Rethrows a diarizer failure, in which case the finished transcription is discarded. One task
    // was spawned, so front() is its output.
    DiarizerOutput diarized = std::move(diarization.wait().front());

    std::vector<double> starts;
    starts.reserve(result.words.size());
    for (const auto& word : result.words) starts.push_back(word.start);
    // Must match the frame count in runEncoderLocked, so that speaker rows line up with encoder
    // frames: 48,000 samples give 300 mel frames and 38 rows.
    const std::size_t rows = liteCeilDiv(samples.size() / 160, kLiteStack);
    const std::vector<int> slots = TranscribeLiteSpeakers::assignSpeakers(starts, diarized.probabilities,
                                                                          diarized.frameCount, rows);
    for (std::size_t i = 0; i < result.words.size() && i < slots.size(); ++i) result.words[i].speaker = slots[i];
    result.timings.diarizerSeconds = diarized.seconds;
    // Replaces the total set by transcribe(). The two jobs overlap, so it can be less than the sum
    // of the stage times, and it includes any wait for the mutex.
    result.timings.totalSeconds = liteSecondsSince(t0);
    return result;
}

// The file is converted before the mutex is taken, so that work neither blocks other calls nor
// appears in the timings.
NemotronTranscribeLiteResult NemotronTranscribeLiteManager::transcribe(const std::filesystem::path& audioFile) {
    const AudioConverter converter;
    const std::vector<float> samples = converter.resampleAudioFile(audioFile);
    return transcribe(std::span<const float>(samples));
}

}  // namespace ombrisonic
