// Files, notes and clearing the history through the real engine on the
// fixture model set and a real store.
#include "StoredEnvironmentFixture.h"

#include "QuietFiles.h"

#include "ombrisonic/foundation/Folders.h"

#include "platform/audio/WAVWriter.h"

#include <fstream>

namespace file_transcription_tests {

using namespace storedenvtest;
using talvero::RecordingState;
using Kind = talvero::RecordingState::Kind;
using Cue = talvero::SoundFeedback::Cue;

class FileTranscriptionTest : public StoredEnvironmentTest {
protected:
    // Starts a file's transcription; the task, kept until the test ends.
    talvero::MainTask transcribe(const fs::path& file) {
        // The fixture's pending_ holds the task as well, so a caller may drop the returned one
        // without ending its life early.
        pending_.push_back(env_->transcribeFile(file));
        return pending_.back();
    }
};

TEST_F(FileTranscriptionTest, AFileBecomesAFileRecordAndStaysWhereItIs) {
    settings_->cleanupModeRaw.set("light");
    const fs::path file = audioFile("Meeting notes.wav", kHelloWorld);
    const auto task = transcribe(file);
    // Nothing has pumped the event loop yet, so the state and the Escape registration seen here
    // were set inside transcribeFile itself, before any posted work ran.
    EXPECT_EQ(kind(), Kind::transcribing);
    EXPECT_TRUE(escapeRegistered());
    finish(task);

    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(status_->shown, (std::vector<StatusShown>{{"Transcribing…", "waveform", 120}}));
    EXPECT_EQ(status_->hides, 1);
    EXPECT_FALSE(escapeRegistered());
    // A file's text goes to the record and the last-result fields alone: nothing is typed into a
    // window and no sound is played, unlike a dictation.
    EXPECT_TRUE(insertions_.empty());
    EXPECT_TRUE(cues_.empty());
    EXPECT_TRUE(fs::exists(file));
    // Light cleanup shows in the pair: the raw text keeps its small h, the cleaned text and the
    // stored record get the capital.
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
    // The states are set by hand, with no work behind them. A refused start must return a task
    // that is already done and leave the state as it was, or a caller waiting on the task would
    // hang.
    for (const RecordingState& busy :
         {RecordingState::requestingPermission(), RecordingState::recording(), RecordingState::transcribing()}) {
        env_->state.set(busy);
        const auto task = transcribe(file);
        EXPECT_TRUE(task.isDone());
        EXPECT_EQ(env_->state.get(), busy);
    }
    EXPECT_TRUE(status_->shown.empty());
    EXPECT_FALSE(escapeRegistered());

    // A failure is a resting state like idle: the next file may start from it and replaces its
    // message.
    env_->state.set(RecordingState::failed("Earlier failure."));
    finish(transcribe(file));
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(FileTranscriptionTest, EscapeDropsTheLateResultAndKeepsTheFile) {
    const fs::path file = audioFile("a.wav", kHelloWorld);
    const auto task = transcribe(file);
    env_->handleShortcutPress(talvero::ShortcutAction::cancel);  // Escape, before the engine answers
    // Cancelling is a stage of its own. Escape is given back at once, but the state does not turn
    // idle and "Cancelled." is not shown until the running work has ended, which finish waits for.
    EXPECT_TRUE(env_->state.get().cancelling);
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
    EXPECT_FALSE(escapeRegistered());
    finish(task);

    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Cancelled."));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(records().empty());
    // The engine's answer may still arrive after the cancel. Had it been used, the last text, the
    // application name or a record would show it.
    EXPECT_EQ(env_->lastCleaned.get(), "");
    EXPECT_EQ(env_->lastApplication.get(), std::nullopt);
}

// A dictation asked for while the cancelled file's work still ends is told
// why not; once it has ended, the next dictation's Escape and panel are its own.
TEST_F(FileTranscriptionTest, ACancelledFileLeavesTheNextDictationsEscapeAndPanelAlone) {
    const auto task = transcribe(audioFile("a.wav", kHelloWorld));
    env_->cancelDictation();
    // Pressed while the cancelled work still runs: the press must neither start a recording nor
    // clear the cancelling flag.
    env_->handleShortcutPress(talvero::ShortcutAction::dictation);
    EXPECT_TRUE(env_->state.get().cancelling);
    finish(task);
    ASSERT_EQ(kind(), Kind::idle);
    speak(kHelloWorld);
    startByShortcut();
    ASSERT_EQ(kind(), Kind::recording);
    // Were the file's clean-up to run late, it would take away the Escape that this new recording
    // has just registered.
    EXPECT_TRUE(escapeRegistered());
    env_->cancelDictation();
}

// A long file cut into pieces, cancelled at once: the conversion stops, its
// pieces go, and only then is it idle with "Cancelled." and the cue.
TEST_F(FileTranscriptionTest, ACancelledLongFileStopsItsConversionAndLeavesNoPieces) {
    const fs::path file = scratch_ / "files" / "Long meeting.wav";
    {
        // 600 writes of 16000 samples at 16000 Hz make ten minutes of audio. The writer is closed
        // inside this block so the file is complete before it is transcribed.
        platform::audio::WAVWriter writer(file, 16000, 1, platform::audio::WAVSampleFormat::pcm16);
        const std::vector<float> second(16000, 0.01f);
        for (int i = 0; i < 600; ++i) writer.write(second.data(), second.size());
        writer.close();
    }
    const auto task = transcribe(file);
    env_->cancelDictation();
    ASSERT_TRUE(env_->state.get().cancelling);
    // The cue belongs to the end of the work, not to the request to cancel, so there is none yet.
    EXPECT_TRUE(cues_.empty());
    finish(task);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Cancelled."));
    EXPECT_EQ(cues_, std::vector<Cue>{Cue::cancel});
    EXPECT_FALSE(env_->runningWork.has_value());
    // With an error code the iterator does not throw: if the directory was never made, it equals
    // the end and the loop has nothing to report. Otherwise each entry still there is a piece the
    // conversion left.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ombrisonic::privateDiskTemporaryDirectory(), error)) {
        ADD_FAILURE() << "left behind: " << entry.path().filename();
    }
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(fs::exists(file));
}

// While a file is transcribed every start is answered on the status panel
// (a desktop may have no notification server) and by a notification, with
// the reason and the way out; the state and the file's run untouched.
TEST_F(FileTranscriptionTest, TheDictationKeyDuringAFileSaysWhyNot) {
    settings_->pushToTalk.set(false);
    const auto task = transcribe(audioFile("a.wav", kHelloWorld));
    // Both ways of using the key are tried during the same file, so each pass also shows that the
    // pass before it left the transcription running.
    for (const bool pushToTalk : {false, true}) {
        settings_->pushToTalk.set(pushToTalk);
        env_->handleShortcutPress(talvero::ShortcutAction::dictation);
        EXPECT_EQ(kind(), Kind::transcribing);
        EXPECT_EQ(status_->onScreen(), std::optional<std::string>("A file is being transcribed. Dictate when it has "
                                                                  "finished, or cancel it on the Transcribe page."));
        // Taken off the screen by hand, so the second pass can pass only if its own press shows
        // the message again.
        status_->visible = false;
    }
    // One notification for each of the two presses.
    ASSERT_EQ(notifications_->added.size(), 2u);
    for (const auto& told : notifications_->added) {
        EXPECT_EQ(told.title, "Dictation did not start");
        EXPECT_EQ(told.body,
                  "A file is being transcribed. Dictate when it has finished, or cancel it on the Transcribe page.");
    }
    finish(task);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(records().size(), 1u);
}

// The engine failing in its own words (a runtime node, an index) is the
// log's; the user reads what happened to their file and what to do.
TEST_F(FileTranscriptionTest, AnEngineFailureIsToldInTheUsersWords) {
    const fs::path noise = scratch_ / "files" / "noise.wav";
    {
        platform::audio::WAVWriter writer(noise, 16000, 1, platform::audio::WAVSampleFormat::float32);
        std::vector<float> samples(48000);
        // A fixed start value gives the same noise in each run. Unsigned arithmetic wraps at 32
        // bits, which is well defined, so the sequence does not depend on the platform.
        std::uint32_t state = 7;
        for (float& sample : samples) {
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^24 gives 0 up
            // to just below 1, and scaling moves that to -0.9 up to about 0.9: a shifted value of
            // 2^23 becomes 0.5 and then 0.0. The samples so stay inside full scale.
            sample = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 1.8f - 0.9f;
        }
        writer.write(samples.data(), samples.size());
        writer.close();
    }
    finish(transcribe(noise));
    ASSERT_EQ(kind(), Kind::failed);
    const std::string message = env_->state.get().message;
    EXPECT_EQ(message, "\"noise.wav\" could not be transcribed: the speech model failed on its audio. Try another "
                       "file, or choose another model in Models.");
    EXPECT_TRUE(fs::exists(noise));
}

TEST_F(FileTranscriptionTest, APendingMemoryUnloadWaitsForItsOwnCallers) {
    // The flag is set by hand as if an unload were waiting. Transcribing a file must neither carry
    // it out nor clear it, so the model is still active afterwards.
    env_->pendingMemoryUnload = true;
    finish(transcribe(audioFile("a.wav", kHelloWorld)));
    EXPECT_TRUE(env_->pendingMemoryUnload);
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));
}

