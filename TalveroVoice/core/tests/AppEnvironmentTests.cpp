// The environment's own rules: its first state, the level meters, model
// removal, the appearance, the preview merge, the long-recording cut, the
// watchdog sizes and the retry folder across file systems.
#include "DictationFixture.h"

#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include "platform/audio/WAVWriter.h"

#include <fstream>

#include <sys/stat.h>

namespace app_environment_tests {

using namespace dictationtest;
using talvero::AppEnvironment;

class AppEnvironmentTest : public DictationTest {
protected:
    // Writes one-channel audio at 16 kHz that the test engine hears as "hello world.", so 16000
    // samples last one second. The writer is closed before the path is returned, so the file is
    // complete when read.
    fs::path writeSpeech(const std::string& name, std::size_t samples) {
        const fs::path path = scratch_ / name;
        auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), samples);
        platform::audio::WAVWriter writer(path, 16000, 1, platform::audio::WAVSampleFormat::float32);
        writer.write(audio.data(), audio.size());
        writer.close();
        return path;
    }
};

TEST_F(AppEnvironmentTest, AFreshEnvironment) {
    EXPECT_EQ(env_->state.get(), talvero::RecordingState::idle());
    EXPECT_EQ(env_->levels.get(), std::vector<float>(36, 0.035f));
    EXPECT_EQ(env_->liveLevels.get(), std::vector<float>(36, 0.02f));
    EXPECT_EQ(env_->liveStatus.get(), "Off");
    EXPECT_EQ(modelStore_->activeModelID.get(), std::nullopt);
    EXPECT_FALSE(env_->isDefaultModelActive());
}

// Levels are held between 0.02 and 1, and a push into the 36 values leaves 36, so an old one must
// go. Observers hear of a push when the values differ afterwards.
TEST_F(AppEnvironmentTest, PushedLevelsAreClampedAndTheMeterKeepsItsLength) {
    int changes = 0;
    auto watch = env_->liveLevels.observe([&](const std::vector<float>&) { ++changes; });
    AppEnvironment::pushLevel(env_->liveLevels, 5.0f);
    EXPECT_EQ(env_->liveLevels.get().back(), 1.0f);
    AppEnvironment::pushLevel(env_->liveLevels, 0.0f);
    EXPECT_EQ(env_->liveLevels.get().back(), 0.02f);
    EXPECT_EQ(env_->liveLevels.get().size(), 36u);
    EXPECT_EQ(changes, 2);
    // This set itself changes the values, since the 1.0 pushed above is still among them; the
    // counter is therefore cleared after it.
    env_->liveLevels.set(std::vector<float>(36, 0.02f));
    changes = 0;
    AppEnvironment::pushLevel(env_->liveLevels, 0.0f);  // clamps to 0.02: nothing changed
    EXPECT_EQ(changes, 0);
}

TEST_F(AppEnvironmentTest, RemovingTheActiveModelReleasesTheEngine) {
    engine_->loadModel(*talvero::ModelDescriptor::find("parakeet-v3"));
    modelStore_->activeModelID.set(std::string("parakeet-v3"));
    env_->handleModelRemoval("parakeet-v2");  // not the active one
    // Lets queued work run, so that a wrongly started unload would show in the next check.
    coretest::pump();
    EXPECT_EQ(engine_->loadedID(), std::optional<std::string>("parakeet-v3"));

    env_->handleModelRemoval("parakeet-v3");
    // The removal is not complete when the call returns, so the test pumps until the active ID is
    // gone before it looks at the engine.
    ASSERT_TRUE(coretest::pumpUntil([&] { return !modelStore_->activeModelID.get(); }));
    EXPECT_EQ(engine_->loadedID(), std::nullopt);
    EXPECT_FALSE(engine_->manager());
}

TEST_F(AppEnvironmentTest, SystemAppearanceChangesCountOnlyWhenFollowingTheSystem) {
    struct Case {
        std::string stored;
        int bumps;
    };
    // An unknown stored value such as "sepia" behaves like "system": the version goes up by one. A
    // fixed choice ignores the system's change.
    for (const Case& c : {Case{"dark", 0}, Case{"system", 1}, Case{"sepia", 1}}) {
        settings_->appearanceRaw.set(c.stored);
        const int before = env_->appearanceVersion.get();
        env_->refreshSystemAppearance();
        EXPECT_EQ(env_->appearanceVersion.get() - before, c.bumps) << c.stored;
    }
}

// The words that end the old preview and begin the new text are joined once, ignoring case and
// keeping the old spelling. Without an overlap the new text replaces the old, and blank text
// changes nothing.
TEST_F(AppEnvironmentTest, PreviewsMergeByTheirWordOverlap) {
    struct Case {
        std::string before, incoming, after;
    };
    std::string forty, lastThirtyFour;
    for (int i = 0; i < 40; ++i) forty += (i ? " w" : "w") + std::to_string(i);
    // A preview keeps its last 34 words: of w0 to w39, w6 to w39 remain.
    for (int i = 6; i < 40; ++i) lastThirtyFour += (i > 6 ? " w" : "w") + std::to_string(i);
    for (const Case& c : std::vector<Case>{
             {"the quick brown fox", "Brown fox jumps", "the quick brown fox jumps"},
             {"the quick brown fox", "lazy dog", "lazy dog"},
             {"", "hello  world", "hello world"},
             {"hello world", "   ", "hello world"},
             {"", forty, lastThirtyFour},
         }) {
        env_->dictationPreview.set(c.before);
        env_->mergeDictationPreview(c.incoming);
        EXPECT_EQ(env_->dictationPreview.get(), c.after) << c.before << " + " << c.incoming;
    }
}

