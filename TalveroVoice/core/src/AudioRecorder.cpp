/*
 * Records from a capture source into a temporary WAV file while keeping the latest samples in a
 * ring and tracking level, peak and last speech. Starting prepares the converter and file,
 * publishes them as shared state under the mutex, and only then starts the source, whose callback
 * converts, amplifies and stores each buffer. Stopping first clears the recording flag, then stops
 * the source, and only then releases the converter and closes the file. Callbacks to the owner and
 * calls into the source are made without the mutex held.
 */
#include "talvero/AudioRecorder.h"

#include "talvero/AudioFiles.h"

#include "TapConversion.h"

#include "ombrisonic/foundation/Folders.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/PCMConverter.h"
#include "platform/audio/WAVWriter.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace talvero {

namespace fs = std::filesystem;
using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;

namespace {

constexpr double recorderLevelInterval = 0.07;  // seconds between level reports
// Compared with the level after gain: a raw RMS of 0.0008 counts as speech at gain 2 (0.0016) but
// not at gain 1.
constexpr float speechRMS = 0.0012f;
// The header is rewritten this often, so a crash leaves a readable file.
constexpr double headerRefreshSeconds = 1.0;

}  // namespace

AudioRecorder::AudioRecorder(std::shared_ptr<platform::audio::AudioCaptureSource> source,
                             std::shared_ptr<const Clock> clock, fs::path temporaryFolder)
    : source_(std::move(source)),
      clock_(std::move(clock)),
      temporaryFolder_(std::move(temporaryFolder)) {}

// A recording still running is discarded along with its file; one already stopped keeps its file,
// because cancel then finds nothing to stop.
AudioRecorder::~AudioRecorder() { (void)cancel(); }

void AudioRecorder::setOnLevel(std::function<void(float)> onLevel) {
    std::lock_guard lock(mutex_);
    onLevel_ = std::move(onLevel);
}

void AudioRecorder::setOnInterruption(std::function<void()> onInterruption) {
    std::lock_guard lock(mutex_);
    onInterruption_ = std::move(onInterruption);
}

// Does nothing if a recording is already running. Failures are thrown as RecorderError, and the
// capture is prepared before a file is created, so a refused microphone leaves no file behind.
void AudioRecorder::start(const std::optional<std::string>& deviceUID, double sensitivity, RecordingPurpose purpose) {
    {
        std::lock_guard lock(mutex_);
        if (recording_) return;
    }
    auto prepared = prepareCapture(*source_, deviceUID);
    if (const auto* refusal = std::get_if<CaptureRefusal>(&prepared)) {
        switch (*refusal) {
        case CaptureRefusal::permissionDenied: throw RecorderError::permissionDenied();
        case CaptureRefusal::noInputDevice: throw RecorderError::noInputDevice();
        case CaptureRefusal::notAnswering: throw RecorderError::notAnswering();
        case CaptureRefusal::unsupportedFormat: throw RecorderError::unsupportedFormat();
        }
    }
    auto converter = std::get<std::shared_ptr<platform::audio::PCMConverter>>(std::move(prepared));

    fs::path url;
    std::shared_ptr<platform::audio::WAVWriter> file;
    try {
        const fs::path folder = temporaryFolder_.empty() ? ombrisonic::privateTemporaryDirectory() : temporaryFolder_;
        url = makeTemporaryAudioPath(folder, recordingPrefix(purpose));
        file = std::make_shared<platform::audio::WAVWriter>(url, 16000, 1, platform::audio::WAVSampleFormat::float32);
    } catch (const std::exception& error) {
        std::error_code ignored;
        // The path is set once the file exists, so a writer that fails to open it does not leave
        // an empty file.
        if (!url.empty()) fs::remove(url, ignored);
        throw RecorderError::engineFailed(error.what());
    }

    {
        std::lock_guard lock(mutex_);
        // 3.8 MB that a start of the application need not clear: made at the first recording.
        if (captureRing_.empty()) captureRing_.resize(ringSamples);
        converter_ = std::move(converter);
        outputFile_ = std::move(file);
        tempURL_ = url;
        startedAt_ = clock_->now();
        lastHeaderUpdate_ = *startedAt_;
        peak_ = 0;
        sampleCount_ = 0;
        // Only the position and count are reset. Old samples stay in the ring but are not counted
        // as captured.
        captureWriteIndex_ = 0;
        captureCount_ = 0;
        latestRMS_ = 0;
        // The default time means that no speech has been heard in this recording.
        lastSpeechAt_ = WallTime{};
        inputGain_ = static_cast<float>(std::clamp(sensitivity, 0.2, 3.0));
        // Set before the source starts, since the callback drops buffers that arrive while this is
        // false.
        recording_ = true;
    }
    try {
        source_->start([this](const AudioPCMBuffer& buffer) { processTapBuffer(buffer); },
                       [this] {
                           std::function<void()> handler;
                           {
                               std::lock_guard lock(mutex_);
                               // Copied under the lock and called after it is released, so the
                               // handler can call methods that take the mutex, such as stop.
                               handler = onInterruption_;
                           }
                           if (handler) handler();
                       });
    } catch (const platform::audio::AudioError& error) {
        {
            // Puts the state back to not recording before the file is deleted and the error
            // translated, so a later start is not turned away as already running.
            std::lock_guard lock(mutex_);
            recording_ = false;
            outputFile_.reset();
            converter_.reset();
            tempURL_.reset();
            startedAt_.reset();
        }
        std::error_code ignored;
        fs::remove(url, ignored);
        if (error.code() == platform::audio::AudioError::Code::noAudio) {
            throw RecorderError::noAudio(source_->sourceDescription(), error.what());
        }
        if (error.code() == platform::audio::AudioError::Code::notLinked) {
            throw RecorderError::notLinked(source_->sourceDescription(), error.what());
        }
        throw RecorderError::captureFailed(source_->sourceDescription(), error.what());
    }
}

