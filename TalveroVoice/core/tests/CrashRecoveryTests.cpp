// A recording whose process is killed mid-dictation: a real child process
// records from a buffer-backed capture source until SIGKILL; the next start
// finds its file, sets the header to the samples on disk and keeps it
// offered for Retry and Delete (keptRecordings, retryAudioURL) until the
// user uses one of them.
#include "DictationFixture.h"
#include "SeededOrders.h"

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/WAVWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace crash_recovery_tests {

using namespace dictationtest;
using talvero::RecordingState;

constexpr std::size_t kTapFrames = 2048;
const char* const kChildFolder = "TV_RECORDING_CHILD_FOLDER";

// What the child records: "hello world." in fixture frames, then silence,
// 20 s in all (the child is killed long before the end).
std::vector<float> childAudio() {
    auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), 16384);
    audio.resize(20 * 16000 / kTapFrames * kTapFrames, 0.0f);
    return audio;
}

// The child: records until killed, telling its parent after each buffer
// how many samples the recorder has been handed ("fed N" on standard output).
TEST(RecordingChild, RecordsUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) GTEST_SKIP() << "runs only as the crash test's child process";
    const auto audio = childAudio();
    auto source = std::make_shared<platform::audio::BufferCaptureSource>(
        platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});
    source->append({audio.begin(), audio.begin() + kTapFrames});
    talvero::AudioRecorder recorder(source, talvero::Clock::system(), folder);
    recorder.start(std::nullopt, 1.0);  // delivers the first buffer
    std::size_t fed = kTapFrames;
    for (;;) {
        std::cout << "fed " << fed << std::endl;
        if (fed == audio.size()) break;
        source->append({audio.begin() + static_cast<std::ptrdiff_t>(fed),
                        audio.begin() + static_cast<std::ptrdiff_t>(fed + kTapFrames)});
        source->feed(1);
        fed += kTapFrames;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::seconds(120));  // never reached when the parent is there
}

class CrashRecoveryTest : public DictationTest {
protected:
    // Runs the child until the recorder has been handed at least `samples`,
    // then kills it; gives the last count it reported.
    std::size_t recordThenKill(std::size_t samples) {
        int out[2];
        if (::pipe(out) != 0) return 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> variables{std::string(kChildFolder) + "=" + (scratch_ / "run").string()};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            // The child runs its one test whatever shard this process is.
            if (std::string_view(*variable).rfind("GTEST_", 0) != 0) variables.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=RecordingChild.RecordsUntilKilled";
        char* argv[] = {program.data(), filter.data(), nullptr};
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        EXPECT_EQ(spawned, 0);
        std::size_t reported = 0;
        std::string pending;
        char buffer[4096];
        // Generous: the child may start slowly on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (spawned == 0 && reported < samples && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                if (pending.rfind("fed ", 0) == 0) reported = std::stoul(pending.substr(4, end - 4));
            }
        }
        if (spawned == 0) {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        ::close(out[0]);
        return reported;
    }

    // Starts the application as after the crash.
    void restart() {
        settings_->preloadModel.set(false);
        env_->bootstrap();
    }
};

TEST_F(CrashRecoveryTest, ARecordingKilledMidwayIsOfferedWholeWithRetryAndDelete) {
    const std::size_t handed = recordThenKill(24000);  // 1.5 s
    ASSERT_GE(handed, 24000u);
    restart();

    ASSERT_EQ(pendingFiles().size(), 1u);
    ASSERT_TRUE(env_->retryAudioURL.get());
    const fs::path kept = *env_->retryAudioURL.get();
    EXPECT_EQ(env_->keptRecordings.get(), std::vector<fs::path>{kept});
    EXPECT_EQ(env_->state.get(), RecordingState::idle());

    // The header describes every sample on disk, and they are the ones recorded.
    platform::audio::AudioFile file(kept);
    const auto frames = static_cast<std::size_t>(file.length());
    EXPECT_LT(fs::file_size(kept) - frames * 4, 256u) << "nothing on disk past what the header describes";
    EXPECT_GE(frames, handed) << "a SIGKILL loses nothing the recorder had been handed";
    std::cout << "[ MEASURE  ] handed to the recorder before SIGKILL: " << handed << " samples; on disk and in the "
              << "header after recovery: " << frames << " samples; lost: "
              << (frames >= handed ? 0 : handed - frames) << " samples" << std::endl;
    platform::audio::AudioPCMBuffer back(file.processingFormat(), static_cast<std::uint32_t>(frames));
    ASSERT_EQ(file.read(back, static_cast<std::uint32_t>(frames)), frames);
    const auto audio = childAudio();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frames; ++i) differing += back.floatChannelData()[0][i] != audio[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);

    // Delete, as on the banner that offers it.
    env_->deleteRetryRecording();
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(pendingFiles().empty());
    EXPECT_FALSE(env_->retryAudioURL.get());
    EXPECT_TRUE(env_->keptRecordings.get().empty());
}

