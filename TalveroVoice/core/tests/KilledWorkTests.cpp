// Every path that writes dictated words or audio, in a process killed
// (SIGKILL) or quit (as the application quits) at a moment drawn from a
// seed, then started again: dictations (history on or off), failures kept
// and retried, notes recorded, transcribed, saved, discarded or left, live
// segments, imported files, edits, single deletions and "Delete everything".
// The child is this test binary working through a plan drawn from the seed
// on a real store file, the real recorder and the fixture engine; it names
// each moment it reaches (the store's commits and the eraser's steps among
// them) and what it has shown as done. After the next start every record
// shown as done is in the store as last shown, nothing deleted is there or in
// the store's files, every recording of unsaved work is offered once as what
// it was and no other audio is left, and the store's and the retry folder's
// files are the user's alone.
//
// TV_KILL_SEED sets the first seed, TV_KILL_COUNT the number of kills (a
// failure names its seed: TV_KILL_SEED=<seed> TV_KILL_COUNT=1 runs it again).
#include "DictationFixture.h"
#include "StoredEnvironmentFixture.h"

#include "ChildTestProcess.h"
#include "SqliteModelContext.h"
#include "StoreTestSupport.h"
#include "UnsavedNoteWords.h"
#include "talvero/AudioFiles.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/RecordingFiles.h"
#include "talvero/TranscriptRecord.h"

#include "ombrisonic/asr/TdtDecoderV3.h"
#include "ombrisonic/foundation/Folders.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

namespace killed_work_tests {

using namespace dictationtest;
using talvero::ModelContainer;
using talvero::RecordingState;
using talvero::TranscriptSource;
using talvero::detail::ErasureStep;

const char* const kSeedVariable = "TV_WORK_SEED";
const char* const kMomentVariable = "TV_WORK_MOMENT";  // "<index> <stop|quit|delay>"

// One whole line to the parent, whichever thread writes it.
void say(const std::string& text) {
    static std::mutex mutex;
    const std::string line = text + "\n";
    std::lock_guard lock(mutex);
    if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
}

unsigned long long variable(const char* name, unsigned long long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// The last two words of a transcript spelled by tokens w1000...w8191: what
// the files are searched for.
std::string wordsOf(const std::vector<int>& tokens) {
    return "w" + std::to_string(tokens[1]) + " w" + std::to_string(tokens[2]);
}

bool anyFileHolds(const fs::path& store, const std::string& text) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (storetest::fileBytes(store.string() + suffix).find(text) != std::string::npos) return true;
    }
    return false;
}

// The environment as the application makes it over a real store file, its
// recordings in the private temporary folder where a crash leaves them.
class WorkFixture : public DictationTest {
protected:
    WorkFixture() {
        recorder_ = std::make_shared<talvero::AudioRecorder>(source_, clock_, fs::path());
        settings_->preloadModel.set(false);
        modelStore_->refresh();
        fs::create_directories(scratch_ / "files");
    }

    fs::path storeFile() const { return scratch_ / "data" / "Talvero Vurer" / "Vurer.store"; }
    fs::path pendingFolder() const { return scratch_ / "data" / "Talvero Vurer" / "Pending"; }

    // A start: the store opened as at launch, the environment over it, its bootstrap.
    void start() {
        env_.reset();
        container_ = ModelContainer::open(storeFile(), talvero::IntegrityCheck::whileReading);
        auto services = this->services();
        services.container = container_;
        services.saveTranscript = nullptr;  // the real records
        services.liveSource = liveSource_;
        services.notifications = notifications_;
        services.clipboard = clipboard_;
        env_ = talvero::AppEnvironment::make(std::move(services));
        env_->bootstrap();
        container_->settleIntegrityCheck();
    }

    talvero::detail::SqliteModelContext& sqlite() {
        return dynamic_cast<talvero::detail::SqliteModelContext&>(container_->mainContext());
    }

    // The recording the recorder started last.
    std::optional<fs::path> newestRecording(const std::set<fs::path>& known) const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(scratch_ / "run", error)) {
            if (talvero::isRecordingInProgress(entry.path()) && !known.contains(entry.path())) return entry.path();
        }
        return std::nullopt;
    }

    std::shared_ptr<ModelContainer> container_;
    std::shared_ptr<platform::audio::BufferCaptureSource> liveSource_ =
        std::make_shared<platform::audio::BufferCaptureSource>(
            platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});
    std::shared_ptr<storedenvtest::RecordingNotifications> notifications_ =
        std::make_shared<storedenvtest::RecordingNotifications>();
    std::shared_ptr<RecordingClipboard> clipboard_ = std::make_shared<RecordingClipboard>();
};

// ---- the child ---------------------------------------------------------

class KilledWorkChild : public WorkFixture {
protected:
    enum class Way { stop, quit, delay };

