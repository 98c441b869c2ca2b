// A dictation process killed (SIGKILL) at a moment of a long dictation: the
// next start leaves no temporary audio behind, and the store file, reopened,
// holds every dictation saved before the kill. The child is this test binary
// dictating through the environment onto a real store file; it stops itself
// at the moments it can name, or its parent freezes it (SIGSTOP) once the
// pieces of the long recording are on disk; then the parent kills it.
#include "DictationFixture.h"

#include "ChildTestProcess.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/TranscriptRecord.h"

#include "ombrisonic/foundation/Folders.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <thread>

namespace killed_dictation_tests {

using namespace dictationtest;

const char* const kMomentVariable = "TV_KILL_MOMENT";
constexpr double kLongSeconds = 130.0;  // three pieces of at most 50 s

// Names the application gives temporary audio.
bool isTemporaryAudio(const std::string& name) {
    for (const std::string_view prefix :
         {"talvero-chunk-", "talvero-preview-", "talvero-live-", "talvero-voice-", "ombrisonic-streaming-"}) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

std::size_t piecesIn(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end; entries.increment(error)) {
        count += entries->path().filename().string().starts_with("talvero-chunk-") ? 1 : 0;
    }
    return count;
}

// The application's environment over a real store file, recording into the
// private temporary folder as the application does.
class KilledDictationFixture : public DictationTest {
protected:
    KilledDictationFixture() {
        recorder_ = std::make_shared<talvero::AudioRecorder>(source_, clock_, fs::path());
        auto services = this->services();
        services.container = container_;
        services.saveTranscript = nullptr;
        env_ = talvero::AppEnvironment::make(std::move(services));
    }

    fs::path storeFile() const { return scratch_ / "data" / "Talvero Vurer" / "Vurer.store"; }

    std::shared_ptr<talvero::ModelContainer> container_{talvero::ModelContainer::open(storeFile())};
};

class KilledDictationChild : public KilledDictationFixture {};

// The child: a short dictation, then a long one, telling its parent each
// save once it is written; it stops itself at the moment it was given.
TEST_F(KilledDictationChild, DictatesUntilKilled) {
    const char* given = std::getenv(kMomentVariable);
    if (given == nullptr) GTEST_SKIP() << "runs only as a child of the kill tests";
    const std::string moment = given;
    const auto stopAt = [&moment](const std::string& name) {
        if (name != moment) return;
        std::cout << "at " << name << std::endl;
        ::raise(SIGSTOP);
    };
    const auto saved = [this] {
        const auto newest = container_->mainContext().newestTranscripts(1);
        if (!newest.empty()) std::cout << "saved " << newest.front()->id.get().uuidString() << std::endl;
    };
    std::cout << "folder " << ombrisonic::privateDiskTemporaryDirectory().string() << std::endl;

    speak(kHelloWorld);
    startByShortcut();
    finish(recordAndStop(1.0));
    saved();

    speak(kHelloWorld, static_cast<std::size_t>(kLongSeconds * 16000));
    startByShortcut();
    source_->feedAll();
    stopAt("recording");
    clock_->advance(std::chrono::milliseconds(static_cast<long long>(kLongSeconds * 1000)));
    pending_.push_back(env_->stopRecording(false));
    finish(pending_.back());
    saved();
    stopAt("saved");
    std::this_thread::sleep_for(std::chrono::minutes(2));  // never reached when the parent is there
}

struct Moment {
    const char* name;
    bool childStops;     // else the parent freezes it once `pieces` are on disk
    std::size_t pieces;  // pieces on disk when it is killed
    bool longSaved;      // the long dictation was saved before the kill
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

class KilledDictationTest : public KilledDictationFixture, public ::testing::WithParamInterface<Moment> {
protected:
    // Every file under the fixture folder with a temporary audio name, the
    // retry folder's recordings aside (kept on purpose).
    std::vector<fs::path> temporaryAudioLeft() const {
        std::vector<fs::path> left;
        const fs::path pending = scratch_ / "data" / "Talvero Vurer" / "Pending";
        std::error_code error;
        for (fs::recursive_directory_iterator entries(scratch_.path(), error), end; !error && entries != end;
             entries.increment(error)) {
            if (entries->path().parent_path() == pending) continue;
            if (isTemporaryAudio(entries->path().filename().string())) left.push_back(entries->path());
        }
        return left;
    }
};

TEST_P(KilledDictationTest, NoTemporaryAudioOutlivesTheNextStartAndNoSavedDictationIsLost) {
    const Moment& moment = GetParam();
    tvtest::ChildTestProcess child("KilledDictationChild.DictatesUntilKilled",
                               {{kFixtureFolderVariable, scratch_.path().string()},
                                {kMomentVariable, moment.childStops ? moment.name : "none"}});
    ASSERT_TRUE(child.started());
    const auto folderLine = child.waitFor("folder ");
    ASSERT_TRUE(folderLine);
    const fs::path childFolder = folderLine->substr(7);
    std::vector<std::string> saved;
    const auto note = [&saved](const std::string& line) {
        if (line.starts_with("saved ")) saved.push_back(line.substr(6));
    };

    if (moment.childStops) {
        for (;;) {
            const auto line = child.nextLine();
            ASSERT_TRUE(line) << "the child ended before " << moment.name;
            note(*line);
            if (*line == std::string("at ") + moment.name) break;
        }
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (piecesIn(childFolder) < moment.pieces) {
            while (const auto line = child.nextLine(std::chrono::milliseconds(0))) note(*line);
            ASSERT_LT(saved.size(), 2u) << "the long dictation ended before its pieces were seen";
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid(), &status, WUNTRACED), child.pid());
        ASSERT_TRUE(WIFSTOPPED(status));
    }
    const std::size_t piecesAtKill = piecesIn(childFolder);
    ASSERT_TRUE(child.kill());
    while (const auto line = child.nextLine(std::chrono::seconds(5))) note(*line);
    EXPECT_GE(piecesAtKill, moment.pieces);
    ASSERT_EQ(saved.size(), moment.longSaved ? 2u : 1u);

    // The next start.
    settings_->preloadModel.set(false);
    env_->bootstrap();
    EXPECT_FALSE(fs::exists(childFolder)) << "the killed process's folder outlived the next start";
    EXPECT_EQ(temporaryAudioLeft(), std::vector<fs::path>{});
    // A recording cut short by the kill is kept for a retry, and only that.
    EXPECT_EQ(pendingFiles().size(), moment.longSaved ? 0u : 1u);

    env_.reset();
    container_.reset();
    const auto reopened = talvero::ModelContainer::open(storeFile());
    ASSERT_TRUE(reopened->isPersistent());
    for (const auto& id : saved) {
        const auto uuid = talvero::Uuid::fromString(id);
        ASSERT_TRUE(uuid) << id;
        EXPECT_TRUE(reopened->mainContext().transcript(*uuid)) << "saved before the kill, lost after it: " << id;
    }
    EXPECT_EQ(reopened->mainContext().transcriptCount(), static_cast<std::int64_t>(saved.size()));
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledDictationTest,
                         ::testing::Values(Moment{"recording", true, 0, false},
                                           Moment{"first piece written", false, 1, false},
                                           Moment{"every piece written", false, 3, false},
                                           Moment{"saved", true, 0, true}),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

}  // namespace killed_dictation_tests