// Runs on the source's delivery thread. It takes the mutex twice, first to fetch the converter and
// then to store the result, so the conversion itself does not block callers reading the state.
void AudioRecorder::processTapBuffer(const AudioPCMBuffer& buffer) {
    std::shared_ptr<platform::audio::PCMConverter> converter;
    {
        std::lock_guard lock(mutex_);
        if (!recording_ || !converter_ || !outputFile_) return;
        // The shared pointer keeps the converter alive during the conversion even if the member is
        // reset meanwhile.
        converter = converter_;
    }
    // Only this thread converts; the converter is released by stop after
    // the source has stopped delivering.
    auto output = convertTapBuffer(*converter, buffer);
    if (!output) return;

    float* samples = output->floatChannelData()[0];
    const std::uint32_t frames = output->frameLength();
    float rms = 0;
    std::function<void(float)> onLevel;
    {
        std::lock_guard lock(mutex_);
        // Checked again because stop may have run during the conversion; its buffer is then
        // dropped.
        if (!recording_ || !outputFile_) return;
        for (std::uint32_t i = 0; i < frames; ++i) {
            // Gain is applied in place, so the ring, the file and the statistics see the same
            // samples. At gain 3, a sample of 0.5 becomes 1.5 and is limited to 1.0.
            samples[i] = std::clamp(samples[i] * inputGain_, -1.0f, 1.0f);
            captureRing_[captureWriteIndex_] = samples[i];
            captureWriteIndex_ = (captureWriteIndex_ + 1) % ringSamples;
            // The count stops at the ring's size while the write index keeps wrapping, so from
            // then on each new sample replaces the oldest.
            if (captureCount_ < ringSamples) ++captureCount_;
        }
        const WallTime now = clock_->now();
        try {
            outputFile_->write(*output);
            if (secondsBetween(lastHeaderUpdate_, now) >= headerRefreshSeconds) {
                lastHeaderUpdate_ = now;
                outputFile_->updateHeader();
            }
        } catch (const platform::audio::AudioError&) {
            return;  // the ring keeps the samples; the statistics stay as they were
        }
        // Reached only after a successful write, so this counts frames handed to the file and not
        // frames captured.
        sampleCount_ += frames;
        double sumOfSquares = 0;
        float bufferPeak = 0;
        for (std::uint32_t i = 0; i < frames; ++i) {
            sumOfSquares += double{samples[i]} * samples[i];
            bufferPeak = std::max(bufferPeak, std::abs(samples[i]));
        }
        // The divisor is at least 1, so an empty buffer gives a level of 0 instead of dividing by
        // zero.
        rms = static_cast<float>(std::sqrt(sumOfSquares / std::max<std::uint32_t>(frames, 1)));
        latestRMS_ = rms;
        if (rms > speechRMS) lastSpeechAt_ = now;
        peak_ = std::max(peak_, bufferPeak);
        onLevel = onLevel_;
    }
    const WallTime now = clock_->now();
    // Limits how often the owner is called. With buffers every 0.02 seconds, a report goes out at
    // about every fourth one (0.08 > 0.07); those between still update the statistics.
    if (secondsBetween(lastLevelEmit_, now) > recorderLevelInterval) {
        lastLevelEmit_ = now;
        if (onLevel) onLevel(displayLevel(rms));
    }
}