    void SetUp() override {
        const char* seed = std::getenv(kSeedVariable);
        const char* moment = std::getenv(kMomentVariable);
        if (seed == nullptr || moment == nullptr) GTEST_SKIP() << "runs only as a child of the kill tests";
        draw_.seed(std::strtoull(seed, nullptr, 10));
        std::istringstream words(moment);
        std::string way;
        words >> chosen_ >> way;
        way_ = way == "stop" ? Way::stop : way == "quit" ? Way::quit : Way::delay;
    }

    // A moment of the work: the chosen one stops the process (its parent
    // kills it), asks for a quit at the next point the main thread can take
    // it, or goes on while the parent waits its delay.
    void moment(const std::string& what) {
        const int index = next_++;
        say("moment " + std::to_string(index) + " " + what);
        // Once a quit is asked, the quit is the end (a step of the eraser's may come meanwhile).
        if (index != chosen_ || quitAsked_) return;
        // Off the main thread (the eraser's steps) a quit cannot be taken: a stop.
        if (way_ == Way::stop || (way_ == Way::quit && std::this_thread::get_id() != main_)) {
            say("at " + std::to_string(index));
            ::raise(SIGSTOP);
        }
        if (way_ == Way::quit) quitAsked_ = true;
    }

    // The application's quit, where it was asked: the work under way kept,
    // the loop's work ended, the store closed, the own temporary files gone.
    void quitIfAsked() {
        if (!quitAsked_) return;
        const bool kept = env_->keepWorkForQuit();
        say(std::string("quit kept ") + (kept ? "1" : "0"));
        for (const auto& notification : notifications_->added) {
            say("notified " + notification.title + ": " + notification.body);
        }
        context_->end();
        env_.reset();
        container_.reset();
        ombrisonic::removeOwnTemporaryFiles();
        say("quit");
        std::_Exit(0);
    }

    // Pumps the event loop while `busy`, taking a quit as soon as it is asked.
    void pumpWhile(const std::function<bool()>& busy) {
        ASSERT_TRUE(coretest::pumpUntil([&] { return quitAsked_ || !busy(); }, std::chrono::minutes(2)));
        quitIfAsked();
    }

    // Three words. The fixture vocabulary reads a few ids in the range as
    // punctuation ("?" for 8020), which the text joins to the word before
    // ("w7041? w2937"): those are drawn again, so each token is a word of its
    // own that the checks can search for.
    std::vector<int> utterance() {
        std::uniform_int_distribution<int> token(1000, 8191);
        const auto& punctuation = ombrisonic::TdtDecoderV3::defaultPunctuationTokenIds();
        const auto word = [&] {
            int id = token(draw_);
            while (punctuation.contains(id)) id = token(draw_);
            return id;
        };
        return {word(), word(), word()};
    }

    // A fresh utterance, 1.5 s of it, waiting at the microphone (a start
    // waits for the device's first buffer).
    std::vector<int> aboutToSpeak() {
        const auto tokens = utterance();
        speak(tokens, 24000);
        return tokens;
    }
    // What was said reaches the running recording.
    void spoken() {
        source_->feedAll();
        clock_->advance(std::chrono::milliseconds(1500));
    }

    void announceRecording(RecordingState::Kind expected, const char* purpose) {
        ASSERT_EQ(kind(), expected) << env_->state.get().message;
        const auto file = newestRecording(recordings_);
        ASSERT_TRUE(file) << "no recording file";
        recordings_.insert(*file);
        current_ = talvero::recordingName(*file).id.value().uuidString();
        say("recording " + current_ + " " + purpose);
    }

    void phase(const std::string& name) { say("phase " + current_ + " " + name); }

    // The newest record, with the words it holds as shown: what must last.
    // (Converted from the test's rate, the fixture's frames may read as
    // other words than were spoken, by where the buffers fell.)
    void storedNewest(const std::string& source) {
        const auto id = env_->lastRecordID.get();
        ASSERT_TRUE(id);
        const auto record = container_->mainContext().transcript(*id);
        if (!record) return;  // history off: nothing stored
        ASSERT_FALSE(record->rawText.get().empty());
        stored_.push_back(record);
        say("stored " + id->uuidString() + " " + source + " " + record->rawText.get());
    }

    // A recording started by `start`, spoken into and stopped, up to the end
    // of its transcription, naming its moments.
    void recordAndTranscribe(const char* purpose, const std::function<void()>& start) {
        aboutToSpeak();
        start();
        pumpWhile([&] { return kind() == RecordingState::Kind::requestingPermission; });
        announceRecording(RecordingState::Kind::recording, purpose);
        spoken();
        phase("recording");
        moment(std::string(purpose) + " recording");
        quitIfAsked();
        pending_.push_back(env_->stopRecording(false));
        phase("transcribing");
        moment(std::string(purpose) + " transcribing");
        pumpWhile([&] { return !pending_.back().isDone(); });
    }