TEST_F(FileTranscriptionTest, AFileThatIsNotAudioSaysSoNamesItAndWhatIsRead) {
    const fs::path files = scratch_ / "files";
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(files / name, std::ios::binary) << bytes;
        return files / name;
    };
    std::string bigText;
    while (bigText.size() < 200000) bigText += "Agenda: budget, hiring, the spring release. ";
    const fs::path headerOnly = files / "silence.wav";
    {
        // Closed without a single write: a well-formed header with no samples, which gets a
        // different message from a file that is not audio.
        platform::audio::WAVWriter writer(headerOnly, 16000, 1, platform::audio::WAVSampleFormat::pcm16);
        writer.close();
    }
    // 80 characters long. The message is expected to keep the first 35 and the last 12 around one
    // ellipsis, 48 in all, so both the beginning and the extension stay readable.
    const std::string longName = "Quarterly review with the whole support team, recorded on the phone (take 2).wav";
    const std::string formats = "Choose a WAV, FLAC, AIFF, MP3, Ogg (Vorbis or Opus) or M4A (AAC) file.";
    // The write calls run while the table is being built, so the files exist before the first
    // pass. The missing file is just a path, with no write behind it.
    const struct {
        std::string what;
        fs::path file;
        std::string message;
    } rows[] = {
        {"an empty file", write("empty.wav", ""), "\"empty.wav\" is not audio Talvero Vurer can read. " + formats},
        {"a text file renamed", write("notes.wav", "Call Maren about the launch.\n"),
         "\"notes.wav\" is not audio Talvero Vurer can read. " + formats},
        {"a larger text file", write("bigtext.flac", bigText),
         "\"bigtext.flac\" is not audio Talvero Vurer can read. " + formats},
        {"2,000 zero bytes", write("tiny.m4a", std::string(2000, '\0')),
         "\"tiny.m4a\" is not audio Talvero Vurer can read. " + formats},
        {"a file gone", files / "missing.mp3", "\"missing.mp3\" is not audio Talvero Vurer can read. " + formats},
        {"a long name", write(longName, "text"),
         "\"Quarterly review with the whole sup\u2026(take 2).wav\" is not audio Talvero Vurer can read. " + formats},
        {"audio without a frame", headerOnly,
         "\"silence.wav\" holds no sound to transcribe: the recording in it is empty. Choose another file."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The count adds up over the passes; reset, it shows that this row's failure hid the panel
        // exactly once. From the second row on, each file starts from the failed state of the row
        // before.
        status_->hides = 0;
        finish(transcribe(row.file));
        // Compares the whole state, so the source kept with the failure has to be the file as well
        // as the text being right.
        EXPECT_EQ(env_->state.get(), RecordingState::failed(row.message, talvero::TranscriptSource::file));
        // Never the microphone's advice, never a folder of ours.
        EXPECT_EQ(env_->state.get().message.find("microphone"), std::string::npos);
        // The message may name the file but not the directory it lies in.
        EXPECT_EQ(env_->state.get().message.find(scratch_.path().string()), std::string::npos);
        EXPECT_EQ(status_->hides, 1);
        EXPECT_FALSE(escapeRegistered());
    }
    EXPECT_TRUE(records().empty());
    // Files turned away like this must not cost a model load: no model has become active.
    EXPECT_EQ(modelStore_->activeModelID.get(), std::nullopt);
}

