// Capture, device listing, playback checks and cues against a real private
// sound server.
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/audio/SoundServer.h"

#include "AudioTestSignals.h"
#include "SeededOrders.h"
#include "SoundServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using platform::audio::AudioCaptureSource;
using platform::audio::AudioError;
using platform::audio::AudioPCMBuffer;
using platform::audio::CaptureAccess;

// Collects what a tap receives.
struct TapRecording {
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<std::uint32_t> frameLengths;
    std::vector<platform::audio::AudioFormat> formats;

    AudioCaptureSource::Tap tap() {
        return [this](const AudioPCMBuffer& buffer) {
            std::lock_guard lock(mutex);
            const float* data = buffer.floatChannelData()[0];
            samples.insert(samples.end(), data, data + buffer.frameLength() * buffer.format().channelCount);
            frameLengths.push_back(buffer.frameLength());
            formats.push_back(buffer.format());
        };
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return samples.size();
    }
};

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.ready()) GTEST_FAIL() << "the private sound server did not start";
    }
    tvtest::SoundServerFixture server_;
    tvtest::ScratchDir scratch_;
};

TEST_F(SoundServerTest, ListsInputSourcesButNotMonitors) {
    const auto sources = platform::audio::listSoundServerSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].name, "pipe");
    EXPECT_EQ(sources[0].channels, 1u);
    EXPECT_FALSE(sources[0].description.empty());
}

TEST_F(SoundServerTest, CapturesTheToneWrittenIntoThePipeInWholeTapBuffers) {
    auto capture = platform::audio::makeSoundServerCapture("capture test");
    EXPECT_EQ(capture->access(), CaptureAccess::granted);
    capture->selectSource("pipe");
    const auto format = capture->inputFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->sampleRate, 48000.0);
    EXPECT_EQ(format->channelCount, 1u);

    const auto tone = audiotest::sine(440.0, 48000.0, 48000, 0.25f);
    TapRecording recording;
    auto writer = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server_.writeToPipe(tone);
    });
    capture->start(recording.tap(), [] {});  // returns once the first buffer is in
    EXPECT_GT(recording.size(), 0u);
    writer.get();
    const std::size_t whole = tone.size() / AudioCaptureSource::tapFrames * AudioCaptureSource::tapFrames;
    EXPECT_TRUE(tvtest::eventually([&] { return recording.size() >= whole; }));
    capture->stop();

    std::lock_guard lock(recording.mutex);
    for (auto frames : recording.frameLengths) EXPECT_EQ(frames, AudioCaptureSource::tapFrames);
    for (const auto& f : recording.formats) EXPECT_TRUE(f.interleaved && f.sampleRate == 48000.0);
    EXPECT_GT(audiotest::tonePower(recording.samples, 440.0, 48000.0),
              100.0 * audiotest::tonePower(recording.samples, 1000.0, 48000.0));
    float peak = 0.0f;
    for (float s : recording.samples) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.25f, 0.01f);
}

TEST_F(SoundServerTest, StartFailsWhenNoAudioArrives) {
    auto capture = platform::audio::makeSoundServerCapture("silent test");
    TapRecording recording;
    try {
        capture->start(recording.tap(), [] {});
        FAIL() << "start returned without audio";
    } catch (const AudioError& error) {
        EXPECT_EQ(error.code(), AudioError::Code::noAudio);
    }
    capture->stop();  // already stopped: nothing happens
}

// Feeds the "pipe" input in real time, 20 ms at a time, with `value` (as it
// is at each chunk) in every sample, until the object goes; what a full pipe
// cannot take is dropped.
class PipeFeeder {
public:
    PipeFeeder(const tvtest::SoundServerFixture& server, const std::atomic<std::int16_t>& value)
        : writer_([path = server.pipePath(), &value](std::stop_token stop) {
              const int pipe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              std::vector<std::int16_t> chunk(960);
              for (auto at = std::chrono::steady_clock::now(); !stop.stop_requested() && pipe >= 0;
                   at += std::chrono::milliseconds(20)) {
                  std::this_thread::sleep_until(at);
                  std::fill(chunk.begin(), chunk.end(), value.load());
                  [[maybe_unused]] const auto written = ::write(pipe, chunk.data(), chunk.size() * sizeof(std::int16_t));
              }
              if (pipe >= 0) ::close(pipe);
          }) {}

private:
    std::jthread writer_;
};

