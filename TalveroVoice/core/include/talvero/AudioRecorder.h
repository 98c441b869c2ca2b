#pragma once
// Records one dictation at a time from a capture source: 16 kHz mono float
// with the user's gain, written to a WAV file in the temporary folder, the
// latest 60 s kept for previews, loudness tracked and a throttled level
// reported.
//
// Thread-safe: start, stop, cancel and recentAudioFile come from the main
// thread; buffers arrive on the source's thread. Callbacks run without the
// recorder's lock held.

#include "talvero/Clock.h"
#include "talvero/RecorderError.h"
#include "talvero/RecordingFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform::audio {
class AudioCaptureSource;
class AudioPCMBuffer;
class PCMConverter;
class WAVWriter;
}  // namespace platform::audio

namespace talvero {

struct RecordingResult {
    std::filesystem::path url;  // the WAV file; the caller owns it
    double duration = 0;        // wall-clock seconds from start to stop
    std::int64_t sampleCount = 0;
    float peak = 0;  // largest absolute sample written
};

// What the live preview needs to know, read together.
struct SpeechActivity {
    float latestRMS = 0;   // of the latest converted buffer
    WallTime lastSpeechAt;  // latest buffer with RMS above 0.0012 (epoch when none)
};

class AudioRecorder {
public:
    static constexpr std::size_t ringSamples = 960000;  // 60 s at 16 kHz

    // `temporaryFolder` empty: the private temporary folder.
    AudioRecorder(std::shared_ptr<platform::audio::AudioCaptureSource> source,
                  std::shared_ptr<const Clock> clock = Clock::system(), std::filesystem::path temporaryFolder = {});
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Level in 0...1, at most every 70 ms, on the capture thread; 0 after stop.
    void setOnLevel(std::function<void(float)> onLevel);
    // The input device went away or changed; the recording is not stopped.
    void setOnInterruption(std::function<void()> onInterruption);

    // Starts recording from the device with this persistent name (empty or
    // unknown: the device chosen before, else the default) with the
    // sensitivity as a gain clamped to 0.2...3.0, into a 0600 file named for
    // `purpose` (RecordingFiles.h). Does nothing while recording. Throws RecorderError.
    void start(const std::optional<std::string>& deviceUID, double sensitivity,
               RecordingPurpose purpose = RecordingPurpose::dictation);

    // Nothing when no recording was running.
    std::optional<RecordingResult> stop();
    // Stops and deletes the file. The recording this computer refused to
    // remove, with why; nothing when it is gone or there was none.
    struct RefusedRemoval {
        std::filesystem::path file;
        std::error_code error;
    };
    std::optional<RefusedRemoval> cancel();

    // A preview WAV of up to `seconds` of the latest audio, trimmed and
    // normalised; nothing when too short or too quiet. The caller deletes it.
    std::optional<std::filesystem::path> recentAudioFile(double seconds);

    bool isRecording() const;
    // The file being recorded into; nothing while not recording.
    std::optional<std::filesystem::path> file() const;
    std::optional<WallTime> startedAt() const;
    SpeechActivity speechActivity() const;
    float gain() const;

private:
    void processTapBuffer(const platform::audio::AudioPCMBuffer& buffer);
    void resetAfterStop();

    const std::shared_ptr<platform::audio::AudioCaptureSource> source_;
    const std::shared_ptr<const Clock> clock_;
    const std::filesystem::path temporaryFolder_;

    mutable std::mutex mutex_;
    std::shared_ptr<platform::audio::PCMConverter> converter_;
    std::shared_ptr<platform::audio::WAVWriter> outputFile_;
    std::optional<std::filesystem::path> tempURL_;
    std::optional<WallTime> startedAt_;
    bool recording_ = false;
    float peak_ = 0;
    std::int64_t sampleCount_ = 0;
    float inputGain_ = 1.0f;
    std::vector<float> captureRing_;  // ringSamples once the first recording starts
    std::size_t captureWriteIndex_ = 0;
    std::size_t captureCount_ = 0;
    float latestRMS_ = 0;
    WallTime lastSpeechAt_{};
    WallTime lastHeaderUpdate_{};
    std::function<void(float)> onLevel_;
    std::function<void()> onInterruption_;

    WallTime lastLevelEmit_{};  // capture thread only
};

}  // namespace talvero
