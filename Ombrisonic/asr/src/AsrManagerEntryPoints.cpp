// The ways audio enters the recognizer, and the progress stream of long inputs.

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/foundation/ASRConstants.h"
#include "ombrisonic/foundation/AudioSourceFactory.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {
namespace {

// The comparison with this is strict: input of exactly this many samples starts no progress
// stream, one sample more does.
constexpr std::int64_t kProgressThreshold = ASRConstants::maxModelSamples;  // 15 s

// Also called from a catch block, where an exception escaping from here would replace the original
// error.
void removeTemporaryFileQuietly(const DiskBackedAudioSampleSource& source) {
    try {
        source.removeTemporaryFile();
    } catch (...) {
        // A leftover temporary file must not turn a result into a failure.
    }
}

}  // namespace

std::shared_ptr<ProgressEmitter::Stream> AsrManager::transcriptionProgressStream() {
    return progressEmitter_.startStream();
}

void AsrManager::progressStart(std::int64_t sampleCount) {
    if (sampleCount > kProgressThreshold) progressEmitter_.startStream();
}

// Uses the same test as progressStart, so both must be given the same sample count; otherwise a
// started stream would never be finished or failed.
void AsrManager::progressEnd(std::int64_t sampleCount, std::exception_ptr error) {
    if (sampleCount <= kProgressThreshold) return;
    if (error) {
        progressEmitter_.fail(error);
    } else {
        progressEmitter_.finish();
    }
}

std::function<void(double)> AsrManager::makeProgressHandler() {
    // The handler holds a weak pointer, so it does not keep the manager alive and does nothing
    // once the manager is gone. The manager has to be owned by a shared_ptr: for one that is not,
    // weak_from_this() is empty and nothing is ever reported.
    return [weak = weak_from_this()](double progress) {
        const std::shared_ptr<AsrManager> manager = weak.lock();
        if (!manager || !manager->progressEmitter_.isActive()) return;
        manager->progressEmitter_.report(std::clamp(progress, 0.0, 1.0));
    };
}

// Wraps the decode so that the stream of a long input ends either way: finished on success, failed
// with the same exception that the caller then receives.
ASRResult AsrManager::transcribeWithProgress(std::span<const float> samples, TdtDecoderState& decoderState,
                                             std::optional<Language> language,
                                             const std::shared_ptr<BatchWindowReuseContext>& reuse) {
    const auto sampleCount = static_cast<std::int64_t>(samples.size());
    progressStart(sampleCount);
    try {
        ASRResult result = transcribeSamples(samples, decoderState, language, reuse);
        progressEnd(sampleCount, nullptr);
        return result;
    } catch (...) {
        progressEnd(sampleCount, std::current_exception());
        throw;
    }
}

ASRResult AsrManager::transcribe(const platform::audio::AudioPCMBuffer& buffer, TdtDecoderState& decoderState,
                                 std::optional<Language> language) {
    // Audio already in the target format is only copied out; anything else is resampled first.
    const std::vector<float> samples = audioConverter_.isTargetFormat(buffer.format())
                                           ? AudioConverter::extractFloatSamples(buffer)
                                           : audioConverter_.resampleBuffer(buffer);
    return transcribeWithProgress(samples, decoderState, language);
}

ASRResult AsrManager::transcribe(const std::filesystem::path& file, TdtDecoderState& decoderState,
                                 std::optional<Language> language) {
    if (config_.streamingEnabled) {
        // The length is estimated from the file's frame count without converting the audio. At a
        // target rate of 16000, 2646000 frames at 44100 Hz give 960000 samples. A file rate of 0
        // leaves the estimate at 0. The inner scope closes the file before it is opened again for
        // conversion.
        std::int64_t estimate = 0;
        {
            const platform::audio::AudioFile audioFile(file);
            const double fileRate = audioFile.processingFormat().sampleRate;
            if (fileRate > 0) {
                estimate = static_cast<std::int64_t>(std::ceil(static_cast<double>(audioFile.length()) *
                                                               static_cast<double>(config_.sampleRate) / fileRate));
            }
        }
        // The caller's decoderState is not passed on this path and stays as it was.
        if (estimate > config_.streamingThreshold) return transcribeDiskBacked(file, language);
    }
    const std::vector<float> samples = audioConverter_.resampleAudioFile(file);
    return transcribeWithProgress(samples, decoderState, language);
}

ASRResult AsrManager::transcribeDiskBacked(const std::filesystem::path& file, std::optional<Language> language) {
    // Checked first, so that no file is converted for a recognizer that cannot decode it.
    if (!isAvailable()) throw ASRError::notInitialized();
    // Taken before the conversion, so the start time handed to transcribeLongAudio includes it.
    const auto startTime = std::chrono::steady_clock::now();
    const AudioSourceFactory factory;
    const AudioSourceFactory::DiskBackedSource made =
        factory.makeDiskBackedSource(file, config_.sampleRate, config_.resamplerQuality);
    const auto source = std::make_shared<const DiskBackedAudioSampleSource>(made.source);
    const std::int64_t sampleCount = source->sampleCount();
    // Input that is too short is rejected before progressStart, so there is no stream to end. The
    // temporary file has to be removed here because the try block below has not been entered yet.
    if (sampleCount < ASRConstants::minimumRequiredSamples(static_cast<int>(config_.sampleRate))) {
        removeTemporaryFileQuietly(*source);
        throw ASRError::invalidAudioData();
    }
    progressStart(sampleCount);
    try {
        // Both ways out of this block remove the temporary file before the progress stream is
        // ended.
        ASRResult result = transcribeLongAudio(source, sampleCount, language, startTime);
        removeTemporaryFileQuietly(*source);
        progressEnd(sampleCount, nullptr);
        return result;
    } catch (...) {
        removeTemporaryFileQuietly(*source);
        progressEnd(sampleCount, std::current_exception());
        throw;
    }
}

ASRResult AsrManager::transcribe(std::span<const float> samples, TdtDecoderState& decoderState,
                                 std::optional<Language> language,
                                 const std::shared_ptr<BatchWindowReuseContext>& reuse) {
    return transcribeWithProgress(samples, decoderState, language, reuse);
}

}  // namespace ombrisonic