TEST_F(FileTranscriptionTest, TheNameGivenIsTheRecordsNotTheCopys) {
    // The transcribe page hands over a private copy with the user's own name.
    const fs::path copy = audioFile("talvero-import-6F1C2A3B-0D4E-4F50-8A61-B2C3D4E5F607-Memo 1.wav", kHelloWorld);
    // The second argument replaces the file's own name in what is shown and stored; without it the
    // copy's long generated name would appear in the history.
    finish(env_->transcribeFile(copy, std::string("Memo 1.wav")));
    EXPECT_EQ(env_->lastApplication.get(), std::optional<std::string>("Memo 1.wav"));
    const auto stored = records();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->appName.get(), std::optional<std::string>("Memo 1.wav"));

    // A failure names it too.
    const fs::path textCopy = scratch_ / "files" / "talvero-drop-0A1B2C3D-0D4E-4F50-8A61-B2C3D4E5F607-notes.wav";
    std::ofstream(textCopy) << "not audio";
    finish(env_->transcribeFile(textCopy, std::string("notes.wav")));
    EXPECT_EQ(env_->state.get().message.rfind("\"notes.wav\" is not audio", 0), 0u) << env_->state.get().message;
}

TEST_F(FileTranscriptionTest, ASmallValidFileIsTranscribedNotCalledAnEmptyRecording) {
    // 0.45 s at 2 kHz in 16 bits: fewer bytes than the engine takes from a recording.
    const fs::path small = scratch_ / "files" / "blip.wav";
    {
        // 900 samples at 2000 Hz are 0.45 s, and in 16 bits 1800 bytes of sound.
        platform::audio::WAVWriter writer(small, 2000, 1, platform::audio::WAVSampleFormat::pcm16);
        const std::vector<float> quiet(900, 0.0f);
        writer.write(quiet.data(), quiet.size());
        writer.close();
    }
    // Guards the premise: if the engine's limit were lowered below this file's size, the rest
    // would pass without testing anything.
    ASSERT_LT(fs::file_size(small), talvero::TranscriptionEngine::smallestAudioBytes);
    finish(transcribe(small));
    // Silence in a valid file is an outcome, not a failure: the state goes back to idle and the
    // message says no speech was found.
    EXPECT_EQ(kind(), Kind::idle) << env_->state.get().message;
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("No speech detected."));
}

