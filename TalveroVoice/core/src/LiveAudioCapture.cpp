/*
 * Cuts a running microphone stream into speech segments and hands each over as a temporary audio
 * file. start prepares a converter, resets the detection state and starts the source, whose
 * buffers go through processTapBuffer: convert, apply the gain, report the level, then compare the
 * loudness with a moving noise floor. A closed segment passes through emitSegment to a serial
 * queue that writes the file and calls the segment handler; stop closes the last one the same way.
 * mutex_ guards the state these threads share, and handlers are copied under it but called after
 * it is released.
 */
#include "talvero/LiveAudioCapture.h"

#include "talvero/AudioFiles.h"

#include "SerialQueue.h"
#include "TapConversion.h"

#include "ombrisonic/foundation/Folders.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/PCMConverter.h"

#include <algorithm>
#include <cmath>

namespace talvero {

using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;

namespace {

constexpr double liveLevelInterval = 0.033;        // seconds between level reports
constexpr std::size_t preRollSamples = 4800;       // 0.3 s before the onset
// 2.5 times this is 0.001, so the threshold in processTapBuffer starts at its lower limit of
// 0.0015.
constexpr float initialNoiseFloor = 0.0004f;
constexpr float segmentPeakFloor = 0.004f;          // quieter segments are dropped

}  // namespace

LiveAudioCapture::LiveAudioCapture(double silenceSeconds, double maxSegmentSeconds, double minSpeechSeconds,
                                   std::shared_ptr<platform::audio::AudioCaptureSource> source,
                                   std::shared_ptr<const Clock> clock, std::filesystem::path temporaryFolder)
    : silenceSeconds_(silenceSeconds),
      maxSegmentSeconds_(maxSegmentSeconds),
      minSpeechSeconds_(minSpeechSeconds),
      source_(std::move(source)),
      clock_(std::move(clock)),
      temporaryFolder_(std::move(temporaryFolder)),
      writeQueue_(std::make_unique<SerialQueue>()) {}

LiveAudioCapture::~LiveAudioCapture() {
    bool wasRunning = false;
    {
        std::lock_guard lock(mutex_);
        wasRunning = running_;
        running_ = false;
    }
    // Called without the lock, because the source's callbacks take mutex_ themselves. running_ is
    // already false, so a buffer that still arrives is dropped.
    if (wasRunning) source_->stop();
}

void LiveAudioCapture::setOnLevel(std::function<void(float)> onLevel) {
    std::lock_guard lock(mutex_);
    onLevel_ = std::move(onLevel);
}

void LiveAudioCapture::setOnSegment(std::function<void(const Segment&)> onSegment) {
    std::lock_guard lock(mutex_);
    onSegment_ = std::move(onSegment);
}

void LiveAudioCapture::setOnInterruption(std::function<void()> onInterruption) {
    std::lock_guard lock(mutex_);
    onInterruption_ = std::move(onInterruption);
}

void LiveAudioCapture::start(const std::optional<std::string>& deviceUID, double sensitivity) {
    {
        std::lock_guard lock(mutex_);
        if (running_) return;
    }
    auto prepared = prepareCapture(*source_, deviceUID);
    if (const auto* refusal = std::get_if<CaptureRefusal>(&prepared)) {
        switch (*refusal) {
        case CaptureRefusal::permissionDenied: throw LiveCaptureError::permissionDenied();
        case CaptureRefusal::noInputDevice: throw LiveCaptureError::noInputDevice();
        case CaptureRefusal::notAnswering: throw LiveCaptureError::notAnswering();
        case CaptureRefusal::unsupportedFormat: throw LiveCaptureError::unsupportedFormat();
        }
    }
    auto converter = std::get<std::shared_ptr<platform::audio::PCMConverter>>(std::move(prepared));
    {
        std::lock_guard lock(mutex_);
        converter_ = std::move(converter);
        // A sensitivity of 5 acts as 3.0, and 0 as 0.2, so the setting can never mute the input.
        inputGain_ = static_cast<float>(std::clamp(sensitivity, 0.2, 3.0));
        // Must be set before the source starts, since processTapBuffer drops buffers while it is
        // false. The detection state is cleared in the same locked step, so nothing of an earlier
        // run leaks into the first segment.
        running_ = true;
        preRoll_.clear();
        segment_.clear();
        speaking_ = false;
        silenceFrames_ = 0;
        segmentPeak_ = 0;
        segmentStartedAt_.reset();
        noiseFloor_ = initialNoiseFloor;
    }
    try {
        source_->start([this](const AudioPCMBuffer& buffer) { processTapBuffer(buffer); },
                       [this] {
                           std::function<void()> handler;
                           {
                               std::lock_guard lock(mutex_);
                               handler = onInterruption_;
                           }
                           if (handler) handler();
                       });
    } catch (const platform::audio::AudioError& error) {
        {
            std::lock_guard lock(mutex_);
            // Without this, the next start would return at once as if the capture were running.
            running_ = false;
            converter_.reset();
        }
        throw LiveCaptureError::captureFailed(source_->sourceDescription(), error.what());
    }
}

void LiveAudioCapture::processTapBuffer(const AudioPCMBuffer& buffer) {
    std::shared_ptr<platform::audio::PCMConverter> converter;
    float gain = 1.0f;
    std::function<void(float)> onLevel;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || !converter_) return;
        // The shared pointer keeps the converter alive through the conversion, which runs without
        // the lock.
        converter = converter_;
        gain = inputGain_;
        onLevel = onLevel_;
    }
    auto output = convertTapBuffer(*converter, buffer);
    if (!output || !output->floatChannelData()) return;
    const std::size_t n = output->frameLength();
    // Only the first channel is used.
    std::vector<float> samples(output->floatChannelData()[0], output->floatChannelData()[0] + n);
    if (gain != 1.0f) {
        for (float& sample : samples) sample = std::clamp(sample * gain, -1.0f, 1.0f);
    }
    double sumOfSquares = 0;
    float peak = 0;
    for (float sample : samples) {
        sumOfSquares += double{sample} * sample;
        peak = std::max(peak, std::abs(sample));
    }
    // An empty buffer divides by 1 and gives an rms of 0 instead of NaN.
    const auto rms = static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(std::max<std::size_t>(n, 1))));

    const WallTime now = clock_->now();
    // lastLevel_ is used outside the lock, so the source must deliver its buffers one after
    // another.
    if (secondsBetween(lastLevel_, now) > liveLevelInterval) {
        lastLevel_ = now;
        if (onLevel) onLevel(displayLevel(rms));
    }

    std::optional<std::vector<float>> closed;
    double closedDuration = 0;
    float closedPeak = 0;
    {
        std::lock_guard lock(mutex_);
        // stop may have run during the conversion; this buffer then belongs to no segment.
        if (!running_) return;
        // The floor learns only outside speech, so a long utterance does not raise its own
        // threshold. From 0.0004, a buffer with rms 0.01 moves it to about 0.00054; 2.5 times that
        // is still below 0.0015, so the threshold is 0.0015 and speech begins.
        if (!speaking_) noiseFloor_ = std::min(0.02f, 0.985f * noiseFloor_ + 0.015f * rms);
        const float threshold = std::clamp(2.5f * noiseFloor_, 0.0015f, 0.02f);
        if (rms > threshold) segmentPeak_ = std::max(segmentPeak_, peak);
        if (speaking_) {
            segment_.insert(segment_.end(), samples.begin(), samples.end());
            // Speech needs less to go on than to begin: with a threshold of 0.0015 it continues
            // down to 0.00105. This keeps soft word endings from counting as silence, and a single
            // such buffer sets the silence count back to zero.
            if (rms >= 0.7f * threshold) {
                silenceFrames_ = 0;
            } else {
                silenceFrames_ += n;
            }
            segmentPeak_ = std::max(segmentPeak_, peak);
        } else {
            preRoll_.insert(preRoll_.end(), samples.begin(), samples.end());
            if (preRoll_.size() > preRollSamples) {
                preRoll_.erase(preRoll_.begin(), preRoll_.end() - static_cast<std::ptrdiff_t>(preRollSamples));
            }
            if (rms >= threshold) {
                speaking_ = true;
                // The pre-roll already holds the current buffer, so samples must not be added
                // again.
                segment_.assign(preRoll_.begin(), preRoll_.end());
                preRoll_.clear();
                silenceFrames_ = 0;
                // now marks the end of the collected samples, so their length is subtracted to
                // find the beginning.
                segmentStartedAt_ = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                              std::chrono::duration<double>(segment_.size() / dictationSampleRate));
                segmentPeak_ = std::max(segmentPeak_, peak);
            }
        }
        if (speaking_) {
            // Counts the pre-roll and the trailing silence as well as the voiced part.
            const double duration = segment_.size() / dictationSampleRate;
            const auto silenceLimit = static_cast<std::size_t>(silenceSeconds_ * dictationSampleRate);
            // Checked once per buffer, so a segment may exceed the maximum by up to a buffer. If
            // speech goes on after such a cut, the next loud buffer opens a new segment, and no
            // samples appear in both.
            if (silenceFrames_ >= silenceLimit || duration >= maxSegmentSeconds_) {
                if (duration >= minSpeechSeconds_ && segmentPeak_ >= segmentPeakFloor) {
                    closed = segment_;
                    closedDuration = duration;
                    closedPeak = segmentPeak_;
                }
                segment_.clear();
                speaking_ = false;
                silenceFrames_ = 0;
                segmentPeak_ = 0;
                segmentStartedAt_.reset();
            }
        }
    }
    if (closed) emitSegment(std::move(*closed), closedDuration, closedPeak);
}

