/*
 * Replays queued samples to a tap in blocks of tapFrames frames, with setters that decide what
 * later calls meet. append() fills the queue, start() installs the handlers and pushes the first
 * block through feed(), and further feed() calls deliver the rest. mutex_ guards the fields, while
 * deliveryMutex_ is held across tap calls; where both are needed, deliveryMutex_ is taken first.
 */
#include "platform/audio/BufferCaptureSource.h"

#include "platform/audio/AudioError.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace platform::audio {

BufferCaptureSource::BufferCaptureSource(const AudioFormat& format)
    : format_(AudioFormat{format.sampleRate, format.channelCount, CommonFormat::float32, true}) {}

void BufferCaptureSource::append(const std::vector<float>& interleaved) {
    std::lock_guard lock(mutex_);
    queued_.insert(queued_.end(), interleaved.begin(), interleaved.end());
}

std::optional<AudioPCMBuffer> BufferCaptureSource::takeBuffer() {
    std::lock_guard lock(mutex_);
    if (!running_ || !format_) return std::nullopt;
    const std::size_t samples = std::size_t{tapFrames} * format_->channelCount;
    // A remainder shorter than a block stays queued until append() completes it: stereo needs 2 *
    // tapFrames samples, and with one fewer nothing is consumed.
    if (queued_.size() - readOffset_ < samples) return std::nullopt;
    AudioPCMBuffer buffer(*format_, tapFrames);
    buffer.setFrameLength(tapFrames);
    std::memcpy(buffer.bufferData(0), queued_.data() + readOffset_, samples * sizeof(float));
    readOffset_ += samples;
    return buffer;
}

std::size_t BufferCaptureSource::feed(std::size_t buffers) {
    // Held for the whole loop, so the tap must not call feed(), start() or stop() on this source:
    // they would lock the same non-recursive mutex again.
    std::lock_guard delivering(deliveryMutex_);
    std::size_t delivered = 0;
    while (delivered < buffers) {
        auto buffer = takeBuffer();
        if (!buffer) break;
        Tap tap;
        {
            std::lock_guard lock(mutex_);
            // Copied so that the tap runs without mutex_ and can use the getters and setters.
            tap = tap_;
        }
        if (tap) tap(*buffer);
        ++delivered;
    }
    return delivered;
}

// The largest size_t serves as no limit; the loop ends once takeBuffer() has no whole block.
std::size_t BufferCaptureSource::feedAll() { return feed(static_cast<std::size_t>(-1)); }

void BufferCaptureSource::setAccess(CaptureAccess access, std::string failure) {
    std::lock_guard lock(mutex_);
    access_ = access;
    accessFailure_ = std::move(failure);
}

void BufferCaptureSource::setFormat(std::optional<AudioFormat> format) {
    std::lock_guard lock(mutex_);
    if (format) {
        // takeBuffer() copies floats into buffer 0 alone, which is right only for this layout.
        format->interleaved = true;
        format->commonFormat = CommonFormat::float32;
    }
    format_ = format;
}

void BufferCaptureSource::failNextStart(std::string message, AudioError::Code code) {
    std::lock_guard lock(mutex_);
    startFailure_ = std::move(message);
    startFailureCode_ = code;
}

void BufferCaptureSource::setKnownSources(std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    knownSources_ = std::move(names);
}

void BufferCaptureSource::interrupt() {
    Interruption handler;
    {
        std::lock_guard lock(mutex_);
        // The handler runs on a copy with mutex_ released, so it may call stop(), which clears the
        // stored one.
        handler = interruption_;
    }
    if (handler) handler();
}

bool BufferCaptureSource::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::string BufferCaptureSource::selectedSource() const {
    std::lock_guard lock(mutex_);
    return selected_;
}

CaptureStatus BufferCaptureSource::status() {
    std::lock_guard lock(mutex_);
    // A refusal takes precedence over a missing input, and only a refusal carries the failure
    // text.
    if (access_ != CaptureAccess::granted) return {access_, accessFailure_};
    return {format_ ? CaptureAccess::granted : CaptureAccess::noInput, {}};
}

void BufferCaptureSource::selectSource(const std::string& uid) {
    std::lock_guard lock(mutex_);
    // An empty or unknown name leaves the earlier selection in place.
    if (!uid.empty() && std::find(knownSources_.begin(), knownSources_.end(), uid) != knownSources_.end()) {
        selected_ = uid;
    }
}

std::optional<AudioFormat> BufferCaptureSource::inputFormat() {
    std::lock_guard lock(mutex_);
    return format_;
}

void BufferCaptureSource::setDescription(std::string description) {
    std::lock_guard lock(mutex_);
    description_ = std::move(description);
}

std::string BufferCaptureSource::sourceDescription() {
    std::lock_guard lock(mutex_);
    return format_ ? description_ : std::string();
}

void BufferCaptureSource::start(Tap tap, Interruption interruption) {
    {
        std::unique_lock lock(mutex_);
        if (startFailure_) {
            auto message = std::move(*startFailure_);
            // Used up here, so the failure hits one start and the next goes ahead.
            startFailure_.reset();
            throw AudioError(startFailureCode_, message);
        }
        if (!format_) throw AudioError(AudioError::Code::captureFailed, "No input source is available");
        if (startsHeld_) {
            ++startsWaiting_;
            // Waiting releases mutex_, which lets holdStarts() and startsWaiting() in. After 10 s
            // the start goes on even if still held.
            startsReleased_.wait_for(lock, std::chrono::seconds(10), [this] { return !startsHeld_; });
            --startsWaiting_;
        }
        tap_ = std::move(tap);
        interruption_ = std::move(interruption);
        // Must be set before feed(), since takeBuffer() gives nothing while not running. The scope
        // then ends because feed() locks mutex_ itself.
        running_ = true;
    }
    if (feed(1) == 0) {
        // Removes the handlers just installed, so a failed start leaves the source stopped.
        stop();
        throw AudioError(AudioError::Code::noAudio, "no audio arrived from the input source");
    }
}

void BufferCaptureSource::holdStarts(bool held) {
    {
        std::lock_guard lock(mutex_);
        startsHeld_ = held;
    }
    startsReleased_.notify_all();
}

int BufferCaptureSource::startsWaiting() const {
    std::lock_guard lock(mutex_);
    return startsWaiting_;
}

void BufferCaptureSource::stop() {
    // Waits for a feed() in progress to finish, so no tap call is running when the handlers are
    // dropped.
    std::lock_guard delivering(deliveryMutex_);
    std::lock_guard lock(mutex_);
    running_ = false;
    tap_ = nullptr;
    interruption_ = nullptr;
}

}  // namespace platform::audio
