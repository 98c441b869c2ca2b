#pragma once
// Continuous listening: cuts the microphone stream into speech segments with
// an energy detector over an adaptive noise floor (0.3 s of audio before the
// onset included), and hands each kept segment over as a WAV file.
//
// Thread-safe: start and stop come from the main thread; buffers arrive on
// the source's thread; segment files are written, and onSegment called, on
// the capture's own serial writer thread, in the order segments closed.

#include "talvero/Clock.h"
#include "talvero/RecorderError.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::audio {
class AudioCaptureSource;
class AudioPCMBuffer;
class PCMConverter;
}  // namespace platform::audio

namespace talvero {

class SerialQueue;

class LiveCaptureError : public std::runtime_error {
public:
    enum class Code { engineFailed, noInputDevice, unsupportedFormat, permissionDenied, captureFailed, notAnswering };

    static LiveCaptureError engineFailed(const std::string& message) {
        return {Code::engineFailed, "Live audio failed: " + message};
    }
    // The capture would not run on the microphone: which one and why.
    static LiveCaptureError captureFailed(const std::string& microphone, const std::string& reason) {
        return {Code::captureFailed, microphoneCaptureProblem(microphone, reason)};
    }
    static LiveCaptureError noInputDevice() { return {Code::noInputDevice, "No microphone is available."}; }
    static LiveCaptureError notAnswering() { return {Code::notAnswering, soundServerNotAnsweringProblem}; }
    static LiveCaptureError unsupportedFormat() {
        return {Code::unsupportedFormat, "The microphone format could not be converted."};
    }
    static LiveCaptureError permissionDenied() { return {Code::permissionDenied, "Microphone access is off."}; }

    Code code() const noexcept { return code_; }

private:
    LiveCaptureError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

class LiveAudioCapture {
public:
    struct Segment {
        std::filesystem::path url;  // the receiver deletes it
        double duration = 0;        // samples / 16000
        float peak = 0;
    };

    // Lengths in seconds. `temporaryFolder` empty: the private temporary folder.
    LiveAudioCapture(double silenceSeconds, double maxSegmentSeconds, double minSpeechSeconds,
                     std::shared_ptr<platform::audio::AudioCaptureSource> source,
                     std::shared_ptr<const Clock> clock = Clock::system(), std::filesystem::path temporaryFolder = {});
    ~LiveAudioCapture();
    LiveAudioCapture(const LiveAudioCapture&) = delete;
    LiveAudioCapture& operator=(const LiveAudioCapture&) = delete;

    // Set before start.
    void setOnLevel(std::function<void(float)> onLevel);  // 0...1, at most every 33 ms; 0 after stop
    void setOnSegment(std::function<void(const Segment&)> onSegment);
    void setOnInterruption(std::function<void()> onInterruption);

    // Does nothing while running. Throws LiveCaptureError.
    void start(const std::optional<std::string>& deviceUID, double sensitivity);
    // Delivers an open segment that is long and loud enough. Does nothing when stopped.
    void stop();

    // Returns once every segment closed so far is written and delivered.
    void waitForSegmentWrites();

    bool isRunning() const;
    bool isSpeaking() const;
    float noiseFloor() const;

    // One capture buffer through the detector (the source's tap).
    void processTapBuffer(const platform::audio::AudioPCMBuffer& buffer);

private:
    void emitSegment(std::vector<float> samples, double duration, float peak);
    std::filesystem::path segmentFolder() const;

    const double silenceSeconds_;
    const double maxSegmentSeconds_;
    const double minSpeechSeconds_;
    const std::shared_ptr<platform::audio::AudioCaptureSource> source_;
    const std::shared_ptr<const Clock> clock_;
    const std::filesystem::path temporaryFolder_;

    mutable std::mutex mutex_;
    std::shared_ptr<platform::audio::PCMConverter> converter_;
    bool running_ = false;
    float inputGain_ = 1.0f;
    std::vector<float> preRoll_;
    std::vector<float> segment_;
    bool speaking_ = false;
    std::size_t silenceFrames_ = 0;
    float segmentPeak_ = 0;
    std::optional<WallTime> segmentStartedAt_;
    float noiseFloor_ = 0.0004f;
    std::function<void(float)> onLevel_;
    std::function<void(const Segment&)> onSegment_;
    std::function<void()> onInterruption_;

    WallTime lastLevel_{};  // capture thread only
    std::unique_ptr<SerialQueue> writeQueue_;  // last: drained before the rest goes
};

}  // namespace talvero