    void dictate() {
        action_ = "dictation";
        const bool history = draw_() % 5 != 0;
        settings_->historyEnabled.set(history);
        say(std::string("history ") + (history ? "on" : "off"));
        const auto before = env_->lastRecordID.get();
        recordAndTranscribe("dictation", [this] {
            env_->handleShortcutPress(talvero::ShortcutAction::dictation);
        });
        if (history && env_->lastRecordID.get() != before) storedNewest("dictation");
        phase("done");
        moment("dictated");
        quitIfAsked();
    }

    void failThenRetry() {
        action_ = "retry";
        settings_->historyEnabled.set(true);
        settings_->defaultModelID.set("parakeet-v2");  // not installed: the run fails
        recordAndTranscribe("dictation", [this] {
            env_->handleShortcutPress(talvero::ShortcutAction::dictation);
        });
        ASSERT_EQ(kind(), RecordingState::Kind::failed);
        phase("kept");
        moment("failure kept");
        quitIfAsked();
        env_->state.set(RecordingState::idle());  // the banner closed
        settings_->defaultModelID.set("parakeet-v3");
        ASSERT_TRUE(env_->retryAudioURL.get());
        ASSERT_EQ(talvero::recordingName(*env_->retryAudioURL.get()).id.value().uuidString(), current_);
        phase("transcribing");
        pending_.push_back(env_->retryTranscription());
        moment("retrying");
        pumpWhile([&] { return !pending_.back().isDone(); });
        storedNewest("dictation");
        phase("done");
        moment("retried");
        quitIfAsked();
    }

    void takeNote() {
        action_ = "note";
        recordAndTranscribe("note", [this] {
            pending_.push_back(env_->startRecording(TranscriptSource::note, false, false));
        });
        ASSERT_TRUE(env_->unsavedNote) << env_->state.get().message;
        // What Notes shows of it: its own words, also where another page's came back after it.
        const auto shown = env_->heldNote();
        say("shown " + current_ + " " + (shown ? shown->raw : env_->lastRaw.get()));
        phase("unsaved");
        moment("note transcribed");
        quitIfAsked();
        switch (draw_() % 4) {
            case 0: break;  // left unsaved
            case 1:
                phase("discarding");  // a kill from now on may find it gone
                env_->discardUnsavedNote();  // "New note"
                env_->lastRaw.set("");
                phase("done");
                break;
            default: {
                phase("saving");
                // What Notes shows and saves: the note's own transcript, also
                // where another page's transcript came back after it.
                const auto held = env_->heldNote();
                env_->saveNote(held ? held->raw : env_->lastRaw.get(), "Title", std::string("typed along"));
                storedNewest("note");
                phase("done");
                moment("note saved");
                quitIfAsked();
            }
        }
    }

    void listenLive() {
        action_ = "live";
        settings_->historyEnabled.set(true);
        liveSource_->append(std::vector<float>(2048, 0.0f));  // the device's first buffer
        pending_.push_back(env_->startLiveListening(true));
        pumpWhile([&] { return !pending_.back().isDone(); });
        ASSERT_TRUE(env_->isLiveListening.get());
        const auto tokens = utterance();
        auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(tokens), 16384);
        const auto url = talvero::writeTemporaryAudioFile(audio, talvero::liveFilePrefix, scratch_ / "run");
        ASSERT_TRUE(url);
        env_->enqueueLiveSegment({*url, static_cast<double>(audio.size()) / 16000.0, 0.5f});
        moment("live segment queued");
        pumpWhile([&] { return env_->liveProcessing || !env_->liveQueue.empty(); });
        const auto id = env_->liveSessionRecordID;
        if (id) {
            if (const auto record = container_->mainContext().transcript(*id)) {
                stored_.push_back(record);
                say("stored " + id->uuidString() + " live " + wordsOf(tokens));
            }
        }
        moment("live stored");
        quitIfAsked();
        env_->stopLiveListening(true, false);
    }

    void import() {
        action_ = "import";
        settings_->historyEnabled.set(true);
        const auto tokens = utterance();
        const auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(tokens), 24000);
        const auto written = talvero::writeTemporaryAudioFile(audio, "tvtest", scratch_ / "files");
        ASSERT_TRUE(written);
        const auto before = env_->lastRecordID.get();
        pending_.push_back(env_->transcribeFile(*written, std::string("memo.wav")));
        moment("importing");
        pumpWhile([&] { return !pending_.back().isDone(); });
        if (env_->lastRecordID.get() != before) storedNewest("file");
        moment("imported");
        quitIfAsked();
    }

    std::shared_ptr<talvero::TranscriptRecord> someStored() {
        std::erase_if(stored_, [&](const auto& record) { return !container_->mainContext().transcript(record->id.get()); });
        if (stored_.empty()) return nullptr;
        return stored_[draw_() % stored_.size()];
    }

    void edit() {
        action_ = "edit";
        const auto record = someStored();
        if (!record) return;
        std::ostringstream words;
        words << "edit" << std::hex << draw_() % 0xffffffffu << " words" << std::dec << draw_() % 100000;
        const std::string id = record->id.get().uuidString();
        say("editing " + id + " " + words.str());
        record->text = "Now " + words.str();
        record->rawText = "now " + words.str();
        container_->mainContext().save();
        say("edited " + id);
        moment("edited");
        quitIfAsked();
    }

    void deleteOne() {
        action_ = "delete";
        const auto record = someStored();
        if (!record) return;
        const std::string id = record->id.get().uuidString();
        say("deleting " + id);
        container_->mainContext().remove(*record);
        container_->mainContext().save();
        say("deleted " + id);
        std::erase(stored_, record);
        moment("deleted one");
        quitIfAsked();
    }

    void deleteEverything() {
        action_ = "everything";
        bool ended = false;
        say("asking everything");
        container_->mainContext().deleteAllTranscripts(context_->executor(),
                                                       [&ended](std::optional<talvero::StoreError> failure) {
                                                           say(failure ? std::string("failed ") + failure->what()
                                                                       : std::string("everything ended"));
                                                           ended = true;
                                                       });
        say("asked everything");
        stored_.clear();
        moment("asked everything");
        quitIfAsked();
        // A dictation now and then while it runs.
        if (draw_() % 2 == 0) dictate();
        pumpWhile([&] { return !ended; });
        moment("everything deleted");
        quitIfAsked();
    }

    std::mt19937_64 draw_;
    int chosen_ = -1;
    Way way_ = Way::delay;
    std::atomic<int> next_{0};
    std::atomic<bool> quitAsked_{false};
    const std::thread::id main_ = std::this_thread::get_id();
    std::string action_;
    std::string current_;  // the recording's UUID
    std::set<fs::path> recordings_;
    std::vector<std::shared_ptr<talvero::TranscriptRecord>> stored_;
};

