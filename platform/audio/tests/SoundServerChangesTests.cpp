// A capture source and a source watch made once, as the application makes
// them, while the sound server changes under them in seeded random orders:
// it starts late, stops and starts again, microphones are plugged in and
// pulled out, the default source changes (to an output's monitor too), a
// source is picked, the server hangs (its processes stopped: the watch tells
// of it, and every question is answered "not answering" within a few
// seconds, not libpulse's half minute) and goes on. After each change the capture's status is what a start
// finds, the watch has told of the change, and where an input exists a
// start records from the one it should (each input plays its own tone).
// On PulseAudio and on PipeWire's pulse server.
//
// TV_SOUND_SERVER_SEED sets the first seed, TV_SOUND_SERVER_ORDERS how many
// orders each server runs (default 2).
#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/SoundServer.h"
#include "platform/audio/SoundServerSourceWatch.h"

#include "AudioTestSignals.h"
#include "SeededOrders.h"
#include "SoundServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace sound_server_changes {

using platform::audio::AudioCaptureSource;
using platform::audio::AudioPCMBuffer;
using platform::audio::CaptureAccess;
using tvtest::SoundServerProgram;

constexpr int kRate = tvtest::SoundServerFixture::pipeRate;
// Each microphone's tone, so a recording tells which one it came from.
const std::map<std::string, double> kTones{{"desk", 440.0}, {"headset", 1250.0}};