TEST_F(AppEnvironmentTest, NoPreviewWithoutTheLoadedModelAndNoModelIsLoaded) {
    speak(kHelloWorld, 48000);
    startByShortcut();
    // Audio and two seconds on the clock are in place before the timer fires, so the preview step
    // has something to work on and the model that is not loaded is what keeps the text empty.
    source_->feedAll();
    clock_->advance(2s);
    timers_->advance(300ms);  // the first preview step
    coretest::pump();
    EXPECT_EQ(env_->dictationPreview.get(), "");
    EXPECT_EQ(engine_->loadedID(), std::nullopt);
    env_->cancelDictation();
}

TEST_F(AppEnvironmentTest, TheWatchdogGrowsWithTheRecording) {
    // The figures fit 1.5 times the duration plus 15 with a floor of 30: 40 gives 75, 60 gives
    // 105, and 4 would give 21 but stays at 30.
    for (const auto& [duration, timeout] :
         std::vector<std::pair<double, double>>{{0, 30}, {4, 30}, {10, 30}, {40, 75}, {60, 105}}) {
        EXPECT_DOUBLE_EQ(AppEnvironment::watchdogTimeout(duration), timeout) << duration;
    }
}

// The duration is an argument and is not measured from the file, so one second of speech can take
// the path for long recordings. The reported audioDuration tells which path ran: 1.0 from the
// engine, 75.1 from the joined pieces. Exactly 75 is not cut.
TEST_F(AppEnvironmentTest, RecordingsLongerThanSeventyFiveSecondsAreCutIntoPieces) {
    const fs::path file = writeSpeech("speech.wav", 16000);
    const auto model = *talvero::ModelDescriptor::find("parakeet-v3");
    const auto whole = env_->transcribeRecordingAudio(file, model, 75.0);
    EXPECT_EQ(whole.text, "hello world.");
    EXPECT_DOUBLE_EQ(whole.audioDuration, 1.0);  // the engine's own answer
    const auto cut = env_->transcribeRecordingAudio(file, model, 75.1);
    EXPECT_EQ(cut.text, "hello world.");
    EXPECT_DOUBLE_EQ(cut.audioDuration, 75.1);  // put together from the pieces
    EXPECT_EQ(cut.modelID, "parakeet-v3");
    EXPECT_FLOAT_EQ(cut.confidence, whole.confidence);
}

TEST_F(AppEnvironmentTest, KeepingAudioAcrossFileSystemsCopiesSafelyThenRemovesTheSource) {
    const fs::path memory = "/dev/shm";
    // A rename cannot cross file systems, so the copying path is reached only when the two device
    // numbers differ; otherwise the test is skipped.
    struct stat a {}, b {};
    if (::stat(memory.c_str(), &a) != 0 || ::stat(scratch_.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system";
    }
    const fs::path source = memory / ("tvtest-" + talvero::Uuid::random().uuidString() + ".wav");
    // The temporary stream closes at the end of this statement, so all 5000 bytes are written
    // before the move.
    std::ofstream(source, std::ios::binary) << std::string(5000, 'x');
    const fs::path folder = scratch_ / "Pending";
    const auto kept = talvero::moveIntoRetryFolder(source, folder);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parent_path(), folder);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(fs::file_size(*kept), 5000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);  // no partial file left

    EXPECT_EQ(talvero::moveIntoRetryFolder(source, folder), std::nullopt);  // gone: nothing
}

TEST_F(AppEnvironmentTest, ADictationIsStoredAndCleanedWithTheVocabularyOfTheStore) {
    std::shared_ptr<talvero::ModelContainer> container = talvero::ModelContainer::inMemory();
    container->mainContext().insert(std::make_shared<talvero::VocabularyEntry>("world", "World Cup"));
    container->mainContext().save();
    auto withStore = services();
    // With this hook cleared and a container given, the record is looked for in the container
    // further down.
    withStore.saveTranscript = nullptr;
    withStore.container = container;
    // Destroys the old environment before the new one is made; assignment alone would let both
    // exist for a while.
    env_.reset();
    env_ = AppEnvironment::make(std::move(withStore));

    speak(kHelloWorld);
    startByShortcut();
    finish(recordAndStop(1.0));
    ASSERT_EQ(insertions_.size(), 1u);
    // "world" is matched as a whole word, so the full stop after it stays. The stored rawText
    // below keeps the engine's words without the replacement.
    EXPECT_EQ(insertions_[0].text, "hello World Cup.");
    const auto records = container->mainContext().transcriptsNewestFirst();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->rawText.get(), "hello world.");
    EXPECT_EQ(records[0]->text.get(), "hello World Cup.");
    EXPECT_EQ(records[0]->sourceRaw.get(), "dictation");
    EXPECT_EQ(records[0]->appName.get(), std::optional<std::string>("Editor"));
    EXPECT_EQ(env_->lastRecordID.get(), std::optional<talvero::Uuid>(records[0]->id.get()));
}

TEST_F(AppEnvironmentTest, ThePendingFolderLiesInTheDataFolder) {
    // The expected path lies under the scratch folder, so the tests' pending files stay out of the
    // user's own data.
    EXPECT_EQ(talvero::pendingDirectory(), scratch_ / "data" / "Talvero Vurer" / "Pending");
}

}  // namespace app_environment_tests