TEST_F(KilledWorkChild, WorksUntilKilled) {
    start();
    const auto saves = container_->mainContext().observeSaves([this] { moment("saved " + action_); });
    sqlite().setErasureHook([this](ErasureStep step) { moment("erasure step " + std::to_string(static_cast<int>(step))); });
    say("started");
    const int actions = 5 + static_cast<int>(draw_() % 5);
    for (int i = 0; i < actions; ++i) {
        switch (draw_() % 9) {
            case 0:
            case 1: dictate(); break;
            case 2: failThenRetry(); break;
            case 3: takeNote(); break;
            case 4: listenLive(); break;
            case 5: import(); break;
            case 6: edit(); break;
            case 7: deleteOne(); break;
            default: deleteEverything(); break;
        }
        if (HasFatalFailure()) return;
    }
    moment("all done");
    // A quit drawn past the last moment quits now, with nothing under way.
    if (way_ == Way::quit) quitAsked_ = true;
    quitIfAsked();
    say("finished");
    ::raise(SIGSTOP);
}

// ---- the parent --------------------------------------------------------

// What the child said, as the parent reads it.
struct Said {
    struct Record {
        std::string source;
        std::vector<std::string> words;   // what it holds as last shown (a live record: every segment)
        std::optional<std::string> edit;  // an edit under way: its words, or the old ones, are there
        std::vector<std::string> replaced;  // words an edit replaced
        bool deleting = false, deleted = false;
        int doomedBy = -1;  // the "Delete everything" that covers it
    };
    struct Recording {
        std::string purpose;
        std::string phase;  // started, recording, transcribing, kept, unsaved, saving, discarding, done; doomed
        bool history = true;
        std::string before;  // doomed: the phase before the deletion under way
        std::string shown;   // a note transcribed: the words Notes showed
    };
    std::map<std::string, Record> records;
    std::map<std::string, Recording> recordings;
    std::vector<bool> asks;  // per "Delete everything": its ask returned
    std::string current;
    // The note Notes showed last, until another note was recorded (the child
    // records the next without Notes' save first: the earlier one is let go).
    std::string shownNote;
    bool history = true;
    bool quit = false, quitKept = false, notified = false;
    std::vector<std::string> notices;  // "<title>: <body>" of each notification at the quit

    std::vector<std::string> lines;  // everything the child said, for a failure's message