// A source that exists but sends nothing (a pipe nobody writes), or only
// zeros (a muted or dead microphone), is granted by the server; only
// listening finds it silent, and says which of the two it got (the log
// tells a source that is not fed from one fed silence). Fed with sound, the
// same source is heard.
TEST_F(SoundServerTest, HearingFindsASourceThatSendsNothingOrOnlyZeros) {
    auto capture = platform::audio::makeSoundServerCapture("hearing test");
    EXPECT_EQ(capture->status().access, CaptureAccess::granted);
    const auto silent = capture->hear();
    EXPECT_EQ(silent.access, CaptureAccess::silent) << silent.failure;
    EXPECT_NE(silent.failure.find("no audio arrived"), std::string::npos) << silent.failure;
    {
        const std::atomic<std::int16_t> zero = 0;
        const PipeFeeder zeros(server_, zero);
        const auto zeroed = capture->hear();
        EXPECT_EQ(zeroed.access, CaptureAccess::silent) << "only zeros came: " << zeroed.failure;
        EXPECT_NE(zeroed.failure.find("only zeros arrived"), std::string::npos) << zeroed.failure;
    }
    {
        const std::atomic<std::int16_t> loud = 4000;
        const PipeFeeder sound(server_, loud);
        const auto heard = capture->hear();
        EXPECT_EQ(heard.access, CaptureAccess::granted) << heard.failure;
    }
}

// What the server tells its subscribers, as `pactl subscribe` prints it,
// from a change made once it listens on.
class ServerEvents {
public:
    ServerEvents(const tvtest::SoundServerFixture& server, const tvtest::ScratchDir& scratch)
        : server_(server), path_((scratch / "events").string()),
          subscriber_(server.spawn("exec stdbuf -oL pactl subscribe > " + path_ + " 2>/dev/null")) {}
    ~ServerEvents() { tvtest::SoundServerFixture::stopProcess(subscriber_); }
    ServerEvents(const ServerEvents&) = delete;
    ServerEvents& operator=(const ServerEvents&) = delete;

    // Subscribed once it tells of a change made after it started.
    bool listening() const {
        return tvtest::eventually([&] {
            return server_.run("pactl set-sink-mute out toggle") == 0 && count("'change' on sink") >= 1;
        });
    }
    std::size_t count(const std::string& what) const {
        const std::string log = server_.capture("cat " + path_);
        std::size_t found = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++found;
        return found;
    }
    // Every stream opened on a source has been told closed; how many were opened.
    std::size_t streamsOnceClosed(std::size_t before) const {
        std::size_t opened = 0;
        tvtest::eventually([&] {
            opened = count("'new' on source-output");
            return opened > before && count("'remove' on source-output") == opened;
        });
        return opened - before;
    }

private:
    const tvtest::SoundServerFixture& server_;
    std::string path_;
    pid_t subscriber_;
};

// Places that check while another check listens take what it heard: the
// source is opened no more than for one check, whatever their number and
// moments (TV_HEARING_SEED, TV_HEARING_ORDERS; a failure names its seed).
TEST_F(SoundServerTest, ChecksMadeWhileOneListensTakeItsAnswerWithOneStream) {
    const tvtest::SeededOrders orders("TV_HEARING", 3);
    const ServerEvents events(server_, scratch_);
    ASSERT_TRUE(events.listening());

    auto capture = platform::audio::makeSoundServerCapture("shared hearing test");
    ASSERT_EQ(capture->status().access, CaptureAccess::granted);
    // What one check alone opens (it listens again to a source that sent nothing).
    const std::size_t streamsBefore = events.count("'new' on source-output");
    ASSERT_EQ(capture->hear().access, CaptureAccess::silent);
    const std::size_t streamsOfOne = events.streamsOnceClosed(streamsBefore);
    ASSERT_GE(streamsOfOne, 1u);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (TV_HEARING_SEED)");
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const std::size_t before = events.count("'new' on source-output");
        // The pipe sends nothing, so a listen lasts its whole wait; the
        // others come within its first second.
        const std::size_t callers = 2 + random() % 3;
        std::vector<std::chrono::milliseconds> delays{std::chrono::milliseconds(0)};
        for (std::size_t i = 1; i < callers; ++i) delays.emplace_back(random() % 900);
        std::vector<std::future<platform::audio::CaptureStatus>> answers;
        for (const auto delay : delays) {
            answers.push_back(std::async(std::launch::async, [&capture, delay] {
                std::this_thread::sleep_for(delay);
                return capture->hear();
            }));
        }
        for (auto& answer : answers) EXPECT_EQ(answer.get().access, CaptureAccess::silent);
        EXPECT_EQ(events.streamsOnceClosed(before), streamsOfOne)
            << callers << " checks opened the source more often than one does";
    }
}