TEST_F(CrashRecoveryTest, ARecoveredRecordingIsTranscribedByRetry) {
    ASSERT_GE(recordThenKill(24000), 24000u);
    restart();
    ASSERT_TRUE(env_->retryAudioURL.get());

    pending_.push_back(env_->retryTranscription());
    finish(pending_.back());
    EXPECT_EQ(env_->state.get(), RecordingState::idle()) << env_->state.get().message;
    EXPECT_EQ(env_->lastCleaned.get(), "hello world.");
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_TRUE(pendingFiles().empty());
    EXPECT_TRUE(env_->keptRecordings.get().empty());
    EXPECT_FALSE(env_->retryAudioURL.get());
}

// Closing a failure, or failing again, hides no kept recording: each stays
// in keptRecordings, and the next one becomes the target when one is used.
TEST_F(CrashRecoveryTest, EveryKeptRecordingStaysReachableUntilRetriedOrDeleted) {
    settings_->defaultModelID.set("parakeet-v2");  // not installed: each run fails
    std::vector<fs::path> kept;
    for (int i = 0; i < 2; ++i) {
        speak(kHelloWorld);
        startByShortcut();
        finish(recordAndStop(1.0));
        ASSERT_EQ(kind(), RecordingState::Kind::failed);
        ASSERT_TRUE(env_->retryAudioURL.get());
        kept.insert(kept.begin(), *env_->retryAudioURL.get());
        env_->state.set(RecordingState::idle());  // what the banner's close does
        EXPECT_EQ(env_->state.get(), RecordingState::idle());
        EXPECT_EQ(env_->retryAudioURL.get(), std::optional<fs::path>(kept.front()));
        clock_->advance(1s);
    }
    fs::last_write_time(kept.back(), fs::last_write_time(kept.front()) - 1s);
    env_->refreshKeptRecordings();
    EXPECT_EQ(env_->keptRecordings.get(), kept);

    env_->deleteRetryRecording();  // the newest
    EXPECT_FALSE(fs::exists(kept.front()));
    EXPECT_EQ(env_->keptRecordings.get(), std::vector<fs::path>{kept.back()});
    EXPECT_EQ(env_->retryAudioURL.get(), std::optional<fs::path>(kept.back()));

    settings_->defaultModelID.set("parakeet-v3");
    pending_.push_back(env_->retryTranscription());
    finish(pending_.back());
    EXPECT_EQ(env_->lastCleaned.get(), "hello world.");
    EXPECT_TRUE(env_->keptRecordings.get().empty());
    EXPECT_FALSE(env_->retryAudioURL.get());
    EXPECT_TRUE(pendingFiles().empty());
}

// A recording written as the recorder writes it (16 kHz float samples) of
// `frames`, then cut to `bytes` when given: a kill at any moment of its first
// moments leaves a file cut within its header, a header alone or a few
// samples. The size of its header: what a file of no frames holds.
std::uint64_t writeRecording(const fs::path& file, std::size_t frames, std::optional<std::uint64_t> bytes = {}) {
    fs::create_directories(file.parent_path());
    {
        platform::audio::WAVWriter writer(file, 16000, 1, platform::audio::WAVSampleFormat::float32);
        std::vector<float> samples(frames);
        for (std::size_t i = 0; i < frames; ++i) samples[i] = 0.25f * static_cast<float>((i % 40) < 20 ? 1 : -1);
        if (frames > 0) writer.write(samples.data(), frames);
        writer.close();
    }
    static const std::uint64_t header = [&] {
        const fs::path empty = file.parent_path() / ".header-size.wav";
        { platform::audio::WAVWriter writer(empty, 16000, 1, platform::audio::WAVSampleFormat::float32); writer.close(); }
        const auto size = fs::file_size(empty);
        fs::remove(empty);
        return size;
    }();
    if (bytes) fs::resize_file(file, *bytes);
    return header;
}