    void read(const std::string& line) {
        lines.push_back(line);
        std::istringstream in(line);
        std::string word;
        in >> word;
        const auto rest = [&in] {
            std::string text;
            std::getline(in >> std::ws, text);
            return text;
        };
        if (word == "history") {
            in >> word;
            history = word == "on";
        } else if (word == "recording") {
            std::string id, purpose;
            in >> id >> purpose;
            // Until its speech reached it, a kill leaves it with nothing to transcribe.
            recordings[id] = {purpose, "started", history || purpose == "note", {}, {}};
            current = id;
            if (purpose == "note") shownNote.clear();
        } else if (word == "shown") {
            in >> word;
            recordings[word].shown = rest();
            shownNote = word;
        } else if (word == "phase") {
            std::string id, phase;
            in >> id >> phase;
            recordings[id].phase = phase;
        } else if (word == "stored") {
            std::string id, source;
            in >> id >> source;
            auto& record = records[id];
            if (source == "live" && !record.words.empty()) {
                record.words.push_back(rest());  // a session record holds every segment
            } else {
                record = Said::Record{};
                record.source = source;
                record.words = {rest()};
            }
        } else if (word == "editing") {
            std::string id;
            in >> id;
            records[id].edit = rest();
        } else if (word == "edited") {
            in >> word;
            auto& record = records[word];
            record.replaced.insert(record.replaced.end(), record.words.begin(), record.words.end());
            record.words = {*record.edit};
            record.edit.reset();
        } else if (word == "deleting") {
            in >> word;
            records[word].deleting = true;
        } else if (word == "deleted") {
            in >> word;
            records[word].deleted = true;
        } else if (word == "asking") {
            asks.push_back(false);
            // A deletion the kill leaves unfinished takes the recordings kept
            // for a retry at the next start: until it ends, either way.
            for (auto& [id, recording] : recordings) {
                if (recording.phase == "kept" || recording.phase == "unsaved") {
                    recording.before = recording.phase;
                    recording.phase = "doomed";
                }
            }
            for (auto& [id, record] : records) {
                if (record.doomedBy < 0 && !record.deleted) record.doomedBy = static_cast<int>(asks.size()) - 1;
            }
        } else if (word == "asked") {
            asks.back() = true;
        } else if (word == "everything" || word == "failed") {
            // Ended before the kill: the store's deletion alone, the kept recordings as they were.
            for (auto& [id, recording] : recordings) {
                if (recording.phase == "doomed") recording.phase = recording.before;
            }
        } else if (word == "quit") {
            quit = true;
            if (in >> word && word == "kept") {
                in >> word;
                quitKept = word == "1";
            }
        } else if (word == "notified") {
            notified = true;
            notices.push_back(rest());
        }
    }
};

