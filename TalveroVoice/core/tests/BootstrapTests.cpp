// The one-time start-up: the retry folder's clean-up and the recordings a
// crash left behind, the shortcuts, and running only once.
#include "DictationFixture.h"
#include "StoreTestSupport.h"
#include "talvero/MemoryPressureWatch.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include "ombrisonic/foundation/Folders.h"

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

namespace bootstrap_tests {

using namespace dictationtest;
using talvero::AppEnvironment;

class BootstrapTest : public DictationTest {
protected:
    fs::path fileAged(const fs::path& folder, const std::string& name, std::chrono::seconds age) {
        fs::create_directories(folder);
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << "RIFF";
        fs::last_write_time(path, std::chrono::file_clock::from_sys(reference_ - age));
        return path;
    }
    const std::chrono::system_clock::time_point reference_ =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
};

TEST_F(BootstrapTest, RetryFilesOlderThanSevenDaysAreDeleted) {
    const fs::path folder = scratch_ / "Pending";
    const auto exactly = fileAged(folder, "retry-a.wav", std::chrono::seconds(604800));
    const auto older = fileAged(folder, "retry-b.wav", std::chrono::seconds(604801));
    const auto hidden = fileAged(folder, ".retry-c.wav.partial", std::chrono::hours(24 * 30));
    AppEnvironment::prunePendingAudio(folder, reference_);
    EXPECT_TRUE(fs::exists(exactly));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_FALSE(fs::exists(hidden));
    AppEnvironment::prunePendingAudio(scratch_ / "missing", reference_);  // no folder: nothing
}

TEST_F(BootstrapTest, RecordingsACrashLeftBecomeRetriesAndTheNewestIsTheTarget) {
    const fs::path temporary = scratch_ / "run";
    fileAged(temporary, "talvero-voice-OLD.wav", std::chrono::seconds(60));
    fileAged(temporary, "talvero-voice-NEW.wav", std::chrono::seconds(5));
    const auto unrelated = fileAged(temporary, "talvero-chunk-1.wav", std::chrono::seconds(5));
    env_->recoverOrphanedRecordings();
    EXPECT_EQ(pendingFiles().size(), 2u);
    EXPECT_TRUE(fs::exists(unrelated));
    ASSERT_TRUE(env_->retryAudioURL.get());
    EXPECT_EQ(fs::last_write_time(*env_->retryAudioURL.get()),
              std::chrono::file_clock::from_sys(reference_ - std::chrono::seconds(5)));
}

// Previews, live segments and pieces a killed process left in the private
// folder go at the next start, in the runtime folder and in the folder on
// disk used without one; recordings are kept for a retry, other files stay.
TEST_F(BootstrapTest, TemporaryAudioACrashLeftGoesAtTheNextStart) {
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "runtime folder" : "no runtime folder");
        std::map<std::string, std::string> variables{{"XDG_DATA_HOME", (scratch_ / "data").string()},
                                                     {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                                                     {"XDG_CACHE_HOME", (scratch_ / "cache").string()}};
        if (runtimeFolder) variables["XDG_RUNTIME_DIR"] = (scratch_ / "run").string();
        ombrisonic::ScopedEnvironment folders(variables);
        const fs::path temporary = ombrisonic::privateTemporaryDirectory();
        EXPECT_EQ(temporary, runtimeFolder ? scratch_ / "run" : scratch_ / "cache" / "Ombrisonic" / "Temporary");
        std::vector<fs::path> left;
        for (const char* name : {"talvero-preview-A.wav", "talvero-live-B.wav", "talvero-chunk-C.wav"}) {
            left.push_back(fileAged(temporary, name, std::chrono::seconds(5)));
        }
        const auto other = fileAged(temporary, "talvero-live-notes.txt", std::chrono::seconds(5));
        const auto recording = fileAged(temporary, "talvero-voice-D.wav", std::chrono::seconds(5));

        settings_->preloadModel.set(false);
        auto fresh = AppEnvironment::make(services());
        fresh->bootstrap();
        for (const auto& file : left) EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_TRUE(fs::exists(other));
        EXPECT_FALSE(fs::exists(recording));
        ASSERT_TRUE(fresh->retryAudioURL.get());
        EXPECT_TRUE(fs::exists(*fresh->retryAudioURL.get()));
        fresh->deleteRetryRecording();
        fs::remove(other);
    }
}

