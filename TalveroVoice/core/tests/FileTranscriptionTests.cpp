// Files, notes and clearing the history through the real engine on the
// fixture model set and a real store.
#include "StoredEnvironmentFixture.h"

#include "QuietFiles.h"

#include <fstream>

namespace file_transcription_tests {

using namespace storedenvtest;
using talvero::RecordingState;
using Kind = talvero::RecordingState::Kind;

class FileTranscriptionTest : public StoredEnvironmentTest {
protected:
    // Starts a file's transcription; the task, kept until the test ends.
    talvero::MainTask transcribe(const fs::path& file) {
        pending_.push_back(env_->transcribeFile(file));
        return pending_.back();
    }
};

TEST_F(FileTranscriptionTest, AFileBecomesAFileRecordAndStaysWhereItIs) {
    settings_->cleanupModeRaw.set("light");
    const fs::path file = audioFile("Meeting notes.wav", kHelloWorld);
    const auto task = transcribe(file);
    EXPECT_EQ(kind(), Kind::transcribing);
    EXPECT_TRUE(escapeRegistered());
    finish(task);

    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(status_->shown, (std::vector<StatusShown>{{"Transcribing…", "waveform", 120}}));
    EXPECT_EQ(status_->hides, 1);
    EXPECT_FALSE(escapeRegistered());
    EXPECT_TRUE(insertions_.empty());
    EXPECT_TRUE(cues_.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(env_->lastRaw.get(), "hello world.");
    EXPECT_EQ(env_->lastCleaned.get(), "Hello world.");
    EXPECT_EQ(env_->lastApplication.get(), std::optional<std::string>("Meeting notes.wav"));
    EXPECT_EQ(env_->recordingContext.get(), talvero::TranscriptSource::file);
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));
    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->sourceRaw.get(), "file");
    EXPECT_EQ(stored[0]->appName.get(), std::optional<std::string>("Meeting notes.wav"));
    EXPECT_EQ(stored[0]->text.get(), "Hello world.");
    EXPECT_EQ(env_->lastRecordID.get(), std::optional<talvero::Uuid>(stored[0]->id.get()));
}

TEST_F(FileTranscriptionTest, OnlyIdleOrFailedStartsAFile) {
    const fs::path file = audioFile("a.wav", kHelloWorld);
    for (const RecordingState& busy :
         {RecordingState::requestingPermission(), RecordingState::recording(), RecordingState::transcribing()}) {
        env_->state.set(busy);
        const auto task = transcribe(file);
        EXPECT_TRUE(task.isDone());
        EXPECT_EQ(env_->state.get(), busy);
    }
    EXPECT_TRUE(status_->shown.empty());
    EXPECT_FALSE(escapeRegistered());

    env_->state.set(RecordingState::failed("Earlier failure."));
    finish(transcribe(file));
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(FileTranscriptionTest, EscapeDropsTheLateResultAndKeepsTheFile) {
    const fs::path file = audioFile("a.wav", kHelloWorld);
    const auto task = transcribe(file);
    env_->handleShortcutPress(talvero::ShortcutAction::cancel);  // Escape, before the engine answers
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Cancelled."));
    EXPECT_FALSE(escapeRegistered());
    finish(task);

    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(env_->lastCleaned.get(), "");
    EXPECT_EQ(env_->lastApplication.get(), std::nullopt);
}

TEST_F(FileTranscriptionTest, ALateResultLeavesTheNextDictationsEscapeAndPanelAlone) {
    const auto task = transcribe(audioFile("a.wav", kHelloWorld));
    env_->cancelDictation();
    speak(kHelloWorld);
    startByShortcut();
    ASSERT_EQ(kind(), Kind::recording);
    const int hides = status_->hides;
    finish(task);
    EXPECT_EQ(kind(), Kind::recording);
    EXPECT_TRUE(escapeRegistered());
    EXPECT_EQ(status_->hides, hides);
    env_->cancelDictation();
}

TEST_F(FileTranscriptionTest, APendingMemoryUnloadWaitsForItsOwnCallers) {
    env_->pendingMemoryUnload = true;
    finish(transcribe(audioFile("a.wav", kHelloWorld)));
    EXPECT_TRUE(env_->pendingMemoryUnload);
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));
}