class KilledWorkTest : public WorkFixture {
protected:
    // Whether the child's last phase of a recording leaves its audio to be kept.
    void check(const Said& said, const std::string& how) {
        auto& context = container_->mainContext();
        const auto stored = [&](const std::string& id) { return context.transcript(*talvero::Uuid::fromString(id)); };

        // Records: every one shown as done is there as last shown; nothing deleted is.
        std::map<int, std::set<bool>> askOutcomes;  // per ask under way: which rows were found
        for (const auto& [id, record] : said.records) {
            SCOPED_TRACE(record.source + " record " + id + " (" + ::testing::PrintToString(record.words) + ")");
            const auto found = stored(id);
            const bool certainGone = record.deleted || (record.doomedBy >= 0 && said.asks[record.doomedBy]);
            const bool mayBeGone = record.deleting || record.doomedBy >= 0;
            if (record.doomedBy >= 0 && !said.asks[record.doomedBy] && !record.deleting) {
                askOutcomes[record.doomedBy].insert(found != nullptr);
            }
            if (certainGone) {
                EXPECT_FALSE(found) << "deleted, back after " << how;
            } else if (!mayBeGone) {
                ASSERT_TRUE(found) << "shown as done, lost after " << how;
            }
            // Words no longer meant to be anywhere are in none of the store's files.
            std::vector<std::string> gone = record.replaced;
            if (!found) {
                gone.insert(gone.end(), record.words.begin(), record.words.end());
                if (record.edit) gone.push_back(*record.edit);
            }
            for (const auto& words : gone) {
                EXPECT_FALSE(anyFileHolds(storeFile(), words)) << "\"" << words << "\" readable after " << how;
            }
            if (!found) continue;
            const std::string text = found->text.get() + " " + found->rawText.get();
            const bool edited = record.edit && text.find(*record.edit) != std::string::npos;
            if (!edited) {
                for (const auto& words : record.words) EXPECT_NE(text.find(words), std::string::npos) << text;
            }
        }
        for (const auto& [ask, outcomes] : askOutcomes) {
            EXPECT_EQ(outcomes.size(), 1u) << "a \"Delete everything\" under way at the kill deleted part of the history";
        }

        // Recordings: those of unsaved work are offered once, as what they
        // were; none whose transcript is stored or was shown as done.
        std::map<std::string, fs::path> offered;
        std::vector<fs::path> wordsKept;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(pendingFolder(), error)) {
            if (talvero::detail::isNoteWordsFile(entry.path())) {
                struct stat info {};
                ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 077, 0u) << "a note's words open to others: " << entry.path();
                wordsKept.push_back(entry.path());
                continue;
            }
            const auto name = talvero::recordingName(entry.path());
            ASSERT_TRUE(name.id) << entry.path();
            const std::string id = name.id->uuidString();
            EXPECT_FALSE(offered.contains(id)) << "offered twice: " << id;
            offered[id] = entry.path();
            EXPECT_FALSE(stored(id)) << "its transcript is stored, it is still offered: " << entry.path();
            struct stat info {};
            ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 077, 0u) << "a kept recording open to others: " << entry.path();
            const auto known = said.recordings.find(id);
            // A recording the kill came to before its start was said (the
            // eraser's thread stopped the process): unsaved work all the same.
            if (known == said.recordings.end()) continue;
            SCOPED_TRACE(known->second.purpose + " recording " + id + ", " + known->second.phase);
            EXPECT_EQ(name.purpose == talvero::RecordingPurpose::note ? "note" : "dictation", known->second.purpose);
            EXPECT_NE(known->second.phase, "done") << "its work was done, it is still offered";
        }
        // A note transcribed and not saved comes back as such, with its words
        // and its length: never among the recordings waiting for a
        // transcription, and its words kept for it alone.
        const std::size_t shownAgain = env_->unsavedNote ? 1 : 0;
        EXPECT_EQ(env_->keptRecordings.get().size() + shownAgain, offered.size());
        EXPECT_EQ(wordsKept.size(), shownAgain) << "words kept for no note shown";
        if (env_->unsavedNote) {
            EXPECT_EQ(wordsKept.front(), talvero::detail::noteWordsFile(*env_->unsavedNote));
            EXPECT_FALSE(env_->retryAudioURL.get() == env_->unsavedNote) << "a transcribed note offered for a retry";
        }
        for (const auto& [id, recording] : said.recordings) {
            SCOPED_TRACE(recording.purpose + " recording " + id + ", " + recording.phase + " at " + how);
            const bool isOffered = offered.contains(id);
            const bool isStored = stored(id) != nullptr;
            // (One the user was deleting, or discarding, may come back either way.)
            if (isOffered && id == said.shownNote && recording.phase != "doomed" && recording.phase != "discarding") {
                // Transcribed before the kill: shown again, not offered for a transcription.
                EXPECT_EQ(env_->unsavedNote, std::optional<fs::path>(offered[id])) << "a transcribed note offered as waiting";
                const auto held = env_->heldNote();
                ASSERT_TRUE(held);
                EXPECT_EQ(held->raw, recording.shown);
                EXPECT_FALSE(held->cleaned.empty());
                EXPECT_GT(held->seconds, 0.0);
            }
            if (recording.phase == "unsaved" && id != said.shownNote) {
                // Let go for the next note: stored as a note with the words shown, or (refused) still offered.
                // ("Delete everything" after it takes it either way.)
                if (said.asks.empty()) EXPECT_TRUE(isOffered || isStored) << "unsaved work lost";
                EXPECT_FALSE(isOffered && isStored) << "both stored and offered";
                if (isStored) EXPECT_EQ(stored(id)->rawText.get(), recording.shown);
            } else if (recording.phase == "recording" || recording.phase == "kept" || recording.phase == "unsaved") {
                EXPECT_TRUE(isOffered) << "unsaved work lost";
            } else if (recording.phase == "doomed" || recording.phase == "started" || recording.phase == "discarding") {
                EXPECT_FALSE(isOffered && isStored);
            } else if (recording.phase == "transcribing" || recording.phase == "saving") {
                // Either still waiting, or stored (or not meant to be: history off).
                if (recording.history) EXPECT_TRUE(isOffered || isStored) << "unsaved work lost";
                EXPECT_FALSE(isOffered && isStored);
            } else {
                EXPECT_FALSE(isOffered);
            }
        }

        // No other audio anywhere.
        for (const auto& folder : {scratch_ / "run", scratch_ / "cache" / "Ombrisonic" / "Temporary"}) {
            for (fs::recursive_directory_iterator entries(folder, error), end; !error && entries != end;
                 entries.increment(error)) {
                EXPECT_FALSE(entries->is_regular_file() && entries->path().extension() == ".wav")
                    << "audio left after the start: " << entries->path();
            }
        }

        // The user's alone: the store's folder and everything in it.
        for (fs::recursive_directory_iterator entries(storeFile().parent_path(), error), end; !error && entries != end;
             entries.increment(error)) {
            struct stat info {};
            ASSERT_EQ(::lstat(entries->path().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 077, 0u) << entries->path();
        }
        struct stat folder {};
        ASSERT_EQ(::stat(storeFile().parent_path().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);

        // A quit that kept work said so, naming the page each waits on: a
        // note's Notes, a dictation's Home.
        if (said.quit && said.quitKept) {
            EXPECT_TRUE(said.notified) << "work kept at the quit, the user not told";
            // The one under way at the quit is named; a note left unsaved may
            // be too (or wait among the kept ones by then); no other page is.
            std::set<std::string> named, mayBeNamed;
            for (const auto& [id, recording] : said.recordings) {
                if (!offered.contains(id) || recording.phase == "kept") continue;
                const std::string page = recording.purpose == "note" ? "Notes" : "Home";
                mayBeNamed.insert(page);
                if (recording.phase == "recording" || recording.phase == "transcribing") named.insert(page);
            }
            std::string told;
            for (const auto& notice : said.notices) {
                if (notice.find("quit before") != std::string::npos) told += notice;
            }
            for (const char* page : {"Home", "Notes"}) {
                const bool says = told.find(std::string("on ") + page) != std::string::npos;
                if (named.contains(page)) EXPECT_TRUE(says) << "the quit's notice does not name " << page << ": " << told;
                if (!mayBeNamed.contains(page)) EXPECT_FALSE(says) << "the quit's notice names " << page << ": " << told;
            }
        }
    }

    // What the user does next with a note shown again after the kill (drawn
    // by `step`): saves it, leaves it for another start, records the next
    // note (Notes stores it as "Untitled note" first), presses Retry on what
    // else waits, opens another recent note or clears the page (either lets
    // it go, stored as "Untitled note"). Its words are stored once or still
    // shown; never lost, never offered for a transcription.
    void afterTheStart(unsigned step) {
        if (!env_->unsavedNote) return;
        const fs::path recording = *env_->unsavedNote;
        const auto id = talvero::recordingName(recording).id.value();
        const auto held = env_->heldNote();
        ASSERT_TRUE(held);
        const std::string words = held->raw;
        const auto storedWords = [&]() -> std::optional<std::string> {
            const auto record = container_->mainContext().transcript(id);
            if (!record) return std::nullopt;
            EXPECT_EQ(record->sourceRaw.get(), "note");
            EXPECT_DOUBLE_EQ(record->duration.get(), held->seconds);
            return record->rawText.get();
        };
        const auto gone = [&] {
            EXPECT_FALSE(fs::exists(recording)) << "its recording still kept once stored";
            EXPECT_FALSE(fs::exists(*talvero::detail::noteWordsFile(recording))) << "its words still kept once stored";
            for (const auto& kept : env_->keptRecordings.get()) EXPECT_NE(kept, recording);
        };
        switch (step % 6) {
            case 0: {
                SCOPED_TRACE("then Save note");
                ASSERT_TRUE(env_->saveNote(words, "Title", std::nullopt));
                EXPECT_EQ(storedWords(), words);
                EXPECT_FALSE(env_->unsavedNote);
                gone();
                break;
            }
            case 1: {
                SCOPED_TRACE("then left for the next start");
                start();
                EXPECT_EQ(env_->unsavedNote, std::optional<fs::path>(recording));
                ASSERT_TRUE(env_->heldNote());
                EXPECT_EQ(env_->heldNote()->raw, words);
                EXPECT_EQ(storedWords(), std::nullopt);
                break;
            }
            case 2: {
                SCOPED_TRACE("then the next note");
                // As Notes' record button does: the note shown is stored before the next starts.
                ASSERT_TRUE(env_->saveNote(words, "Untitled note", std::nullopt));
                const fs::path next = scratch_ / "run" /
                                      (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                                       talvero::Uuid::random().uuidString() + ".wav");
                std::ofstream(next) << "the next note's recording";
                env_->recordingContext.set(TranscriptSource::note);
                env_->finishTranscription(talvero::TranscriptionOutput{"the next note", 0.9f, 2.5, 0.1, "parakeet-v3"},
                                          false, 2.5, next);
                EXPECT_EQ(storedWords(), words) << "replaced without being stored";
                gone();
                ASSERT_TRUE(env_->unsavedNote);
                EXPECT_NE(*env_->unsavedNote, recording);
                break;
            }
            case 4:
            case 5: {
                SCOPED_TRACE(step % 6 == 4 ? "then another recent note opened" : "then the page cleared");
                // Notes lets it go in both: stored, or kept for a Retry only if the store refuses it.
                const auto done = env_->releaseUnsavedNote();
                EXPECT_NE(done, talvero::AppEnvironment::NoteLetGo::wordless) << "a note shown again with no words";
                const bool stored = done == talvero::AppEnvironment::NoteLetGo::stored;
                EXPECT_FALSE(env_->unsavedNote);
                EXPECT_FALSE(env_->heldNote());
                if (stored) {
                    EXPECT_EQ(storedWords(), words) << "let go without being stored";
                    const auto record = container_->mainContext().transcript(id);
                    if (record) EXPECT_EQ(record->appName.get(), std::optional<std::string>("Untitled note"));
                    gone();
                } else {
                    EXPECT_EQ(storedWords(), std::nullopt);
                    const auto kept = env_->keptRecordings.get();
                    EXPECT_NE(std::find(kept.begin(), kept.end(), recording), kept.end()) << "refused and lost";
                }
                break;
            }
            default: {
                SCOPED_TRACE("then Retry");
                const auto kept = env_->keptRecordings.get();
                auto retried = env_->retryTranscription();
                coretest::pumpUntil([&] { return retried.isDone(); }, std::chrono::minutes(1));
                env_->state.set(RecordingState::idle());
                // What waited is done with; the note shown stays shown as it was.
                if (env_->unsavedNote == std::optional<fs::path>(recording)) {
                    ASSERT_TRUE(env_->heldNote());
                    EXPECT_EQ(env_->heldNote()->raw, words);
                } else {
                    // A kept note transcribed by the Retry took its place: it was stored first.
                    EXPECT_FALSE(kept.empty());
                    EXPECT_EQ(storedWords(), words) << "replaced without being stored";
                }
                break;
            }
        }
    }

    // Empties the store's log after the start and waits for it.
    ::testing::AssertionResult logEmptied() {
        std::mutex mutex;
        std::condition_variable changed;
        bool emptied = false;
        sqlite().setErasureHook([&](ErasureStep step) {
            if (step != ErasureStep::logEmptied) return;
            std::lock_guard lock(mutex);
            emptied = true;
            changed.notify_all();
        });
        sqlite().emptyLogSoon();
        std::unique_lock lock(mutex);
        const bool done = changed.wait_for(lock, std::chrono::minutes(1), [&] { return emptied; });
        lock.unlock();
        sqlite().setErasureHook({});
        if (done) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the log was not emptied";
    }
};