// Returns nullopt when nothing is being recorded. The result's duration is measured by the clock
// and its sample count by what was written, so the two need not agree exactly.
std::optional<RecordingResult> AudioRecorder::stop() {
    std::optional<fs::path> url;
    double duration = 0;
    std::int64_t samples = 0;
    float peak = 0;
    {
        std::lock_guard lock(mutex_);
        if (!recording_) return std::nullopt;
        // Cleared first, so buffers that arrive from here on are ignored and a second stop returns
        // at once.
        recording_ = false;
        duration = startedAt_ ? std::max(0.0, secondsBetween(*startedAt_, clock_->now())) : 0.0;
        startedAt_.reset();
        url = tempURL_;
        samples = sampleCount_;
        peak = peak_;
    }
    // Called without the mutex, because a callback still in progress needs it to finish.
    source_->stop();
    std::function<void(float)> onLevel;
    std::shared_ptr<platform::audio::WAVWriter> file;
    {
        std::lock_guard lock(mutex_);
        // Taken out of the shared state under the lock, so the file can be closed without holding
        // up other callers.
        file = std::move(outputFile_);
        converter_.reset();
        tempURL_.reset();
        inputGain_ = 1.0f;
        captureWriteIndex_ = 0;
        captureCount_ = 0;
        latestRMS_ = 0;
        lastSpeechAt_ = WallTime{};
        onLevel = onLevel_;
    }
    if (file) {
        try {
            file->close();
        } catch (const platform::audio::AudioError&) {
            // What was written stays readable up to the last header refresh.
        }
    }
    // Brings a level display back to zero, as no further buffer will do so.
    if (onLevel) onLevel(0.0f);
    if (!url) return std::nullopt;
    return RecordingResult{*url, duration, samples, peak};
}

// Stops the recording and deletes its file. A value comes back only if the deletion was refused,
// with the path that remains and the reason.
std::optional<AudioRecorder::RefusedRemoval> AudioRecorder::cancel() {
    auto result = stop();
    if (!result) return std::nullopt;
    std::error_code refused;
    if (fs::remove(result->url, refused) || !refused) return std::nullopt;  // gone, or never there
    return RefusedRemoval{result->url, refused};
}

bool AudioRecorder::isRecording() const {
    std::lock_guard lock(mutex_);
    return recording_;
}

std::optional<std::filesystem::path> AudioRecorder::file() const {
    std::lock_guard lock(mutex_);
    // The path outlasts the flag for a while as stop runs, so the flag decides: a file being
    // finished is not reported as in progress.
    return recording_ ? tempURL_ : std::nullopt;
}

std::optional<WallTime> AudioRecorder::startedAt() const {
    std::lock_guard lock(mutex_);
    return startedAt_;
}

SpeechActivity AudioRecorder::speechActivity() const {
    std::lock_guard lock(mutex_);
    return SpeechActivity{latestRMS_, lastSpeechAt_};
}

float AudioRecorder::gain() const {
    std::lock_guard lock(mutex_);
    // Reads 1.0 after a stop, and the clamped sensitivity during a recording: a request of 5 shows
    // as 3.0.
    return inputGain_;
}

}  // namespace talvero