// A microphone just plugged in, made default or woken from suspend may send
// zeros while its device starts, for as long as a whole listen: it is still
// heard once it sends sound. One that sends only zeros (muted) is silent.
// On both servers; the zeros last until the first listen's stream is closed.
class HearingOnEachServer : public ::testing::TestWithParam<tvtest::SoundServerProgram> {};

TEST_P(HearingOnEachServer, ZerosWhileTheSourceStartsAreNotSilenceButOnlyZerosAre) {
    if (!tvtest::SoundServerFixture::installed(GetParam())) GTEST_SKIP() << "this sound server is not installed";
    const tvtest::SoundServerFixture server({GetParam()});
    ASSERT_TRUE(server.ready()) << "the private sound server did not start";
    const tvtest::ScratchDir scratch;
    const ServerEvents events(server, scratch);
    ASSERT_TRUE(events.listening());
    auto capture = platform::audio::makeSoundServerCapture("starting source test");
    ASSERT_EQ(capture->status().access, CaptureAccess::granted);

    struct Case {
        const char* what;
        bool soundAfterFirstListen;
        CaptureAccess expected;
    };
    // Only zeros first: what a pipe still holds after a feeder goes is heard by the next listen.
    for (const Case& one : {Case{"only zeros", false, CaptureAccess::silent},
                            Case{"zeros through the first listen, then sound", true, CaptureAccess::granted}}) {
        SCOPED_TRACE(one.what);
        const std::size_t before = events.count("'remove' on source-output");
        std::atomic<std::int16_t> value = 0;
        const PipeFeeder feeder(server, value);
        std::jthread firstListenEnds([&](std::stop_token stop) {
            while (!stop.stop_requested() && one.soundAfterFirstListen) {
                if (events.count("'remove' on source-output") > before) {
                    value = 4000;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const auto heard = capture->hear();
        EXPECT_EQ(heard.access, one.expected) << heard.failure;
    }
}

// PipeWire without its session manager answers and lists its sources, but
// has no default source and links no stream to one: a read, a check and a
// start each say it links no recording (not that it did not answer, nor
// that it is ready), until its session manager runs; then they hear.
TEST(SoundServerWithoutSessionManager, AReadACheckAndAStartSayItLinksNoRecordingUntilItsSessionManagerRuns) {
    if (!tvtest::SoundServerFixture::installed(tvtest::SoundServerProgram::pipewire)) {
        GTEST_SKIP() << "PipeWire is not installed";
    }
    tvtest::SoundServerFixture server({.program = tvtest::SoundServerProgram::pipewire, .sessionManager = false});
    ASSERT_TRUE(server.ready()) << "the private sound server did not start";
    auto capture = platform::audio::makeSoundServerCapture("no session manager test");
    const auto status = capture->status();
    ASSERT_EQ(status.access, CaptureAccess::notLinked) << status.failure;
    EXPECT_EQ(status.source, "pipe");
    EXPECT_NE(status.failure.find("connected the recording to no microphone"), std::string::npos) << status.failure;
    const auto heard = capture->hear();
    EXPECT_EQ(heard.access, CaptureAccess::notLinked) << heard.failure;
    EXPECT_NE(heard.failure.find("connected the recording to no microphone"), std::string::npos) << heard.failure;
    TapRecording recording;
    try {
        capture->start(recording.tap(), [] {});
        ADD_FAILURE() << "a stream nothing links started";
    } catch (const AudioError& error) {
        EXPECT_EQ(error.code(), AudioError::Code::notLinked) << error.what();
        EXPECT_EQ(std::string(error.what()).find("did not answer"), std::string::npos) << error.what();
    }
    EXPECT_EQ(capture->status().access, CaptureAccess::notLinked) << "the server still answers, and links nothing";

    // The way out taken: the same capture hears the microphone, no restart.
    ASSERT_TRUE(server.startSessionManager()) << "the session manager did not choose a default source";
    const std::atomic<std::int16_t> sound = 4000;
    const PipeFeeder feeder(server, sound);
    const auto linked = capture->status();
    EXPECT_EQ(linked.access, CaptureAccess::granted) << linked.failure;
    const auto heardNow = capture->hear();
    EXPECT_EQ(heardNow.access, CaptureAccess::granted) << heardNow.failure;
}

INSTANTIATE_TEST_SUITE_P(Servers, HearingOnEachServer,
                         ::testing::Values(tvtest::SoundServerProgram::pulseaudio, tvtest::SoundServerProgram::pipewire),
                         [](const auto& info) {
                             return std::string(info.param == tvtest::SoundServerProgram::pulseaudio ? "PulseAudio"
                                                                                                     : "PipeWire");
                         });

TEST_F(SoundServerTest, UnknownSourceKeepsTheDefaultAndSuspendingInterrupts) {
    auto capture = platform::audio::makeSoundServerCapture("interruption test");
    capture->selectSource("no-such-source");
    ASSERT_TRUE(capture->inputFormat());

    std::atomic<int> interruptions = 0;
    TapRecording recording;
    auto writer = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server_.writeToPipe(audiotest::sine(300.0, 48000.0, 9600, 0.2f));
    });
    // The handler stops the capture, as the application does: no deadlock.
    capture->start(recording.tap(), [&] {
        ++interruptions;
        capture->stop();
    });
    writer.get();
    EXPECT_EQ(server_.run("pactl suspend-source pipe 1"), 0);
    EXPECT_TRUE(tvtest::eventually([&] { return interruptions.load() >= 1; }));
    capture.reset();
}

TEST_F(SoundServerTest, OtherProcessPlayingIsSeenAndOurOwnCuesAreNot) {
    EXPECT_FALSE(platform::audio::isOtherProcessPlaying());

    platform::audio::SoundPlayer player("cue test");
    auto clip = std::make_shared<platform::audio::SoundClip>();
    clip->format = platform::audio::AudioFormat{44100.0, 1, platform::audio::CommonFormat::float32, true};
    clip->samples = audiotest::sine(880.0, 44100.0, 44100 * 3, 0.2f);
    ASSERT_TRUE(player.play("start", clip, 1.5));
    ASSERT_TRUE(player.play("start", clip, 0.5));  // restarts: one stream, not two
    auto streamCount = [&] {
        const auto inputs = server_.capture("pactl list short sink-inputs");
        return std::count(inputs.begin(), inputs.end(), '\n');
    };
    EXPECT_TRUE(tvtest::eventually([&] { return streamCount() == 1; })) << streamCount();
    EXPECT_FALSE(platform::audio::isOtherProcessPlaying());
    player.stop("start");

    const pid_t other = server_.spawn("exec pacat --playback -d out --format=s16le --rate=16000 --channels=1 < /dev/zero");
    EXPECT_TRUE(tvtest::eventually([] { return platform::audio::isOtherProcessPlaying(); }));
    tvtest::SoundServerFixture::stopProcess(other);
    EXPECT_TRUE(tvtest::eventually([] { return !platform::audio::isOtherProcessPlaying(); }));
}

TEST(SoundServerAbsentTest, EveryQuestionHasItsNoServerAnswer) {
    tvtest::ScratchDir scratch;
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous ? previous : "";
    ::setenv("PULSE_SERVER", ("unix:" + (scratch / "missing").string()).c_str(), 1);

    auto capture = platform::audio::makeSoundServerCapture("absent test");
    const auto status = capture->status();
    EXPECT_EQ(status.access, CaptureAccess::noServer);
    EXPECT_EQ(status.failure, "Connection refused");  // the server's own words, for the user
    EXPECT_FALSE(capture->inputFormat());
    EXPECT_THROW(capture->start([](const AudioPCMBuffer&) {}, [] {}), AudioError);
    EXPECT_TRUE(platform::audio::listSoundServerSources().empty());
    EXPECT_FALSE(platform::audio::isOtherProcessPlaying());
    platform::audio::SoundPlayer player("absent test");
    auto clip = std::make_shared<platform::audio::SoundClip>();
    clip->format = platform::audio::AudioFormat::monoFloat(16000.0);
    clip->samples.assign(1600, 0.1f);
    EXPECT_FALSE(player.play("start", clip, 1.0));

    if (previous) {
        ::setenv("PULSE_SERVER", saved.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
}

}  // namespace