void LiveAudioCapture::stop() {
    std::vector<float> finalSamples;
    float finalPeak = 0;
    std::function<void(float)> onLevel;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        // Comes before source_->stop(), so buffers arriving in between no longer change the state
        // cleared here.
        running_ = false;
        if (speaking_) finalSamples = segment_;
        finalPeak = segmentPeak_;
        segment_.clear();
        preRoll_.clear();
        speaking_ = false;
        silenceFrames_ = 0;
        segmentPeak_ = 0;
        segmentStartedAt_.reset();
        onLevel = onLevel_;
    }
    source_->stop();
    const double duration = finalSamples.size() / dictationSampleRate;
    // Applies the same limits as a segment closed by silence. When nobody was speaking the peak is
    // 0, so nothing is written.
    if (duration >= minSpeechSeconds_ && finalPeak >= segmentPeakFloor) {
        emitSegment(std::move(finalSamples), duration, finalPeak);
    }
    if (onLevel) onLevel(0.0f);
}

void LiveAudioCapture::emitSegment(std::vector<float> samples, double duration, float peak) {
    // The file is written on the queue, so the audio callback does not wait for the disk and
    // segments keep the order in which they were cut.
    writeQueue_->post([this, samples = std::move(samples), duration, peak] {
        const auto folder = segmentFolder();
        if (folder.empty()) return;
        const auto url = writeTemporaryAudioFile(samples, liveFilePrefix, folder);
        if (!url) return;
        std::function<void(const Segment&)> onSegment;
        {
            std::lock_guard lock(mutex_);
            // Read at delivery, so a handler replaced after the segment was cut still receives it.
            onSegment = onSegment_;
        }
        if (onSegment) onSegment(Segment{*url, duration, peak});
    });
}

std::filesystem::path LiveAudioCapture::segmentFolder() const {
    if (!temporaryFolder_.empty()) return temporaryFolder_;
    try {
        return ombrisonic::privateTemporaryDirectory();
    } catch (const std::exception&) {
        // An empty path tells emitSegment to drop the segment; an exception would otherwise escape
        // into the queue.
        return {};
    }
}

// After stop(), this returns once the last segment has been written and its handler called.
void LiveAudioCapture::waitForSegmentWrites() { writeQueue_->waitUntilIdle(); }

bool LiveAudioCapture::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool LiveAudioCapture::isSpeaking() const {
    std::lock_guard lock(mutex_);
    return speaking_;
}

float LiveAudioCapture::noiseFloor() const {
    std::lock_guard lock(mutex_);
    return noiseFloor_;
}

}  // namespace talvero