TEST_F(FileTranscriptionTest, EngineErrorsEndInFailedWithTheirMessage) {
    const fs::path tiny = scratch_ / "files" / "tiny.wav";
    std::ofstream(tiny, std::ios::binary) << std::string(2000, '\0');
    const struct {
        std::string modelID;
        fs::path file;
        std::string message;
    } rows[] = {
        {"parakeet-v3", tiny, "The recording was empty. Check your microphone and try again."},
        {"parakeet-v3", scratch_ / "files" / "missing.wav",
         "The recording was empty. Check your microphone and try again."},
        {"parakeet-v2", audioFile("b.wav", kHelloWorld),
         "Parakeet TDT v2 is not installed yet. Open Models to install it first."},
    };
    for (const auto& row : rows) {
        settings_->defaultModelID.set(row.modelID);
        status_->hides = 0;
        finish(transcribe(row.file));
        EXPECT_EQ(env_->state.get(), RecordingState::failed(row.message)) << row.file;
        EXPECT_EQ(status_->hides, 1);
        EXPECT_FALSE(escapeRegistered());
    }
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(modelStore_->activeModelID.get(), std::nullopt);
}

TEST_F(FileTranscriptionTest, ANoteIsSavedCleanedInTheSettingsModeEvenWithHistoryOff) {
    settings_->historyEnabled.set(false);
    settings_->cleanupModeRaw.set("light");
    settings_->languageCode.set("de");
    addVocabulary("world", "World Cup");
    env_->recordingIsFormat.set(true);  // the format shortcut's style never applies to notes
    env_->elapsed.set(12.5);
    env_->saveNote("  um hello world  ", "Untitled note", std::string("  bring snacks \n"));

    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    const auto values = stored[0]->values();
    EXPECT_EQ(values.rawText, "  um hello world  ");
    EXPECT_EQ(values.text, "Hello World Cup");
    EXPECT_EQ(values.duration, 12.5);
    EXPECT_EQ(values.language, "de");
    EXPECT_EQ(values.modelID, "parakeet-v3");
    EXPECT_EQ(values.sourceRaw, "note");
    EXPECT_EQ(values.appName, std::optional<std::string>("Untitled note"));
    EXPECT_FALSE(values.isFavorite);
    EXPECT_EQ(values.notes, std::optional<std::string>("bring snacks"));
    EXPECT_EQ(values.createdAt, clock_->now());
    EXPECT_EQ(env_->lastRecordID.get(), std::optional<talvero::Uuid>(values.id));
}

TEST_F(FileTranscriptionTest, EmptyNotesAndTranscriptsAreStillSaved) {
    env_->saveNote(" \n ", "Standup", std::nullopt);
    env_->saveNote("", "Standup", std::string(" \t\n"));
    const auto stored = records();
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& record : stored) EXPECT_EQ(record->text.get(), "");
    std::set<std::optional<std::string>> notes{stored[0]->notes.get(), stored[1]->notes.get()};
    EXPECT_EQ(notes, (std::set<std::optional<std::string>>{std::nullopt, std::string()}));
}

TEST_F(FileTranscriptionTest, SavingANotePrunesExpiredRecords) {
    settings_->retentionDays.set(30);
    auto old = std::make_shared<talvero::TranscriptRecord>("old", "old", 1.0, "en", "parakeet-v3",
                                                           talvero::TranscriptSource::dictation);
    old->createdAt = clock_->now() - std::chrono::hours(24 * 31);
    store().insert(old);
    store().save();
    env_->saveNote("new", "Untitled note", std::nullopt);
    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->rawText.get(), "new");
}

TEST_F(FileTranscriptionTest, ClearingTheHistoryDeletesEveryRecordAndEditsThenOnlyChangeTheText) {
    env_->saveNote("first note", "a", std::nullopt);
    env_->saveNote("second note", "b", std::nullopt);
    const auto lastID = env_->lastRecordID.get();
    addVocabulary("Jon", "John");
    env_->clearHistory();
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(vocabulary().size(), 1u);  // the vocabulary is not history
    EXPECT_EQ(env_->lastRecordID.get(), lastID);

    env_->learnFromEdit("second nute");
    EXPECT_EQ(env_->lastCleaned.get(), "second nute");
    EXPECT_EQ(vocabulary().size(), 1u);
    EXPECT_TRUE(notifications_->added.empty());
}

TEST(QuietFilesTest, OneMissingFileDoesNotStopTheOthers) {
    tvtest::ScratchDir scratch;
    const fs::path a = scratch / "a.wav", b = scratch / "b.wav";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    talvero::detail::removeFilesQuietly({a, scratch / "missing.wav", b});
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    talvero::detail::removeFileQuietly(a);  // already gone: nothing
}

}  // namespace file_transcription_tests