TEST_F(FileTranscriptionTest, ALongFileCutShortSaysItIsDamaged) {
    // The header promises 90 s; the data ends after 80. Long files are cut
    // into pieces first, which reads them to the end.
    const fs::path cut = scratch_ / "files" / "cut.wav";
    {
        platform::audio::WAVWriter writer(cut, 16000, 1, platform::audio::WAVSampleFormat::pcm16);
        const std::vector<float> second(16000, 0.0f);
        for (int i = 0; i < 90; ++i) writer.write(second.data(), second.size());
        writer.close();
    }
    // 44 bytes of header and 80 s of 16000 two-byte samples: 2,560,044 bytes are kept of
    // 2,880,044. The header is not rewritten, so the damage shows only when the data runs out.
    fs::resize_file(cut, 44 + 80 * 16000 * 2);
    finish(transcribe(cut));
    EXPECT_EQ(env_->state.get(),
              RecordingState::failed("\"cut.wav\" could not be read to its end: the audio in it is damaged or cut "
                                     "short. Try another copy of the recording.",
                                     talvero::TranscriptSource::file));
}

TEST_F(FileTranscriptionTest, AModelNotInstalledIsStillTheModelsMessage) {
    // The audio itself is good here, so the reason given has to be the missing model, not the
    // file.
    settings_->defaultModelID.set("parakeet-v2");
    finish(transcribe(audioFile("b.wav", kHelloWorld)));
    EXPECT_EQ(env_->state.get(),
              RecordingState::failed("Parakeet TDT v2 is not installed yet. Open Models to install it first.",
                                     talvero::TranscriptSource::file));
    EXPECT_TRUE(records().empty());
}

TEST_F(FileTranscriptionTest, ANoteIsSavedCleanedInTheSettingsModeEvenWithHistoryOff) {
    settings_->historyEnabled.set(false);
    settings_->cleanupModeRaw.set("light");
    settings_->languageCode.set("de");
    addVocabulary("world", "World Cup");
    env_->recordingIsFormat.set(true);  // the format shortcut's style never applies to notes
    // A note takes its duration from elapsed, so it is set before saving.
    env_->elapsed.set(12.5);
    // The raw text is stored as given, spaces included. For the cleaned text the filler "um" goes,
    // the first letter is raised and the vocabulary turns "world" into "World Cup"; the added
    // notes are trimmed at both ends.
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
    // Blank is kept apart from absent: whitespace is trimmed to an empty string, while nullopt
    // stays nullopt.
    env_->saveNote("", "Standup", std::string(" \t\n"));
    const auto stored = records();
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& record : stored) EXPECT_EQ(record->text.get(), "");
    // Compared as a set, because both records may carry the same time and their order is not part
    // of what is checked.
    std::set<std::optional<std::string>> notes{stored[0]->notes.get(), stored[1]->notes.get()};
    EXPECT_EQ(notes, (std::set<std::optional<std::string>>{std::nullopt, std::string()}));
}

TEST_F(FileTranscriptionTest, SavingANotePrunesExpiredRecords) {
    settings_->retentionDays.set(30);
    // Put straight into the store because saveNote would date it now. At 31 days it is one day
    // past the 30 kept, and saving the new note is what removes it.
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
    // The id outlives its record, so whatever uses it later has to cope with finding nothing.
    EXPECT_EQ(env_->lastRecordID.get(), lastID);

    // One word differs from the last text, which could be learned as a correction. With the record
    // gone the edit changes the shown text alone: no vocabulary entry is added and no notification
    // sent.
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
    // The missing file stands in the middle, so b is deleted only if the failure before it did not
    // end the loop.
    talvero::detail::removeFilesQuietly({a, scratch / "missing.wav", b});
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    talvero::detail::removeFileQuietly(a);  // already gone: nothing
}

}  // namespace file_transcription_tests
