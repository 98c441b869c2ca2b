#pragma once
// A capture source fed from memory, standing in for the sound server in
// tests: any rate and channel count, refusals, failed starts and
// interruptions on demand. Buffers reach the tap on the thread that calls
// feed(). Thread-safe.

#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioError.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {

class BufferCaptureSource final : public AudioCaptureSource {
public:
    // `format`: the device's rate and channels (buffers are interleaved
    // float32 whatever the layout given).
    explicit BufferCaptureSource(const AudioFormat& format);

    // Queues interleaved samples; only whole tap buffers are ever delivered,
    // as a device does.
    void append(const std::vector<float>& interleaved);

    // Delivers up to `buffers` whole buffers to the tap; returns how many.
    std::size_t feed(std::size_t buffers);
    std::size_t feedAll();

    // `failure` is what status() gives while access is not granted.
    void setAccess(CaptureAccess access, std::string failure = {});
    // Nothing: no input source, as with no microphone connected (a granted
    // access then reads as noInput).
    void setFormat(std::optional<AudioFormat> format);
    // The next start throws AudioError(code) with this message.
    void failNextStart(std::string message, AudioError::Code code = AudioError::Code::captureFailed);
    // Names selectSource accepts (the devices that exist).
    void setKnownSources(std::vector<std::string> names);
    // What sourceDescription() gives while there is an input source.
    void setDescription(std::string description);
    // Calls the interruption handler, as an unplugged device would.
    void interrupt();
    // While held, a start waits before its first buffer (at most 10 s), as
    // on a server that hangs after granting; startsWaiting() counts them.
    void holdStarts(bool held);
    int startsWaiting() const;

    bool running() const;
    std::string selectedSource() const;

    CaptureStatus status() override;
    void selectSource(const std::string& uid) override;
    std::optional<AudioFormat> inputFormat() override;
    std::string sourceDescription() override;
    // Delivers the first buffer before returning; throws when there is none.
    void start(Tap tap, Interruption interruption) override;
    void stop() override;

private:
    std::optional<AudioPCMBuffer> takeBuffer();

    std::mutex deliveryMutex_;  // held while the tap runs, so stop() waits for it
    mutable std::mutex mutex_;
    std::optional<AudioFormat> format_;
    std::vector<float> queued_;
    std::size_t readOffset_ = 0;
    CaptureAccess access_ = CaptureAccess::granted;
    std::string accessFailure_;
    std::optional<std::string> startFailure_;
    AudioError::Code startFailureCode_ = AudioError::Code::captureFailed;
    std::vector<std::string> knownSources_;
    std::string selected_;
    std::string description_ = "Test microphone";
    bool running_ = false;
    bool startsHeld_ = false;
    int startsWaiting_ = 0;
    std::condition_variable startsReleased_;
    Tap tap_;
    Interruption interruption_;
};

}  // namespace platform::audio
