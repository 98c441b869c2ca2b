/*
 * Drives AudioRecorder from a BufferCaptureSource and a ManualClock, so the tests need neither a
 * microphone nor real waiting. A test appends samples to the source, starts the recorder, feeds
 * the audio in buffers of 2048 frames and reads the resulting files back. Audio and time move
 * separately: feeding does not advance the clock, so durations and the spacing of levels are set
 * by the test. Recorders write into a scratch folder, where leftover files can be counted.
 */
#include "talvero/AudioRecorder.h"

#include "CaptureTestSignals.h"
#include "TapConversion.h"

#include "platform/audio/BufferCaptureSource.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using platform::audio::AudioFormat;
using platform::audio::BufferCaptureSource;
using platform::audio::CommonFormat;
using talvero::AudioRecorder;
using talvero::RecorderError;

class AudioRecorderTest : public ::testing::Test {
protected:
    std::shared_ptr<BufferCaptureSource> makeSource(double rate, unsigned channels) {
        return std::make_shared<BufferCaptureSource>(AudioFormat{rate, channels, CommonFormat::float32, true});
    }
    // The source is shared: the recorder reads from it while the test keeps its own pointer to
    // feed and interrupt it.
    std::unique_ptr<AudioRecorder> makeRecorder(std::shared_ptr<BufferCaptureSource> source) {
        return std::make_unique<AudioRecorder>(std::move(source), clock_, folder_.path());
    }
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_.path()), {}));
    }

    tvtest::ScratchDir folder_;
    std::shared_ptr<talvero::ManualClock> clock_ = std::make_shared<talvero::ManualClock>();
};

