// The "Transcribing…" panel ends with its work, whatever the work was and
// however it ended; no panel in these tests hides itself, so one left up
// would stay up.
#include "StoredEnvironmentFixture.h"

#include <fstream>

namespace transcribing_panel_tests {

using namespace storedenvtest;
using talvero::RecordingState;
using talvero::TranscriptSource;
using Kind = talvero::RecordingState::Kind;

class TranscribingPanelTest : public StoredEnvironmentTest {
protected:
    // Starts a recording for `source` from the page's button, as the user does.
    void startRecordingFor(TranscriptSource source) {
        pending_.push_back(env_->startRecording(source, false, false));
        ASSERT_TRUE(coretest::pumpUntil([&] { return kind() != Kind::requestingPermission; }));
        ASSERT_EQ(kind(), Kind::recording);
    }
    talvero::MainTask transcribeFile(const fs::path& file) {
        pending_.push_back(env_->transcribeFile(file));
        return pending_.back();
    }
};

TEST_F(TranscribingPanelTest, ThePanelEndsWithItsWorkWhateverTheWork) {
    const fs::path text = scratch_ / "files" / "minutes.wav";
    std::ofstream(text) << "Minutes of the meeting, typed, not spoken.\n";
    struct Case {
        const char* name;
        std::function<talvero::MainTask()> work;  // runs to the engine; the task that ends with it
        std::optional<std::string> after;         // what the panel says once it has ended (nothing: gone)
        bool cancelWhileTranscribing = false;
    };
    // Spoken words, or silence for no tokens.
    const auto record = [&](TranscriptSource source, std::vector<int> tokens) {
        if (tokens.empty()) {
            source_->append(std::vector<float>(16384, 0.0f));
        } else {
            speak(tokens);
        }
        startRecordingFor(source);
        return recordAndStop(1.5);
    };
    const std::vector<Case> cases{
        {"a dictation", [&] { return record(TranscriptSource::dictation, kHelloWorld); }, "Transcript ready"},
        {"a silent dictation, not told",
         [&] {
             settings_->tellWhenNoSpeech.set(false);
             return record(TranscriptSource::dictation, {});
         },
         std::nullopt},
        {"a silent dictation, told",
         [&] {
             settings_->tellWhenNoSpeech.set(true);
             return record(TranscriptSource::dictation, {});
         },
         "No speech detected"},
        {"a note", [&] { return record(TranscriptSource::note, kHelloWorld); }, std::nullopt},
        {"a silent note", [&] { return record(TranscriptSource::note, {}); }, std::nullopt},
        {"a note the engine fails",
         [&] {
             settings_->defaultModelID.set("parakeet-v2");  // not installed
             return record(TranscriptSource::note, kHelloWorld);
         },
         "Transcription failed"},
        {"a file", [&] { return transcribeFile(audioFile("memo.wav", kHelloWorld)); }, std::nullopt},
        {"a file that is not audio", [&] { return transcribeFile(text); }, std::nullopt},
        {"a dictation cancelled", [&] { return record(TranscriptSource::dictation, kHelloWorld); }, std::nullopt, true},
        {"a note cancelled", [&] { return record(TranscriptSource::note, kHelloWorld); }, std::nullopt, true},
        {"a file cancelled", [&] { return transcribeFile(audioFile("memo.wav", kHelloWorld)); }, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_->defaultModelID.set("parakeet-v3");
        env_->state.set(RecordingState::idle());
        const auto task = c.work();
        ASSERT_EQ(status_->onScreen(), std::optional<std::string>("Transcribing…"));
        if (c.cancelWhileTranscribing) {
            ASSERT_EQ(kind(), Kind::transcribing);
            env_->cancelDictation();
        }
        finish(task);
        EXPECT_NE(kind(), Kind::transcribing);
        EXPECT_EQ(status_->onScreen(), c.after);
        EXPECT_FALSE(escapeRegistered());
        status_->visible = false;
    }
}

TEST_F(TranscribingPanelTest, ARetryOfANotesRecordingEndsThePanelToo) {
    // The note's run times out; its recording is kept and retried later.
    speak(kHelloWorld);
    startRecordingFor(TranscriptSource::note);
    const auto run = recordAndStop(2.0);
    timers_->advance(std::chrono::seconds(30));
    finish(run);
    ASSERT_TRUE(env_->retryAudioURL.get());
    EXPECT_EQ(env_->state.get().source, TranscriptSource::note);

    const auto retry = env_->retryTranscription();
    pending_.push_back(retry);
    EXPECT_EQ(status_->onScreen(), std::optional<std::string>("Transcribing…"));
    finish(retry);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastRaw.get(), "hello world.");
    EXPECT_EQ(status_->onScreen(), std::nullopt);
}

}  // namespace transcribing_panel_tests