TEST_F(BootstrapTest, BootstrapRunsOnceAndWiresTheShortcuts) {
    auto watched = services();
    int watches = 0;
    watched.watchMemoryPressure = [&](std::function<void()>) {
        ++watches;
        return std::unique_ptr<talvero::MemoryPressureWatch>();
    };
    env_.reset();
    env_ = AppEnvironment::make(std::move(watched));
    settings_->preloadModel.set(false);

    env_->bootstrap();
    env_->bootstrap();
    EXPECT_TRUE(env_->hasBootstrapped.get());
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(env_->hotkeyError.get(), std::nullopt);
    ASSERT_TRUE(hotkeys_->onPress);
    speak(kHelloWorld);
    hotkeys_->onPress(talvero::ShortcutAction::dictation);  // reaches the environment on the main thread
    EXPECT_EQ(kind(), talvero::RecordingState::Kind::idle);
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == talvero::RecordingState::Kind::recording; }));
    env_->cancelDictation();
}

TEST_F(BootstrapTest, TheLoginItemIsTurnedOnOnlyWhileTheSettingAsks) {
    for (const bool wanted : {false, true}) {
        auto made = services();
        int enables = 0;
        made.enableLoginItem = [&] { ++enables; };
        made.watchMemoryPressure = [](std::function<void()>) { return std::unique_ptr<talvero::MemoryPressureWatch>(); };
        env_ = AppEnvironment::make(std::move(made));
        settings_->preloadModel.set(false);
        settings_->launchAtLogin.set(wanted);
        env_->bootstrap();
        env_->bootstrap();
        // Off leaves an existing item alone: nothing is called at all.
        EXPECT_EQ(enables, wanted ? 1 : 0);
    }
}

TEST_F(BootstrapTest, TheSoundServerIsAskedOffTheMainThread) {
    settings_->preloadModel.set(false);
    gate_.hold();
    // A start-up that waited for the answer is let go after a while and fails
    // below instead of hanging.
    std::promise<void> testDone;
    std::atomic<bool> letGo{false};
    std::thread safety([&, done = testDone.get_future()] {
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            letGo = true;
            gate_.release();
        }
    });
    env_->bootstrap();
    env_->finishBootstrap();
    EXPECT_TRUE(env_->hasBootstrapped.get());
    EXPECT_EQ(permissions_->microphone.get(), talvero::PermissionsCenter::MicrophoneState::notDetermined);
    testDone.set_value();
    safety.join();
    if (!letGo) gate_.release();
    EXPECT_TRUE(coretest::pumpUntil(
        [&] { return permissions_->microphone.get() == talvero::PermissionsCenter::MicrophoneState::granted; }));
}

TEST_F(BootstrapTest, HistoryIsPrunedOnlyOnceTheStoreFilePassedItsCheck) {
    const fs::path file = scratch_ / "data" / "Talvero Vurer" / "Vurer.store";
    {
        auto writer = talvero::ModelContainer::open(file);
        for (int i = 0; i < 50; ++i) writer->mainContext().insert(storetest::record("old", storetest::at(i)));
        writer->mainContext().save();
    }
    std::shared_ptr<talvero::ModelContainer> container =
        talvero::ModelContainer::open(file, talvero::IntegrityCheck::whileReading);
    auto made = services();
    made.container = container;
    made.watchMemoryPressure = [](std::function<void()>) { return std::unique_ptr<talvero::MemoryPressureWatch>(); };
    env_ = AppEnvironment::make(std::move(made));
    settings_->preloadModel.set(false);
    settings_->retentionDays.set(30);

    env_->bootstrap();
    coretest::pump();
    // Nothing is written while the window comes up, nor once it is shown
    // before the check has answered off the main thread.
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 50);
    env_->finishBootstrap();
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 50);
    ASSERT_TRUE(coretest::pumpUntil(
        [&] { return storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord") == 0; }));
    EXPECT_TRUE(container->isPersistent());
}

}  // namespace bootstrap_tests