TEST_F(KilledWorkTest, NothingShownAsDoneIsLostAndNothingDeletedIsKeptWhateverTheMomentOfTheKill) {
    const auto firstSeed = variable("TV_KILL_SEED", std::random_device{}());
    const auto count = variable("TV_KILL_COUNT", 3);
    int kills = 0, quits = 0;
    for (unsigned long long seed = firstSeed; seed < firstSeed + count; ++seed) {
        SCOPED_TRACE("TV_KILL_SEED=" + std::to_string(seed) + " TV_KILL_COUNT=1");
        // A fresh home for each: the store, the retry and the temporary folders.
        env_.reset();
        container_.reset();
        for (const char* folder : {"data", "run", "files"}) {
            fs::remove_all(scratch_ / folder);
            fs::create_directories(scratch_ / folder);
        }
        fs::remove_all(scratch_ / "cache" / "Ombrisonic" / "Temporary");
        std::mt19937_64 draw(seed);
        const int chosen = static_cast<int>(draw() % 32);
        const char* ways[] = {"stop", "stop", "quit", "quit", "delay"};
        const std::string way = ways[draw() % 5];
        const auto delay = std::chrono::milliseconds(draw() % 300);
        const std::string how = "moment " + std::to_string(chosen) + " (" + way + ")";

        tvtest::ChildTestProcess child("KilledWorkChild.WorksUntilKilled",
                                       {{kFixtureFolderVariable, scratch_.path().string()},
                                        {kSeedVariable, std::to_string(draw())},
                                        {kMomentVariable, std::to_string(chosen) + " " + way}});
        ASSERT_TRUE(child.started());
        Said said;
        std::string last;
        bool ended = false;
        for (;;) {
            const auto line = child.nextLine();
            ASSERT_TRUE(line) << "the child ended without a word after: " << last;
            said.read(*line);
            last = *line;
            ASSERT_FALSE(line->starts_with("failed ")) << *line;
            ASSERT_EQ(line->find("Failure"), std::string::npos) << *line;
            if (*line == "quit" || *line == "finished" || *line == "at " + std::to_string(chosen)) {
                ended = true;
                break;
            }
            if (way == "delay" && line->starts_with("moment " + std::to_string(chosen) + " ")) break;
        }
        if (!ended) {
            // The delay: the child goes on meanwhile.
            const auto until = std::chrono::steady_clock::now() + delay;
            while (std::chrono::steady_clock::now() < until) {
                if (const auto line = child.nextLine(std::chrono::milliseconds(1))) said.read(*line);
            }
        }
        if (said.quit) {
            // The quit ends the process by itself; one that hangs is killed and fails.
            bool quitEnded = last == "quit";
            while (!quitEnded) {
                const auto line = child.nextLine();
                if (!line) break;
                said.read(*line);
                quitEnded = *line == "quit";
            }
            if (quitEnded) {
                EXPECT_EQ(child.wait(), 0);
            } else {
                ADD_FAILURE() << "the quit did not end the process";
                child.kill();
            }
            ++quits;
        } else {
            ASSERT_TRUE(child.kill());
            ++kills;
        }
        while (const auto line = child.nextLine(std::chrono::seconds(5))) said.read(*line);

        start();  // the next start
        ASSERT_TRUE(container_->isPersistent()) << container_->unsavedHistoryMessage().value_or("");
        ASSERT_TRUE(logEmptied());
        check(said, how);
        if (!HasFatalFailure()) afterTheStart(static_cast<unsigned>(draw()));
        if (HasFailure()) {
            std::cout << "The child said:\n";
            for (const auto& line : said.lines) std::cout << "  " << line << "\n";
        }
        std::cout << "[ MEASURE  ] seed " << seed << ": " << how << " after \"" << last << "\", "
                  << said.records.size() << " records and " << said.recordings.size() << " recordings said" << std::endl;
        if (HasFatalFailure()) return;
    }
    std::cout << "[ MEASURE  ] " << kills << " kills and " << quits << " quits, each followed by a start" << std::endl;
}

}  // namespace killed_work_tests
