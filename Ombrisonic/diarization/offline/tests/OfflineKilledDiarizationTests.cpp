// A diarization of a compressed file in a process killed (SIGKILL) at a
// moment of it: its converted audio never has a name, and the next start
// removes its process folder, so no audio of it remains. The child is this
// test binary; it stops itself at the moments it can name, or its parent
// freezes it (SIGSTOP) once it holds the converted file open.
#include "ombrisonic/diarization/offline/OfflineDiarizerManager.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"

#include "ChildTestProcess.h"
#include "DiarizationVoices.h"
#include "DiskScratch.h"
#include "OfflineManagerFixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace offline_killed_tests {

namespace fs = std::filesystem;

const char* const kInputVariable = "TV_DIARIZED_FILE";
const char* const kMomentVariable = "TV_KILL_MOMENT";
constexpr int kRate = 16000;

void stopHere(const std::string& moment) {
    std::cout << "at " << moment << std::endl;
    ::raise(SIGSTOP);
}

// The child: diarizes the file, stopping itself at the moment it was given.
TEST(OfflineKilledDiarizationChild, DiarizesUntilKilled) {
    const char* input = std::getenv(kInputVariable);
    const char* given = std::getenv(kMomentVariable);
    if (input == nullptr || given == nullptr) GTEST_SKIP() << "runs only as a child of the kill tests";
    const std::string moment = given;
    std::cout << "folder " << ombrisonic::privateDiskTemporaryDirectory().string() << std::endl;
    ombrisonic::OfflineDiarizerManager manager(ombrisonic::OfflineDiarizerConfig::defaultConfig());
    manager.initialize(offlinetest::voiceModels());
    bool half = false;
    const auto result = manager.process(fs::path(input), [&](std::int64_t processed, std::int64_t total) {
        if (moment == "half prepared" && !half && 2 * processed >= total) {
            half = true;
            stopHere(moment);
        }
        if (moment == "prepared" && processed == total) stopHere(moment);
    });
    std::cout << "segments " << result.segments.size() << std::endl;
    stopHere("done");
}

// Files this process holds open in `folder` that have no name there.
std::size_t unnamedFilesOpenIn(pid_t pid, const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    const std::string prefix = folder.string() + "/";
    for (fs::directory_iterator fds("/proc/" + std::to_string(pid) + "/fd", error), end; !error && fds != end;
         fds.increment(error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(fds->path(), unreadable).string();
        count += !unreadable && target.starts_with(prefix) && target.ends_with(" (deleted)") ? 1 : 0;
    }
    return count;
}

struct Moment {
    const char* name;
    bool childStops;  // else the parent freezes it while it holds the converted file
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

class OfflineKilledDiarizationTest : public ::testing::TestWithParam<Moment> {
protected:
    OfflineKilledDiarizationTest() {
        // 90 s of three voices taking turns, as FLAC: it is converted to a temporary float file.
        const std::int64_t total = 90 * kRate;
        const auto recording =
            dltest::voiceRecording(dltest::alternatingTurns({0, 1, 2}, 4 * kRate, kRate / 2, total), total);
        std::vector<short> pcm(recording.size());
        for (std::size_t i = 0; i < recording.size(); ++i) pcm[i] = static_cast<short>(std::lrint(recording[i] * 32767.0F));
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(input().c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        if (file == nullptr) return;
        sf_writef_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
        sf_close(file);
    }

    fs::path input() const { return scratch_ / "meeting.flac"; }

    tvtest::DiskScratchDir scratch_;
};

TEST_P(OfflineKilledDiarizationTest, NoAudioOfItRemainsAfterTheNextStart) {
    const Moment& moment = GetParam();
    const std::map<std::string, std::string> folders{{"XDG_CACHE_HOME", (scratch_ / "cache").string()},
                                                     {"TMPDIR", (scratch_ / "tmp").string()}};
    fs::create_directories(scratch_ / "tmp");
    auto variables = folders;
    variables[kInputVariable] = input().string();
    variables[kMomentVariable] = moment.childStops ? moment.name : "none";
    tvtest::ChildTestProcess child("OfflineKilledDiarizationChild.DiarizesUntilKilled", variables);
    ASSERT_TRUE(child.started());
    const auto folderLine = child.waitFor("folder ");
    ASSERT_TRUE(folderLine);
    const fs::path childFolder = folderLine->substr(7);

    if (moment.childStops) {
        ASSERT_TRUE(child.waitFor(std::string("at ") + moment.name)) << "the child ended before " << moment.name;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (unnamedFilesOpenIn(child.pid(), childFolder) == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the converted file was never seen open";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid(), &status, WUNTRACED), child.pid());
        ASSERT_TRUE(WIFSTOPPED(status));
    }
    // Whatever it was doing, its audio has no name anywhere.
    EXPECT_TRUE(fs::is_empty(childFolder));
    EXPECT_EQ(unnamedFilesOpenIn(child.pid(), childFolder), moment.name == std::string("done") ? 0u : 1u);
    ASSERT_TRUE(child.kill());

    // The next start.
    const ombrisonic::ScopedEnvironment environment(folders);
    ombrisonic::removeTemporaryFilesOfEndedProcesses();
    EXPECT_FALSE(fs::exists(childFolder)) << "the killed process's folder outlived the next start";
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.path())) {
        files += entry.is_regular_file() && entry.path() != input() ? 1 : 0;
    }
    EXPECT_EQ(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(Moments, OfflineKilledDiarizationTest,
                         ::testing::Values(Moment{"converted file open", false}, Moment{"half prepared", true},
                                           Moment{"prepared", true}, Moment{"done", true}),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

}  // namespace offline_killed_tests