// Plays every plugged microphone's tone into its pipe in real time while it lives.
class Tones {
public:
    Tones(const tvtest::SoundServerFixture& server, std::vector<std::string> inputs)
        : thread_([&server, inputs = std::move(inputs)](std::stop_token stop) {
              sigset_t pipeSignal;
              sigemptyset(&pipeSignal);
              sigaddset(&pipeSignal, SIGPIPE);
              pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
              std::map<std::string, int> pipes;
              std::uint64_t at = 0;
              constexpr std::size_t chunk = kRate / 50;
              const auto started = std::chrono::steady_clock::now();
              for (std::uint64_t n = 0; !stop.stop_requested(); ++n, at += chunk) {
                  std::this_thread::sleep_until(started + n * std::chrono::milliseconds(20));
                  for (const auto& name : inputs) {
                      int& pipe = pipes.try_emplace(name, -1).first->second;
                      if (pipe < 0) pipe = ::open(server.pipePath(name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      if (pipe < 0) continue;
                      std::vector<std::int16_t> pcm(chunk);
                      for (std::size_t i = 0; i < chunk; ++i) {
                          pcm[i] = static_cast<std::int16_t>(
                              8000.0 * std::sin(2.0 * std::numbers::pi * kTones.at(name) * double(at + i) / kRate));
                      }
                      // A full pipe (nobody reads it) drops the chunk, as a microphone's sound is lost.
                      if (::write(pipe, pcm.data(), pcm.size() * sizeof(std::int16_t)) < 0 && errno == EPIPE) {
                          ::close(pipe);
                          pipe = -1;
                      }
                  }
              }
              for (auto& [name, pipe] : pipes) {
                  if (pipe >= 0) ::close(pipe);
              }
          }) {}

private:
    std::jthread thread_;
};

// What the computer's sound is, as the test made it.
struct World {
    bool running = false;
    std::vector<std::string> plugged;
    std::string selected;  // picked by the user; may be unplugged now

    bool hasInput() const { return running && !plugged.empty(); }
    CaptureAccess access() const {
        if (!running) return CaptureAccess::noServer;
        return plugged.empty() ? CaptureAccess::noInput : CaptureAccess::granted;
    }
    bool isPlugged(const std::string& name) const {
        return std::find(plugged.begin(), plugged.end(), name) != plugged.end();
    }
};

struct Step {
    enum class Kind { start, stop, plugIn, unplug, defaultToInput, defaultToMonitor, pick, stuck } kind;
    std::string name;
};

std::string describe(const Step& step) {
    switch (step.kind) {
        case Step::Kind::start: return "start the server";
        case Step::Kind::stop: return "stop the server";
        case Step::Kind::plugIn: return "plug in " + step.name;
        case Step::Kind::unplug: return "pull out " + step.name;
        case Step::Kind::defaultToInput: return "make " + step.name + " the default";
        case Step::Kind::defaultToMonitor: return "make the output's monitor the default";
        case Step::Kind::pick: return "pick " + step.name;
        case Step::Kind::stuck: return "the server hangs, then goes on";
    }
    return "?";
}

// One of the steps that can be taken in this world.
Step nextStep(const World& world, std::mt19937& random) {
    std::vector<Step> choices;
    choices.push_back({world.running ? Step::Kind::stop : Step::Kind::start, {}});
    for (const auto& [name, tone] : kTones) {
        choices.push_back({world.isPlugged(name) ? Step::Kind::unplug : Step::Kind::plugIn, name});
        if (world.running && world.isPlugged(name)) choices.push_back({Step::Kind::defaultToInput, name});
        choices.push_back({Step::Kind::pick, name});
    }
    if (world.running) choices.push_back({Step::Kind::defaultToMonitor, {}});
    if (world.running) choices.push_back({Step::Kind::stuck, {}});
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
}

// The tone that is loudest in a recording.
std::string loudestTone(const std::vector<float>& samples) {
    std::string loudest;
    double most = -1;
    for (const auto& [name, tone] : kTones) {
        const double power = audiotest::tonePower(samples, tone, kRate);
        if (power > most) {
            most = power;
            loudest = name;
        }
    }
    return loudest;
}

class SoundServerChanges : public ::testing::TestWithParam<SoundServerProgram> {};

TEST_P(SoundServerChanges, StatusWatchAndRecordingFollowTheServerInEveryOrder) {
    if (!tvtest::SoundServerFixture::installed(GetParam())) GTEST_SKIP() << "this sound server is not installed";
    const tvtest::SeededOrders orders("TV_SOUND_SERVER", 2);
    int hangs = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        World world;
        world.running = random() % 2 == 0;
        for (const auto& [name, tone] : kTones) {
            if (random() % 2 == 0) world.plugged.push_back(name);
        }
        tvtest::SoundServerFixture server({GetParam(), world.plugged, world.running});
        ASSERT_TRUE(!world.running || server.ready()) << "seed " << seed << ": the server did not start";
        std::atomic<int> told = 0;
        std::atomic<int> unanswered = 0;  // told that the connected server stopped answering
        const auto watch = platform::audio::watchSoundServerSources([&] { ++told; }, [&] { ++unanswered; });
        const auto capture = platform::audio::makeSoundServerCapture("changes test");
        int unansweredTold = 0;  // unanswered as the hangs so far told it
        std::ostringstream path;
        path << "seed " << seed << " (TV_SOUND_SERVER_SEED), " << (world.running ? "running" : "stopped") << " with "
             << world.plugged.size() << " input(s)";

        for (int stepIndex = 0; stepIndex < 8; ++stepIndex) {
            const Step step = nextStep(world, random);
            path << "; " << describe(step);
            SCOPED_TRACE(path.str());
            const std::string defaultBefore = server.defaultSource();
            const int toldBefore = told.load();
            bool changes = true;  // the watch should tell
            switch (step.kind) {
                case Step::Kind::start:
                    ASSERT_TRUE(server.start());
                    world.running = true;
                    break;
                case Step::Kind::stop:
                    server.stop();
                    world.running = false;
                    break;
                case Step::Kind::plugIn:
                    ASSERT_TRUE(server.plugIn(step.name));
                    world.plugged.push_back(step.name);
                    changes = world.running;
                    break;
                case Step::Kind::unplug:
                    ASSERT_TRUE(server.unplug(step.name));
                    std::erase(world.plugged, step.name);
                    changes = world.running;
                    break;
                case Step::Kind::defaultToInput:
                    ASSERT_TRUE(server.setDefaultSource(step.name));
                    changes = defaultBefore != step.name;
                    break;
                case Step::Kind::defaultToMonitor:
                    ASSERT_TRUE(server.setDefaultSource("out.monitor"));
                    changes = defaultBefore != "out.monitor";
                    break;
                case Step::Kind::pick:
                    capture->selectSource(step.name);  // kept only while it exists
                    if (world.hasInput() && world.isPlugged(step.name)) world.selected = step.name;
                    changes = false;
                    break;
                case Step::Kind::stuck: {
                    // It takes connections and answers nothing: each question says so
                    // (libpulse's own limit would end in "no server" after 30 s).
                    ++hangs;
                    const int toldBeforeHang = told.load();
                    const int unansweredBeforeHang = unanswered.load();
                    server.freeze(true);
                    // The watch tells of the hang by itself: the server sends no event then.
                    // That its question went unanswered is told too, so no read need wait
                    // its own bound to find the same.
                    EXPECT_TRUE(tvtest::eventually([&] { return told.load() > toldBeforeHang; })) << "the hang was not told";
                    EXPECT_TRUE(tvtest::eventually([&] { return unanswered.load() > unansweredBeforeHang; }))
                        << "the watch's unanswered question was not told";
                    // Two presses wait together (the first one cancelled, say): the one
                    // question answers both, so the second gets no question of its own
                    // that a server going on just after would answer.
                    std::optional<platform::audio::CaptureStatus> second;
                    std::thread secondPress([&] { second = capture->status(); });
                    const auto stuck = capture->status();
                    EXPECT_EQ(stuck.access, CaptureAccess::notAnswering) << stuck.failure;
                    server.freeze(false);
                    secondPress.join();
                    server.freeze(true);
                    ASSERT_TRUE(second.has_value());
                    EXPECT_EQ(second->access, CaptureAccess::notAnswering) << "a waiting press asked again: " << second->failure;
                    EXPECT_EQ(capture->status().access, CaptureAccess::notAnswering) << "asked again";
                    EXPECT_TRUE(platform::audio::listSoundServerSources().empty());
                    EXPECT_FALSE(platform::audio::isOtherProcessPlaying());
                    EXPECT_THROW(capture->start([](const AudioPCMBuffer&) {}, [] {}), platform::audio::AudioError);
                    const int toldWhileStuck = told.load();
                    server.freeze(false);
                    EXPECT_TRUE(tvtest::eventually([&] { return told.load() > toldWhileStuck; })) << "the resumption was not told";
                    changes = false;
                    unansweredTold = unanswered.load();
                    break;
                }
            }

            const auto status = capture->status();
            EXPECT_EQ(status.access, world.access()) << status.failure;
            // A server that answers, or none, is never told as one that stopped answering.
            EXPECT_EQ(unanswered.load(), unansweredTold) << "told unanswered while the server answered";
            if (changes) EXPECT_TRUE(tvtest::eventually([&] { return told.load() > toldBefore; })) << "the watch told nothing";
            std::vector<std::string> listed;
            for (const auto& source : platform::audio::listSoundServerSources()) listed.push_back(source.name);
            std::vector<std::string> plugged = world.running ? world.plugged : std::vector<std::string>{};
            std::sort(listed.begin(), listed.end());
            std::sort(plugged.begin(), plugged.end());
            EXPECT_EQ(listed, plugged);

            std::mutex mutex;
            std::vector<float> recorded;
            const AudioCaptureSource::Tap tap = [&](const AudioPCMBuffer& buffer) {
                std::lock_guard lock(mutex);
                const float* data = buffer.floatChannelData()[0];
                recorded.insert(recorded.end(), data, data + buffer.frameLength() * buffer.format().channelCount);
            };
            if (!world.hasInput()) {
                EXPECT_THROW(capture->start(tap, [] {}), platform::audio::AudioError);
                continue;
            }
            const Tones tones(server, world.plugged);
            ASSERT_NO_THROW(capture->start(tap, [] {})) << "no recording where an input exists";
            EXPECT_TRUE(tvtest::eventually([&] {
                std::lock_guard lock(mutex);
                return recorded.size() >= kRate / 2;
            }));
            capture->stop();
            // The pick while it is there, else the default when it is an input, else one of the inputs.
            const std::string defaultNow = server.defaultSource();
            std::string expected;
            if (world.isPlugged(world.selected)) {
                expected = world.selected;
            } else if (world.isPlugged(defaultNow)) {
                expected = defaultNow;
            }
            std::lock_guard lock(mutex);
            const std::string heard = loudestTone(recorded);
            if (expected.empty()) {
                EXPECT_TRUE(world.isPlugged(heard)) << heard;
            } else {
                EXPECT_EQ(heard, expected) << "the default was " << defaultNow;
            }
        }
        if (::testing::Test::HasFailure()) return;
    }
    std::printf("[ figures  ] %lu orders, %d of their steps a hang\n", orders.count, hangs);
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerChanges,
                         ::testing::Values(SoundServerProgram::pulseaudio, SoundServerProgram::pipewire),
                         [](const auto& info) {
                             return std::string(info.param == SoundServerProgram::pulseaudio ? "PulseAudio"
                                                                                             : "PipeWire");
                         });

}  // namespace sound_server_changes