TEST_F(AudioRecorderTest, ConvertsEachDeviceFormatToSixteenKilohertzAndWritesEverySample) {
    struct Case {
        double rate;
        unsigned channels;
    };
    for (const Case c : {Case{48000, 2}, Case{44100, 1}}) {
        SCOPED_TRACE(c.rate);
        auto source = makeSource(c.rate, c.channels);
        source->append(capturetest::tone(440.0, c.rate, static_cast<std::size_t>(c.rate * 2), 0.4f, c.channels));
        auto recorder = makeRecorder(source);
        recorder->start(std::nullopt, 1.0);
        source->feedAll();
        clock_->advance(2500ms);
        const auto result = recorder->stop();
        ASSERT_TRUE(result);

        EXPECT_DOUBLE_EQ(result->duration, 2.5);  // the clock, not the sample count
        EXPECT_EQ(result->url.filename().string().rfind("talvero-voice-", 0), 0u);
        struct stat info {};
        ASSERT_EQ(::stat(result->url.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(capturetest::fileRate(result->url), 16000.0);
        const auto written = capturetest::readMono(result->url);
        EXPECT_EQ(static_cast<std::int64_t>(written.size()), result->sampleCount);
        // Whole tap buffers only: what the source delivered, converted.
        const double delivered = std::floor(c.rate * 2 / 2048) * 2048 / c.rate * 16000;
        // 2 s at 48 kHz are 96000 frames, or 46 whole buffers with 94208 frames, which become
        // about 31403 samples. At 44.1 kHz 43 buffers give about 31951. The 64 samples of
        // tolerance are for the resampler.
        EXPECT_NEAR(static_cast<double>(written.size()), delivered, 64.0);
        EXPECT_GT(capturetest::tonePower(written, 440.0, 16000.0), 100 * capturetest::tonePower(written, 1000.0, 16000.0));
        EXPECT_NEAR(result->peak, 0.4f, 0.02f);
    }
}

TEST_F(AudioRecorderTest, GainIsClampedAndSamplesStayInRange) {
    // Sensitivity is held between 0.2 and 3: 5.0 becomes 3, 0.1 becomes 0.2, and 1.3 passes
    // unchanged.
    for (const auto& [sensitivity, gain] : std::vector<std::pair<double, float>>{{5.0, 3.0f}, {0.1, 0.2f}, {1.3, 1.3f}}) {
        auto source = makeSource(16000, 1);
        // 16384 frames are exactly eight buffers, so no remainder is left undelivered. At a gain
        // of 3 the 0.9 tone would reach 2.7, which makes the limit of 1 in the written file
        // matter.
        source->append(capturetest::tone(200.0, 16000, 16384, 0.9f));
        auto recorder = makeRecorder(source);
        recorder->start(std::nullopt, sensitivity);
        EXPECT_FLOAT_EQ(recorder->gain(), gain);
        source->feedAll();
        const auto result = recorder->stop();
        ASSERT_TRUE(result);
        const auto written = capturetest::readMono(result->url);
        EXPECT_LE(capturetest::peakOf(written), 1.0f);
        EXPECT_FLOAT_EQ(result->peak, std::min(1.0f, capturetest::peakOf(written)));
        // Stopping puts the gain back to 1, whatever the sensitivity was.
        EXPECT_FLOAT_EQ(recorder->gain(), 1.0f);  // idle
    }
}

TEST_F(AudioRecorderTest, RingKeepsTheLatestSixtySecondsAndTheFileKeepsEverything) {
    auto source = makeSource(16000, 1);
    // One second more than the ring holds, so its oldest samples must be overwritten while the
    // file goes on growing.
    source->append(capturetest::constant(16000 * 61, 0.6f));
    auto recorder = makeRecorder(source);
    recorder->start(std::nullopt, 1.0);
    source->feedAll();
    // Asks for more than the ring can give; the answer is the full ring and not a failure. It is
    // taken before the stop, while the recording runs.
    const auto preview = recorder->recentAudioFile(61.0);
    ASSERT_TRUE(preview);
    EXPECT_EQ(capturetest::readMono(*preview).size(), AudioRecorder::ringSamples);
    const auto result = recorder->stop();
    ASSERT_TRUE(result);
    // Integer division from left to right rounds down to whole buffers: 976000 samples hold 476 of
    // them, or 974848 samples.
    EXPECT_EQ(capturetest::readMono(result->url).size(), 16000u * 61 / 2048 * 2048);
}

// A preview is the end of the recording, with trailing quiet trimmed and weak sound amplified. Too
// little audio or near silence gives none. The source already runs at 16 kHz in one channel, so
// lengths can be compared exactly.
TEST_F(AudioRecorderTest, PreviewRules) {
    struct Case {
        const char* name;
        std::vector<float> audio;
        double seconds;
        std::optional<std::size_t> length;  // nothing: no preview
        float peak;                         // of the preview
    };
    // Lengths are multiples of 2048 so that all of the audio is delivered: 20480 loud samples are
    // 10 buffers, and the 28672 quiet ones after them 14.
    std::vector<float> loudThenQuiet = capturetest::constant(20480, 0.6f);
    loudThenQuiet.resize(20480 + 28672, 0.0f);
    // Trimming would leave 4096 + 2400 = 6496 samples, under the 8000 that a trimmed preview must
    // have, so all 32768 stay.
    std::vector<float> shortLoud = capturetest::constant(4096, 0.6f);
    shortLoud.resize(4096 + 28672, 0.0f);
    // Three seconds asked are 3 x 16000 = 48000 samples. Weak sound is raised by 11 in one case,
    // 0.05 to 0.55, and by the upper limit of 12 in the other, 0.01 to 0.12; a peak of 0.6 is left
    // alone. The first case has 6144 samples, or 0.384 s, which is too short for a preview.
    const Case cases[] = {
        {"0.4 s of speech", capturetest::constant(6144, 0.3f), 3.0, std::nullopt, 0},
        {"ten seconds, three asked", capturetest::constant(160000 - 160000 % 2048, 0.6f), 3.0, 48000, 0.6f},
        {"trimmed 2,400 after the last loud sample", loudThenQuiet, 10.0, 20480 + 2400, 0.6f},
        {"a cut under 8,000 keeps everything", shortLoud, 10.0, 4096 + 28672, 0.6f},
        {"quiet: times 11", capturetest::constant(10240, 0.05f), 3.0, 10240, 0.55f},
        {"very quiet: times 12 at most", capturetest::constant(10240, 0.01f), 3.0, 10240, 0.12f},
        {"silence", capturetest::constant(10240, 0.0005f), 3.0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = makeSource(16000, 1);
        source->append(c.audio);
        auto recorder = makeRecorder(source);
        recorder->start(std::nullopt, 1.0);
        source->feedAll();
        const auto preview = recorder->recentAudioFile(c.seconds);
        // Stops the test on a mismatch, because the lines below read the preview and the expected
        // length.
        ASSERT_EQ(preview.has_value(), c.length.has_value());
        if (preview) {
            EXPECT_EQ(preview->filename().string().rfind("talvero-preview-", 0), 0u);
            const auto samples = capturetest::readMono(*preview);
            EXPECT_EQ(samples.size(), *c.length);
            EXPECT_NEAR(capturetest::peakOf(samples), c.peak, 1e-5f);
        }
        recorder->cancel();
    }
}

TEST_F(AudioRecorderTest, LevelsAreThrottledAndEndWithZero) {
    auto source = makeSource(16000, 1);
    // Ten buffers: one is taken by the start and nine are fed by the loop.
    source->append(capturetest::constant(2048 * 10, 0.0012f));
    auto recorder = makeRecorder(source);
    std::vector<float> levels;
    recorder->setOnLevel([&](float level) { levels.push_back(level); });
    EXPECT_FALSE(recorder->stop());  // idle: no result, no level
    EXPECT_TRUE(levels.empty());

    recorder->start(std::nullopt, 1.0);  // the first buffer arrives inside start, at t = 0
    // The buffers arrive 20 ms apart, up to 180 ms. The one at 60 ms is too close to the report at
    // 0, so 80 ms is next; 140 ms is again only 60 ms later, so 160 ms follows.
    for (int i = 0; i < 9; ++i) {
        clock_->advance(20ms);
        source->feed(1);
    }
    recorder->stop();
    // Reports at 0, 80 and 160 ms (more than 70 ms apart), then 0.
    ASSERT_EQ(levels.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(levels[i], 0.354f, 0.002f);
    // The closing zero comes from the stop, so a meter does not hang at the last level.
    EXPECT_EQ(levels[3], 0.0f);
}

TEST(DisplayLevelTest, FollowsTheMeterCurve) {
    // The curve is flat at both ends: silence still shows 0.0796, and from 0.0068 at the latest
    // the level is 1. The middle row is the loudness that the throttling test feeds, with the
    // level it expects.
    const std::pair<float, float> table[] = {{0.0f, 0.0796f}, {0.0001f, 0.0796f}, {0.0012f, 0.354f},
                                             {0.0068f, 1.0f}, {0.5f, 1.0f}};
    for (const auto& [rms, level] : table) EXPECT_NEAR(talvero::displayLevel(rms), level, 0.001f) << rms;
}

TEST_F(AudioRecorderTest, SecondStartKeepsTheRunningRecordingAndCancelDeletesIt) {
    auto source = makeSource(16000, 1);
    source->append(capturetest::constant(2048 * 4, 0.1f));
    auto recorder = makeRecorder(source);
    recorder->start(std::nullopt, 1.0);
    const auto startedAt = recorder->startedAt();
    clock_->advance(1s);
    // A later time and another sensitivity are given on purpose: had this start taken effect,
    // startedAt, the gain or the number of files would differ.
    recorder->start(std::nullopt, 2.0);
    EXPECT_EQ(recorder->startedAt(), startedAt);
    EXPECT_FLOAT_EQ(recorder->gain(), 1.0f);
    EXPECT_EQ(filesInFolder(), 1u);
    recorder->cancel();
    EXPECT_EQ(filesInFolder(), 0u);
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(AudioRecorderTest, StartFailuresLeaveTheRecorderIdleAndNoFile) {
    struct Case {
        const char* name;
        // Runs before the recorder is made, so the fault is already in place when start is called.
        std::function<void(BufferCaptureSource&)> arrange;
        RecorderError::Code code;
        std::string message;
    };
    const Case cases[] = {
        {"refused", [](BufferCaptureSource& s) { s.setAccess(platform::audio::CaptureAccess::denied); },
         RecorderError::Code::permissionDenied, ""},
        {"no sound server", [](BufferCaptureSource& s) { s.setAccess(platform::audio::CaptureAccess::noServer); },
         RecorderError::Code::noInputDevice, "No microphone is available. Connect an input and try again."},
        {"no input", [](BufferCaptureSource& s) { s.setFormat(std::nullopt); }, RecorderError::Code::noInputDevice,
         ""},
        // The microphone is named, with what to do.
        {"stream refused",
         [](BufferCaptureSource& s) {
             s.setDescription("USB Headset Mono");
             s.failNextStart("device busy");
         },
         RecorderError::Code::engineFailed,
         "Could not record from \"USB Headset Mono\": device busy. Check that it is plugged in and not muted, or "
         "choose another microphone in Settings (Quick start)."},
        {"no audio from an unnamed source",
         [](BufferCaptureSource& s) {
             s.setDescription("");
             s.failNextStart("no audio arrived from the input source");
         },
         RecorderError::Code::engineFailed,
         "Could not record from the microphone: no audio arrived from the input source. Check that it is plugged in "
         "and not muted, or choose another microphone in Settings (Quick start)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = makeSource(48000, 1);
        source->append(capturetest::constant(4096, 0.1f));
        c.arrange(*source);
        auto recorder = makeRecorder(source);
        try {
            recorder->start(std::nullopt, 1.0);
            // Needed because a start that throws nothing would otherwise skip the handler and let
            // the case pass.
            FAIL() << "started";
        } catch (const RecorderError& error) {
            EXPECT_EQ(error.code(), c.code);
            // Rows without a message check the code alone.
            if (!c.message.empty()) {
                EXPECT_EQ(error.what(), c.message);
            }
        }
        EXPECT_FALSE(recorder->isRecording());
        // Whatever a failed start had already created must be gone, so that repeated attempts do
        // not fill the folder.
        EXPECT_EQ(filesInFolder(), 0u);
    }
}

TEST_F(AudioRecorderTest, DeviceChoiceAndInterruptionReachTheSource) {
    auto source = makeSource(16000, 1);
    // The one name the source accepts; "unplugged" below is not among the known ones.
    source->setKnownSources({"usb-mic"});
    source->append(capturetest::constant(4096, 0.1f));
    auto recorder = makeRecorder(source);
    int interruptions = 0;
    recorder->setOnInterruption([&] { ++interruptions; });
    recorder->start(std::string("usb-mic"), 1.0);
    EXPECT_EQ(source->selectedSource(), "usb-mic");
    source->interrupt();
    EXPECT_EQ(interruptions, 1);
    EXPECT_TRUE(recorder->isRecording());  // the core decides what to do
    // Ends the first recording, since a start during a running one is ignored and would not try
    // the new device.
    recorder->stop();
    recorder->start(std::string("unplugged"), 1.0);
    // A device that is not known does not make the start fail; the source keeps its earlier
    // selection.
    EXPECT_EQ(source->selectedSource(), "usb-mic");
    recorder->cancel();
}

}  // namespace