// A kill within the first moments of a dictation or a note leaves a
// recording with nothing to transcribe: the next start removes it, wherever
// it was left (the runtime folder, or the retry folder of an earlier run), and
// offers only those with sound enough; a Retry of one with no audio in it
// says it was empty and removes it, with no advice about the microphone.
TEST_F(CrashRecoveryTest, ARecordingWithNothingToTranscribeIsNeverOfferedAndItsRetrySaysItWasEmpty) {
    const tvtest::SeededOrders orders("TV_EMPTY_RECORDING", 12);
    settings_->preloadModel.set(false);
    const fs::path run = scratch_ / "run";
    const fs::path pending = scratch_ / "data" / "Talvero Vurer" / "Pending";
    int removed = 0, offered = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_EMPTY_RECORDING_SEED=" + std::to_string(seed) + " TV_EMPTY_RECORDING_ORDERS=1");
        std::mt19937_64 draw(seed);
        fs::remove_all(run);
        fs::remove_all(pending);
        fs::create_directories(run);
        std::map<std::string, bool> expected;  // id: offered
        const int files = 1 + static_cast<int>(draw() % 4);
        for (int i = 0; i < files; ++i) {
            const bool note = draw() % 2 == 0;
            const bool orphan = draw() % 3 != 0;
            const std::string id = talvero::Uuid::random().uuidString();
            // Mostly the first moments (under 0.5 s), now and then more.
            const std::size_t frames = draw() % 4 == 0 ? 8000 + draw() % 16000 : draw() % 8000;
            if (orphan) {
                const fs::path file = run / ((note ? "talvero-note-" : "talvero-voice-") + id + ".wav");
                const std::uint64_t header = writeRecording(file, frames);
                // Cut anywhere from nothing to the whole: the header's sizes are as a kill leaves them.
                const std::uint64_t cut = draw() % (header + frames * 4 + 1);
                writeRecording(file, frames, cut);
                const std::uint64_t whole = cut > header ? (cut - header) / 4 : 0;
                expected[id] = whole >= 8000;
            } else {
                writeRecording(pending / ((note ? "retry-note-" : "retry-") + id + ".wav"), frames);
                expected[id] = frames >= 8000;
            }
        }
        auto fresh = talvero::AppEnvironment::make(services());
        fresh->bootstrap();
        std::map<std::string, bool> found;
        for (const auto& [id, offer] : expected) found[id] = false;
        for (const auto& file : fresh->keptRecordings.get()) found[talvero::recordingName(file).id->uuidString()] = true;
        EXPECT_EQ(found, expected) << "offered as waiting: what has something to transcribe, and only that";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(run, error)) {
            EXPECT_FALSE(talvero::isRecordingInProgress(entry.path())) << "left behind: " << entry.path();
        }
        std::size_t kept = 0;
        for (const auto& entry : fs::directory_iterator(pending, error)) kept += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(kept, fresh->keptRecordings.get().size()) << "a removed recording is still on disk";
        for (const auto& [id, offer] : expected) (offer ? offered : removed) += 1;

        // One with no audio reaches the retry folder after the start (an
        // earlier version kept it there): its Retry.
        const bool note = draw() % 2 == 0;
        const fs::path empty = pending / ((note ? "retry-note-" : "retry-") + talvero::Uuid::random().uuidString() + ".wav");
        const std::uint64_t header = writeRecording(empty, draw() % 8000);
        if (draw() % 2 == 0) fs::resize_file(empty, draw() % (header + 1));
        fresh->refreshKeptRecordings();
        fresh->retryAudioURL.set(empty);
        pending_.push_back(fresh->retryTranscription());
        finish(pending_.back());
        const auto state = fresh->state.get();
        ASSERT_EQ(state.kind, RecordingState::Kind::failed) << state.message;
        EXPECT_NE(state.message.find("was empty"), std::string::npos) << state.message;
        EXPECT_EQ(state.message.find("microphone"), std::string::npos) << state.message;
        EXPECT_EQ(state.source, note ? talvero::TranscriptSource::note : talvero::TranscriptSource::dictation);
        EXPECT_FALSE(fs::exists(empty));
        const auto& left = fresh->keptRecordings.get();
        EXPECT_EQ(std::find(left.begin(), left.end(), empty), left.end());
        EXPECT_TRUE(saved_.empty());
        fresh->state.set(RecordingState::idle());
        if (HasFailure()) return;
    }
    std::cout << "[ MEASURE  ] " << orders.count << " starts: " << removed << " recordings with nothing to transcribe "
              << "removed, " << offered << " offered" << std::endl;
}

}  // namespace crash_recovery_tests
