// The recorder and the device functions on a real private sound server.
#include "talvero/AudioDevices.h"
#include "talvero/AudioRecorder.h"

#include "CaptureTestSignals.h"

#include "platform/audio/AudioCapture.h"

#include <SoundServerFixture.h>
#include <gtest/gtest.h>

#include <future>

namespace {

class SoundServerCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.ready()) GTEST_FAIL() << "the private sound server did not start";
    }
    tvtest::SoundServerFixture server_;
};

TEST_F(SoundServerCoreTest, DevicesAreTheInputSourcesFoundByTheirName) {
    const auto devices = talvero::listInputDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].uid, "pipe");
    EXPECT_EQ(talvero::findInputDevice("pipe"), devices[0]);
    EXPECT_FALSE(talvero::findInputDevice(""));
    EXPECT_FALSE(talvero::findInputDevice("out.monitor"));
    EXPECT_FALSE(talvero::isOtherAudioPlaying());
}

TEST_F(SoundServerCoreTest, TheRecordingHoldsTheToneSpokenIntoTheDevice) {
    tvtest::ScratchDir folder;
    talvero::AudioRecorder recorder(platform::audio::makeSoundServerCapture("recorder test"),
                                    talvero::Clock::system(), folder.path());
    // 1.2 s of 500 Hz at 48 kHz, written once the stream listens.
    const auto tone = capturetest::tone(500.0, 48000, 57600, 0.3f);
    auto writer = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server_.writeToPipe(tone);
    });
    recorder.start(std::string("pipe"), 1.0);
    writer.get();
    // The pipe has handed everything over once writeToPipe returns; give the
    // stream a moment to deliver it.
    for (int i = 0; i < 200 && recorder.speechActivity().latestRMS == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto result = recorder.stop();
    ASSERT_TRUE(result);
    const auto samples = capturetest::readMono(result->url);
    EXPECT_EQ(capturetest::fileRate(result->url), 16000.0);
    // Whole 2,048-frame buffers of the 57,600 frames: 28 buffers, 19,115 at 16 kHz.
    EXPECT_NEAR(static_cast<double>(samples.size()), 57344.0 / 3.0, 64.0);
    EXPECT_GT(capturetest::tonePower(samples, 500.0, 16000), 100 * capturetest::tonePower(samples, 1200.0, 16000));
    EXPECT_NEAR(result->peak, 0.3f, 0.02f);
}

}  // namespace
