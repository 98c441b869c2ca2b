#include "talvero/AppEnvironment.h"
#include "talvero/AudioRecorder.h"
#include "talvero/ModelContainer.h"
#include "talvero/RecordingFiles.h"
#include "talvero/StoreError.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/NoteTakerModel.h"

#include "FirstSchemaStore.h"
#include "ModesApply.h"
#include "SeededOrders.h"
#include "ShellFixture.h"
#include "TerminalCapture.h"
#include "TranscriptFixtures.h"
#include "WaitForIndex.h"

#include "platform/audio/BufferCaptureSource.h"
#include "platform/log/SystemLog.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace note_taker_model_tests {

namespace pages = talvero::pages;
using talvero::RecordingState;
using talvero::TranscriptSource;
using tvtest::berlinTime;

TEST(NoteTakerTexts, TimerText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {{0, "00:00"},       {59.9, "00:59"}, {65, "01:05"},  {600, "10:00"},
                 {3725, "62:05"},    {6000.5, "100:00"}, {-3, "00:00"}, {nan, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(pages::noteTimeText(c.seconds), c.expected) << c.seconds;
}

TEST(NoteTakerTexts, NoteFlagsByContextAndState) {
    const RecordingState states[] = {RecordingState::idle(), RecordingState::requestingPermission(),
                                     RecordingState::recording(), RecordingState::transcribing(),
                                     RecordingState::failed("No microphone.")};
    for (const auto context : {TranscriptSource::dictation, TranscriptSource::live, TranscriptSource::note,
                               TranscriptSource::file}) {
        for (const auto& state : states) {
            const bool note = context == TranscriptSource::note;
            EXPECT_EQ(pages::isRecordingNote(state, context), note && state.kind == RecordingState::Kind::recording);
            EXPECT_EQ(pages::isTranscribingNote(state, context),
                      note && state.kind == RecordingState::Kind::transcribing);
        }
    }
}

TEST(NoteTakerTexts, IdleLevels) {
    const auto levels = pages::noteIdleLevels();
    ASSERT_EQ(levels.size(), 28u);
    EXPECT_EQ(levels.front(), 0.12f);
    EXPECT_EQ(levels.back(), 0.12f);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 28; ++i) {
        const double envelope = std::pow(std::sin(pi * i / 27), 0.65);
        const double t = i + 11;
        const double a = 0.45 + 0.55 * std::fabs(std::sin(0.52 * t));
        const double b = 0.55 + 0.45 * std::fabs(std::sin(0.19 * t + 1.1));
        EXPECT_FLOAT_EQ(levels[static_cast<std::size_t>(i)], static_cast<float>(0.12 + 0.82 * envelope * a * b)) << i;
    }
}

// The environment over a real store, a real recorder on a buffer source and
// the fixture's settings and permissions (the microphone granted).
class NoteTakerModelTest : public shelltest::ShellTest {
protected:
    NoteTakerModelTest() {
        context_ = std::make_shared<talvero::MainContext>(
            [this](std::function<void()> work) { queue_.post(std::move(work)); }, timers_);
        talvero::AppEnvironment::Services services;
        services.context = context_;
        services.clock = clock_;
        services.settings = std::shared_ptr<talvero::SettingsStore>(std::shared_ptr<void>(), &settings_);
        services.permissions = std::shared_ptr<talvero::PermissionsCenter>(std::shared_ptr<void>(), &permissions_);
        services.modelStore = std::shared_ptr<talvero::ModelStore>(std::shared_ptr<void>(), &models());
        services.recorder = std::make_shared<talvero::AudioRecorder>(source_, clock_, scratch_.path() / "run");
        services.container = container_;
        env_ = talvero::AppEnvironment::make(std::move(services));
        permissions_.refreshMicrophone();  // read, as the application does at its start
        model_ = std::make_unique<pages::NoteTakerModel>(env_, container_->mainContext(), dates(), scheduler_);
    }
    ~NoteTakerModelTest() override {
        model_.reset();
        queue_.drain();
        env_.reset();
        queue_.drain();
    }

    static pages::DateEnvironment dates() {
        const auto now = berlinTime(3, 10);
        return {"en_US", "Europe/Berlin", [now] { return now; }};
    }

    std::shared_ptr<talvero::TranscriptRecord> addNote(std::optional<std::string> title, int minutesAgo,
                                                      std::string source = "note") {
        talvero::TranscriptRecord::Values values;
        values.id = talvero::Uuid::random();
        values.rawText = "raw " + title.value_or("none");
        values.text = "Clean " + title.value_or("none") + ".";
        values.createdAt = berlinTime(3, 10) - std::chrono::minutes(minutesAgo);
        values.sourceRaw = std::move(source);
        values.appName = std::move(title);
        values.notes = std::string("typed");
        auto record = std::make_shared<talvero::TranscriptRecord>(std::move(values));
        container_->mainContext().insert(record);
        container_->mainContext().save();
        return record;
    }

    // The environment's last transcript, a note's unless `note` is false.
    void setTranscript(const std::string& raw, const std::string& cleaned, double seconds, bool note = true) {
        env_->lastTranscriptIsNote.set(note);
        env_->lastRaw.set(raw);
        env_->lastCleaned.set(cleaned);
        env_->lastOutput = talvero::TranscriptionOutput{cleaned, 0.9f, seconds, 0.2, "parakeet-v3"};
        env_->lastOutputChanged.emit();
    }

    std::shared_ptr<talvero::ManualClock> clock_ = std::make_shared<talvero::ManualClock>(berlinTime(3, 10));
    std::shared_ptr<talvero::ManualTimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> context_;
    std::shared_ptr<platform::audio::BufferCaptureSource> source_ =
        std::make_shared<platform::audio::BufferCaptureSource>(
            platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});
    std::shared_ptr<talvero::ModelContainer> container_ = talvero::ModelContainer::open(scratch_.path() / "Vurer.store");
    std::shared_ptr<talvero::AppEnvironment> env_;
    std::shared_ptr<talvero::ManualTimerScheduler> scheduler_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::unique_ptr<pages::NoteTakerModel> model_;
};

TEST_F(NoteTakerModelTest, SaveMakesAnUntitledNoteWithTrimmedNotesAndSelectsIt) {
    EXPECT_FALSE(model_->saveEnabled());
    model_->saveCurrentNote();  // nothing to save
    EXPECT_EQ(model_->noteCount(), 0);
    EXPECT_EQ(model_->countText(), "0");

    setTranscript("um the launch is ready", "The launch is ready.", 4.2);
    EXPECT_TRUE(model_->saveEnabled());
    model_->setNotesText("  ask Maren about Friday \n\n");
    model_->saveCurrentNote();

    ASSERT_EQ(model_->noteCount(), 1);
    const auto& saved = *model_->recentNotes().front();
    EXPECT_EQ(saved.sourceRaw.get(), "note");
    EXPECT_EQ(saved.appName.get(), "Untitled note");
    EXPECT_EQ(saved.notes.get(), "ask Maren about Friday");
    EXPECT_EQ(saved.rawText.get(), "um the launch is ready");
    EXPECT_EQ(env_->lastRecordID.get(), saved.id.get());
    EXPECT_EQ(model_->selectedNoteID(), saved.id.get());
    EXPECT_TRUE(model_->isSelected(saved));
    EXPECT_EQ(model_->countText(), "1");

    // A title of spaces is stored as typed; every save adds a record.
    model_->setTitle("   ");
    clock_->advance(std::chrono::seconds(1));  // equal times would list in id order
    model_->saveCurrentNote();
    ASSERT_EQ(model_->noteCount(), 2);
    EXPECT_EQ(model_->recentNotes().front()->appName.get(), "   ");
    EXPECT_EQ(model_->selectedNoteID(), model_->recentNotes().front()->id.get());
    EXPECT_EQ(pages::noteRowTitle(*model_->recentNotes().front()), "   ");
}

// On a store that cannot be written (its folder read-only), or one that
// lives in memory because its file cannot be used (damaged, of a newer
// version), "Save note" says nothing was saved: no "Saved", no record, and
// the store's notes and file as they are.
TEST_F(NoteTakerModelTest, SaveOnAStoreThatCannotBeWrittenIsNotShownAsSaved) {
    const auto bytesOf = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    enum class Fault { readOnlyFolder, damaged, newerVersion };
    for (const Fault fault : {Fault::readOnlyFolder, Fault::damaged, Fault::newerVersion}) {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)));
        tvtest::ScratchDir scratch;
        const auto file = scratch / "locked" / "Vurer.store";
        {
            auto writable = talvero::ModelContainer::open(file);
            writable->mainContext().insert(std::make_shared<talvero::TranscriptRecord>(talvero::TranscriptRecord::Values{
                talvero::Uuid::random(), "raw", "Kept.", berlinTime(3, 9), 1.0, "en", "m", "note", std::string("kept"),
                false, std::nullopt}));
            writable->mainContext().save();
        }
        if (fault == Fault::newerVersion) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1003000", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        if (fault == Fault::damaged) {
            std::FILE* out = std::fopen(file.c_str(), "r+b");
            std::fseek(out, 0, SEEK_SET);
            for (int i = 0; i < 100; ++i) std::fputc(0xA5, out);
            std::fclose(out);
        }
        const std::string bytes = bytesOf(file);
        if (fault == Fault::readOnlyFolder) ::chmod(file.parent_path().c_str(), 0500);
        struct Writable {
            std::filesystem::path folder;
            ~Writable() { ::chmod(folder.c_str(), 0700); }
        } restore{file.parent_path()};
        std::optional<tvtest::ModesApply> modes;
        if (fault == Fault::readOnlyFolder) modes.emplace();
        std::shared_ptr<talvero::ModelContainer> container = talvero::ModelContainer::open(file);
        ASSERT_FALSE(container->isPersistent());
        talvero::AppEnvironment::Services services;
        services.context = context_;
        services.clock = clock_;
        services.settings = std::shared_ptr<talvero::SettingsStore>(std::shared_ptr<void>(), &settings_);
        services.permissions = std::shared_ptr<talvero::PermissionsCenter>(std::shared_ptr<void>(), &permissions_);
        services.modelStore = std::shared_ptr<talvero::ModelStore>(std::shared_ptr<void>(), &models());
        services.container = container;
        auto env = talvero::AppEnvironment::make(std::move(services));
        pages::NoteTakerModel page(env, container->mainContext(), dates(), scheduler_);
        ASSERT_TRUE(pagestest::waitUntil([&] { return page.noteCount().has_value(); }));
        const int shown = fault == Fault::readOnlyFolder ? 1 : 0;  // a store in memory shows none
        EXPECT_EQ(*page.noteCount(), shown);
        env->lastTranscriptIsNote.set(true);
        env->lastRaw.set("um the plan");
        env->lastCleaned.set("The plan.");
        env->lastOutput = talvero::TranscriptionOutput{"The plan.", 0.9f, 2.0, 0.2, "parakeet-v3"};
        env->lastOutputChanged.emit();
        ASSERT_TRUE(page.saveEnabled());
        EXPECT_FALSE(page.saveCurrentNote());
        EXPECT_FALSE(page.savedConfirmation());
        EXPECT_EQ(*page.noteCount(), shown);
        ASSERT_EQ(page.recentNotes().size(), static_cast<std::size_t>(shown));
        if (shown) EXPECT_EQ(page.recentNotes().front()->appName.get(), "kept");
        queue_.drain();
        modes.reset();
        EXPECT_EQ(bytesOf(file), bytes);
    }
}

// A file's hour-long transcript, a dictation's or a live sentence is its own
// page's: the note taker opens empty, with no time and nothing to save, and
// its record button leaves that transcript alone.
TEST_F(NoteTakerModelTest, AnotherPagesTranscriptNeverShowsHere) {
    for (const TranscriptSource made : {TranscriptSource::file, TranscriptSource::dictation, TranscriptSource::live}) {
        env_->recordingContext.set(made);
        setTranscript("the whole meeting", "The whole meeting.", 3601.2, false);
        const auto page = std::make_unique<pages::NoteTakerModel>(env_, container_->mainContext(),
                                                                  dates(), scheduler_);
        for (pages::NoteTakerModel* shown : {model_.get(), page.get()}) {
            EXPECT_EQ(shown->transcript(), "") << static_cast<int>(made);
            EXPECT_EQ(shown->timeText(), "00:00");
            EXPECT_FALSE(shown->saveEnabled());
            EXPECT_FALSE(shown->showsLocalPill());
            shown->saveCurrentNote();
        }
        EXPECT_EQ(model_->noteCount(), 0);
        env_->state.set(RecordingState::transcribing());
        model_->toggleRecording();
        queue_.drain();
        EXPECT_EQ(env_->lastRaw.get(), "the whole meeting");
        EXPECT_EQ(env_->lastCleaned.get(), "The whole meeting.");
        env_->state.set(RecordingState::idle());
    }
}

TEST_F(NoteTakerModelTest, SavedShowsForOnePointEightSecondsAfterEachSave) {
    setTranscript("raw", "Clean.", 1);
    int changes = 0;
    QObject::connect(model_.get(), &pages::ViewModel::changed, [&] { ++changes; });
    model_->saveCurrentNote();
    EXPECT_TRUE(model_->savedConfirmation());
    EXPECT_GT(changes, 0);
    scheduler_->advance(std::chrono::milliseconds(1000));
    model_->saveCurrentNote();  // a second save 1 s later
    scheduler_->advance(std::chrono::milliseconds(799));
    EXPECT_TRUE(model_->savedConfirmation());
    scheduler_->advance(std::chrono::milliseconds(1));  // the first save's 1.8 s
    EXPECT_FALSE(model_->savedConfirmation());
    scheduler_->advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(model_->savedConfirmation());
    EXPECT_EQ(scheduler_->activeCount(), 0u);

    // A page gone before its delay ends is not touched.
    model_->saveCurrentNote();
    model_.reset();
    scheduler_->advance(std::chrono::milliseconds(1800));
}

TEST_F(NoteTakerModelTest, SevenNotesListSixAndCountSeven) {
    for (int i = 0; i < 7; ++i) addNote("Note " + std::to_string(i), i * 10);
    addNote("A dictation", 1, "dictation");
    ASSERT_EQ(model_->noteCount(), 7);
    EXPECT_EQ(model_->countText(), "7");
    const auto recent = model_->recentNotes();
    ASSERT_EQ(recent.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(recent[static_cast<std::size_t>(i)]->appName.get(), "Note " + std::to_string(i));
    EXPECT_EQ(model_->rowDate(*recent.front()), "Mar 31, 2026, 10:00\u202FAM");

    // A deletion elsewhere shows at once.
    container_->mainContext().remove(*recent.front());
    container_->mainContext().save();
    EXPECT_EQ(model_->countText(), "6");
    EXPECT_EQ(model_->recentNotes().front()->appName.get(), "Note 1");
}

// A store of the previous version has no index on the source: its notes are
// counted off the main thread, the count shown empty until then, and what
// arrives is the store's count, a save or another program's deletion made
// while it was counted included. TV_NOTE_COUNT_SEED picks the seed,
// TV_NOTE_COUNT_ROUNDS the number of stores (4).
TEST_F(NoteTakerModelTest, NotesOfAStoreNotYetBroughtUpToDateAreCountedOffTheMainThread) {
    const char* seedText = std::getenv("TV_NOTE_COUNT_SEED");
    const char* roundsText = std::getenv("TV_NOTE_COUNT_ROUNDS");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    const int rounds = roundsText ? std::atoi(roundsText) : 4;
    SCOPED_TRACE("TV_NOTE_COUNT_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const char* const sources[] = {"note", "dictation", "file", "live"};
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<talvero::TranscriptRecord::Values> previous;
        for (unsigned i = random() % 60; i > 0; --i) {
            previous.push_back({talvero::Uuid::random(), "raw", "Clean.", berlinTime(3, 10) - std::chrono::minutes(i),
                                1.0, "en", "m", sources[random() % 4], std::nullopt, false, std::nullopt});
        }
        tvtest::ScratchDir scratch;
        const auto file = scratch / "Vurer.store";
        tvtest::writeFirstSchemaStore(file, previous);
        auto container = talvero::ModelContainer::open(file, talvero::IntegrityCheck::whileReading);
        auto& context = container->mainContext();
        pages::NoteTakerModel page(env_, context, dates(), scheduler_);
        EXPECT_EQ(page.countText(), "");
        EXPECT_EQ(page.recentNotes().size(),
                  std::min<std::size_t>(pages::NoteTakerModel::recentLimit,
                                        std::count_if(previous.begin(), previous.end(),
                                                      [](const auto& v) { return v.sourceRaw == "note"; })));
        switch (random() % 3) {
        case 0: {
            // A note saved while the count runs.
            talvero::TranscriptRecord::Values values = previous.empty() ? talvero::TranscriptRecord::Values{} : previous[0];
            values.id = talvero::Uuid::random();
            values.sourceRaw = "note";
            values.createdAt = berlinTime(3, 10);
            context.insert(std::make_shared<talvero::TranscriptRecord>(std::move(values)));
            context.save();
            break;
        }
        case 1: {
            // Another program deletes a note.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            sqlite3_busy_timeout(db, 10'000);
            EXPECT_EQ(sqlite3_exec(db,
                                   "DELETE FROM TranscriptRecord WHERE rowid = (SELECT rowid FROM TranscriptRecord "
                                   "WHERE sourceRaw = 'note' LIMIT 1)",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
            break;
        }
        default:
            break;
        }
        ASSERT_TRUE(pagestest::waitUntil([&] { return page.noteCount().has_value(); }));
        const auto held = [&] {
            const auto all = context.transcriptsNewestFirst();
            return std::count_if(all.begin(), all.end(), [](const auto& record) { return record->sourceRaw.get() == "note"; });
        };
        EXPECT_EQ(*page.noteCount(), held());
        EXPECT_EQ(page.countText(), std::to_string(held()));
        // Brought up to date, the count follows the saves at once.
        ASSERT_EQ(container->startIntegrityCheck().get(), std::nullopt);
        container->settleIntegrityCheck();
        const auto records = context.transcriptsNewestFirst();
        if (!records.empty()) {
            context.remove(*records[random() % records.size()]);
            context.save();
        }
        ASSERT_TRUE(pagestest::waitUntil([&] { return page.noteCount().has_value(); }));
        EXPECT_EQ(*page.noteCount(), held());
    }
}

TEST_F(NoteTakerModelTest, ReopenLoadsTheNoteAndNewNoteEmptiesThePage) {
    const auto untitled = addNote(std::nullopt, 5);
    const auto titled = addNote(std::string("Standup"), 3);
    EXPECT_EQ(pages::noteRowTitle(*untitled), "Untitled note");
    setTranscript("other", "Other.", 12);

    model_->selectNote(titled);
    EXPECT_EQ(model_->title(), "Standup");
    EXPECT_EQ(model_->notesText(), "typed");
    EXPECT_EQ(model_->transcript(), "Clean Standup.");
    EXPECT_EQ(model_->timeText(), "00:00");
    // The reopened note is the page's own: the environment's transcript stays as it was.
    EXPECT_EQ(env_->lastRaw.get(), "other");
    EXPECT_TRUE(env_->lastOutput.has_value());
    EXPECT_TRUE(model_->isSelected(*titled));
    // The pill follows the last recording's context, which reopening leaves alone.
    EXPECT_FALSE(model_->showsLocalPill());
    env_->recordingContext.set(TranscriptSource::note);
    EXPECT_TRUE(model_->showsLocalPill());

    model_->selectNote(untitled);
    EXPECT_EQ(model_->title(), "");
    // Saving a reopened note adds a new record and leaves the old one alone.
    model_->saveCurrentNote();
    EXPECT_EQ(model_->noteCount(), 3);
    EXPECT_EQ(untitled->appName.get(), std::nullopt);

    model_->startNewNote();
    EXPECT_EQ(model_->title(), "");
    EXPECT_EQ(model_->notesText(), "");
    EXPECT_EQ(model_->selectedNoteID(), std::nullopt);
    EXPECT_EQ(model_->transcript(), "");
    EXPECT_FALSE(model_->saveEnabled());
    EXPECT_TRUE(env_->lastRecordID.get().has_value());  // untouched
}

// An idle card never says READY while the microphone cannot record.
TEST_F(NoteTakerModelTest, AnIdleCardSaysWhatKeepsTheMicrophoneInPlaceOfReady) {
    using Mic = talvero::PermissionsCenter::MicrophoneState;
    EXPECT_EQ(model_->statusWord(), "READY");
    permissions_.setMicrophone(Mic::notAnswering);
    EXPECT_EQ(model_->statusWord(), "SOUND SERVER NOT ANSWERING");
    permissions_.setMicrophone(Mic::silent);
    EXPECT_EQ(model_->statusWord(), "NO SOUND FROM THE MICROPHONE");
    permissions_.setMicrophone(Mic::granted);
    EXPECT_EQ(model_->statusWord(), "READY");
}

TEST_F(NoteTakerModelTest, TimerLevelsAndFooterFollowANoteRecording) {
    setTranscript("raw", "Clean.", 65.4);
    EXPECT_EQ(model_->timeText(), "01:05");
    EXPECT_EQ(model_->levels(), pages::noteIdleLevels());
    env_->recordingContext.set(TranscriptSource::note);
    env_->state.set(RecordingState::recording());
    env_->elapsed.set(3725.9);
    env_->levels.set(std::vector<float>(36, 0.5f));
    EXPECT_EQ(model_->statusWord(), "RECORDING");
    EXPECT_EQ(model_->timeText(), "62:05");
    EXPECT_EQ(model_->levels(), std::vector<float>(36, 0.5f));
    EXPECT_EQ(model_->recorderFooter(), pages::NoteTakerModel::RecorderFooter::stopAndTranscribe);
    env_->state.set(RecordingState::transcribing());
    EXPECT_EQ(model_->statusWord(), "TRANSCRIBING");
    EXPECT_EQ(model_->timeText(), "62:05");
    EXPECT_EQ(model_->recorderFooter(), pages::NoteTakerModel::RecorderFooter::transcribing);
    // A dictation by shortcut leaves the card idle.
    env_->recordingContext.set(TranscriptSource::dictation);
    EXPECT_EQ(model_->statusWord(), "READY");
    EXPECT_EQ(model_->timeText(), "01:05");
    EXPECT_EQ(model_->recorderFooter(), pages::NoteTakerModel::RecorderFooter::singleMicrophone);
    // Only a note's failure is the note taker's to show.
    for (const auto source : {TranscriptSource::dictation, TranscriptSource::file, TranscriptSource::live}) {
        env_->state.set(RecordingState::failed("\"memo.txt\" is not audio Talvero Vurer can read.", source));
        EXPECT_EQ(model_->errorMessage(), std::nullopt);
    }
    env_->state.set(RecordingState::failed("The microphone went away.", TranscriptSource::note));
    EXPECT_EQ(model_->errorMessage(), "The microphone went away.");
    model_->dismissError();
    EXPECT_EQ(env_->state.get(), RecordingState::idle());
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
}

TEST_F(NoteTakerModelTest, RecordButtonClearsOnlyWhenNothingRecords) {
    struct Row {
        RecordingState state;
        TranscriptSource context;
        bool cleared;
        RecordingState after;
    };
    const Row rows[] = {
        // Another context records: nothing cleared, nothing started.
        {RecordingState::recording(), TranscriptSource::dictation, false, RecordingState::recording()},
        // Another context transcribes: refused, the note's transcript kept, nothing started.
        {RecordingState::transcribing(), TranscriptSource::file, false, RecordingState::transcribing()},
        // Waiting for the microphone answer for a note: cleared, nothing started.
        {RecordingState::requestingPermission(), TranscriptSource::note, true, RecordingState::requestingPermission()},
        // A note transcribing: cancelled, the transcript kept.
        {RecordingState::transcribing(), TranscriptSource::note, false, RecordingState::idle()},
    };
    for (const Row& row : rows) {
        env_->state.set(row.state);
        env_->recordingContext.set(row.context);
        setTranscript("raw", "Clean.", 2);
        model_->toggleRecording();
        queue_.drain();
        EXPECT_EQ(env_->lastRaw.get().empty(), row.cleared) << static_cast<int>(row.state.kind);
        EXPECT_EQ(env_->lastCleaned.get().empty(), row.cleared);
        EXPECT_EQ(!env_->lastOutput.has_value(), row.cleared);
        EXPECT_EQ(env_->state.get(), row.after) << static_cast<int>(row.state.kind);
    }
}

TEST_F(NoteTakerModelTest, RecordButtonStartsANoteAndStopsIt) {
    env_->state.set(RecordingState::failed("Earlier failure."));
    env_->recordingContext.set(TranscriptSource::dictation);
    setTranscript("raw", "Clean.", 2);
    // The first buffer a start waits for: a quiet room (only zeros would be a muted microphone).
    source_->append(std::vector<float>(2048, 0.0001f));
    model_->toggleRecording();
    EXPECT_EQ(env_->lastRaw.get(), "");
    EXPECT_FALSE(env_->lastOutput.has_value());
    ASSERT_TRUE(queue_.drainUntil([&] { return model_->isRecordingNote(); }))
        << static_cast<int>(env_->state.get().kind) << " " << env_->state.get().message;
    EXPECT_EQ(env_->recordingContext.get(), TranscriptSource::note);
    EXPECT_FALSE(env_->recordingViaHotkey.get());
    EXPECT_EQ(model_->statusWord(), "RECORDING");

    // "New note" while it records: the fields go, the recording goes on.
    model_->setTitle("Draft");
    model_->startNewNote();
    EXPECT_TRUE(model_->isRecordingNote());
    EXPECT_EQ(model_->title(), "");

    // Stopped at once: too short to transcribe, so back to ready with nothing to save.
    model_->toggleRecording();
    ASSERT_TRUE(queue_.drainUntil([&] { return !model_->isRecordingNote() && !model_->isTranscribingNote(); }));
    EXPECT_EQ(env_->lastActionMessage.get(), "Recording too short.");
    EXPECT_EQ(model_->statusWord(), "READY");
    EXPECT_FALSE(model_->saveEnabled());
}

// "Delete everything" takes what the note taker shows of work made before it
// off the page: a transcript not saved, one saved and still shown, a note
// reopened from the store, with or without a title typed. No words, no time,
// nothing to save; pressing Save note writes nothing. TV_NOTE_ERASE_SEED and
// TV_NOTE_ERASE_ORDERS pick the cases.
TEST_F(NoteTakerModelTest, DeleteEverythingLeavesNothingOfItsWordsToSave) {
    const tvtest::SeededOrders orders("TV_NOTE_ERASE", 6);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_NOTE_ERASE_SEED=" + std::to_string(seed));
        std::mt19937_64 draw(seed);
        enum class Shown { unsaved, savedAndShown, reopened };
        const auto shown = static_cast<Shown>(draw() % 3);
        const bool titled = draw() % 2 == 0;
        SCOPED_TRACE("shown " + std::to_string(static_cast<int>(shown)) + (titled ? " titled" : ""));
        addNote(std::string("older"), 5 + static_cast<int>(draw() % 50));
        setTranscript("um the launch is ready", "The launch is ready.", 4.2);
        if (titled) model_->setTitle("Launch");
        if (shown == Shown::savedAndShown) ASSERT_TRUE(model_->saveCurrentNote());
        if (shown == Shown::reopened) model_->selectNote(model_->recentNotes().front());
        ASSERT_TRUE(model_->saveEnabled());

        // As Settings asks it: every transcript, then the kept recordings.
        bool ended = false;
        container_->mainContext().deleteAllTranscripts(
            [this](std::function<void()> work) { queue_.post(std::move(work)); },
            [&](std::optional<talvero::StoreError> failure) {
                EXPECT_FALSE(failure) << failure->what();
                ended = true;
            });
        env_->deleteKeptRecordings(std::nullopt, talvero::AppEnvironment::DeletionAnswer::inWindow);
        ASSERT_TRUE(queue_.drainUntil([&] { return ended; }));
        queue_.drain();

        EXPECT_EQ(model_->transcript(), "");
        EXPECT_EQ(model_->timeText(), "00:00");
        EXPECT_FALSE(model_->saveEnabled());
        EXPECT_EQ(model_->selectedNoteID(), std::nullopt);
        model_->saveCurrentNote();
        queue_.drain();
        EXPECT_EQ(model_->noteCount(), 0);
        EXPECT_EQ(container_->mainContext().transcriptCount(), 0);
        model_->startNewNote();
    }
}

TEST_F(NoteTakerModelTest, AnotherPagesWorkIsNeverStoppedFromTheRecordButton) {
    enum class Work { file, dictationRecording, dictationTranscribing };
    const struct {
        Work work;
        const char* says;
    } works[] = {
        {Work::file, "A file is being transcribed on Transcribe. Wait for it or cancel it there."},
        {Work::dictationRecording, "A dictation is being recorded. Stop it before you record a note."},
        {Work::dictationTranscribing, "A dictation is being transcribed. Wait for it, or press Escape to cancel it."},
    };
    const std::filesystem::path file = scratch_.path() / "long talk.m4a";
    std::ofstream(file) << "not audio, so the run ends once the queue is drained";
    tvtest::TerminalCapture terminal;
    const tvtest::StandardErrorOn onTerminal{terminal.terminal()};
    std::string shownLines;
    const auto refusals = [&](const std::string& line) {
        // The decoder's own words from the file's worker may share a line with ours.
        int count = 0;
        shownLines = terminal.drain();
        for (auto at = shownLines.find(line); at != std::string::npos; at = shownLines.find(line, at + line.size())) {
            ++count;
        }
        return count;
    };
    const tvtest::SeededOrders orders("TV_NOTES_BUSY", 12);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const auto& work = works[random() % std::size(works)];
        const bool unsavedNote = random() % 2 == 0;  // else ready, nothing shown
        const int presses = 1 + static_cast<int>(random() % 3);
        const std::string where = "TV_NOTES_BUSY_SEED=" + std::to_string(seed) + " work " +
                                  std::to_string(static_cast<int>(work.work)) + (unsavedNote ? " unsaved note" : " ready");
        platform::log::forgetRepeatedRecords();  // each order counts its own lines
        terminal.drain();
        env_->state.set(RecordingState::idle());
        env_->recordingContext.set(TranscriptSource::dictation);
        setTranscript("", "", 0, false);
        if (unsavedNote) {
            env_->recordingContext.set(TranscriptSource::note);
            setTranscript("raw note", "Clean note.", 4);
        }
        RecordingState during = RecordingState::transcribing();
        switch (work.work) {
        case Work::file: env_->transcribeFile(file, std::string("long talk.m4a"), false); break;
        case Work::dictationRecording:
            env_->recordingContext.set(TranscriptSource::dictation);
            during = RecordingState::recording();
            env_->state.set(during);
            break;
        case Work::dictationTranscribing:
            env_->recordingContext.set(TranscriptSource::dictation);
            env_->state.set(during);
            break;
        }
        ASSERT_EQ(env_->state.get(), during) << where;
        EXPECT_EQ(model_->otherWork(), work.says) << where;
        EXPECT_EQ(model_->statusWord(), "READY") << where;
        EXPECT_EQ(model_->timeText(), unsavedNote ? "00:04" : "00:00") << where;
        for (int press = 0; press < presses; ++press) model_->toggleRecording();
        // The work goes on, the note stays, and the page says why.
        EXPECT_EQ(env_->state.get(), during) << where;
        if (work.work == Work::file) {
            ASSERT_TRUE(env_->runningWork) << where;
            EXPECT_EQ(env_->runningWork->source, TranscriptSource::file) << where;
            EXPECT_FALSE(env_->runningWork->cancelled) << where;
        }
        EXPECT_EQ(model_->transcript(), unsavedNote ? "Clean note." : "") << where;
        EXPECT_EQ(model_->saveEnabled(), unsavedNote) << where;
        EXPECT_FALSE(model_->isTranscribingNote()) << where;
        EXPECT_EQ(model_->errorMessage(), work.says) << where;
        EXPECT_EQ(refusals(std::string("dictation: not started: ") + work.says), presses) << where << "\n" << shownLines;

        // Once the work is over the answer goes and the button records again.
        ASSERT_TRUE(queue_.drainUntil([&] { return !env_->runningWork; })) << where;
        env_->state.set(RecordingState::idle());
        EXPECT_EQ(model_->otherWork(), std::nullopt) << where;
        EXPECT_EQ(model_->errorMessage(), std::nullopt) << where;
    }
}

// Notes recorded one after another, titled or not, some with no words, with
// another page's transcript coming between them at random: a note that was
// transcribed is never taken for one waiting to be transcribed. The note
// shown when the next recording starts is stored under the title typed for
// it and the page says so; a note of no words (nothing heard, or only
// fillers) says no speech was heard and has nothing to save.
// TV_NOTE_SERIES_SEED and TV_NOTE_SERIES_ORDERS pick the series.
TEST_F(NoteTakerModelTest, EachNoteRecordedAfterAnotherIsKeptAndSaidNeverOfferedAsUntranscribed) {
    settings_.tellWhenNoSpeech.set(true);
    settings_.cleanupModeRaw.set(std::string("light"));  // fillers clean away
    const tvtest::SeededOrders orders("TV_NOTE_SERIES", 4);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_NOTE_SERIES_SEED=" + std::to_string(seed));
        std::mt19937_64 draw(seed);
        model_->startNewNote();
        model_->dismissError();
        setTranscript("", "", 0, false);  // no other page's transcript to come back
        struct Made {
            std::string raw, title;
            double seconds = 0;
        };
        std::vector<Made> stored;               // what the store must hold by now
        std::optional<Made> shown;              // the transcribed note on the page, not saved
        const std::int64_t before = model_->noteCount().value_or(0);
        const int notes = 2 + static_cast<int>(draw() % 4);
        for (int i = 0; i < notes; ++i) {
            const std::string step = "note " + std::to_string(i);
            SCOPED_TRACE(step);
            if (draw() % 3 == 0) {
                env_->recordingContext.set(draw() % 2 ? TranscriptSource::file : TranscriptSource::dictation);
                env_->finishTranscription(talvero::TranscriptionOutput{"another page " + step, 0.9f, 3, 0.1, "parakeet-v3"},
                                          false, 3);
            }
            const std::string title = draw() % 2 ? "Title " + std::to_string(i) : std::string();
            model_->setTitle(title);

            source_->append(std::vector<float>(2048, 0.0001f));
            model_->toggleRecording();
            if (shown) {
                stored.push_back({shown->raw, title.empty() ? std::string("Untitled note") : title, shown->seconds});
                EXPECT_EQ(model_->errorMessage().value_or(""),
                          "The note shown before was saved as \"" + stored.back().title + "\".");
                // What was typed went with it: the next note starts blank.
                EXPECT_EQ(model_->title(), "");
                EXPECT_EQ(model_->notesText(), "");
                EXPECT_EQ(env_->noteTyping.get().title, "");
                shown.reset();
            }
            EXPECT_TRUE(model_->transcript().empty());
            ASSERT_TRUE(queue_.drainUntil([&] { return model_->isRecordingNote(); }))
                << static_cast<int>(env_->state.get().kind) << " " << env_->state.get().message;
            // Its words, as the engine would give them for the recording.
            env_->cancelDictation();
            queue_.drain();
            // No words: nothing heard, or only fillers, which clean away.
            const bool silent = draw() % 4 == 0;
            const char* const wordless[] = {"", "Um, uh.", "uh-huh ähm"};
            const std::string raw = silent ? std::string(wordless[draw() % std::size(wordless)])
                                           : "so the launch is ready " + std::to_string(i);
            const std::filesystem::path recording =
                scratch_.path() / (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                                   talvero::Uuid::random().uuidString() + ".wav");
            std::ofstream(recording) << "the note's recording";
            env_->recordingContext.set(TranscriptSource::note);
            const double seconds = 4.2 + i;  // each note its own length
            env_->finishTranscription(talvero::TranscriptionOutput{raw, 0.9f, seconds, 0.1, "parakeet-v3"}, false,
                                      seconds, recording);
            if (silent) {
                EXPECT_EQ(model_->errorMessage().value_or(""), "No speech detected.");
                EXPECT_TRUE(model_->transcript().empty());
                EXPECT_FALSE(model_->saveEnabled());
                const auto count = model_->noteCount();
                model_->saveCurrentNote();  // as a press would: nothing to store
                EXPECT_EQ(model_->noteCount(), count);
            } else {
                shown = Made{raw, {}, seconds};
                EXPECT_FALSE(model_->transcript().empty());
                EXPECT_TRUE(model_->saveEnabled());
                // The user opens another recent note: the one shown is stored
                // first under the title in its field ("Untitled note" when
                // empty), never sent back to be transcribed.
                const auto recent = model_->recentNotes();
                if (!recent.empty() && draw() % 3 == 0) {
                    SCOPED_TRACE("then another recent note opened");
                    clock_->advance(std::chrono::seconds(1));  // stored after the one the record button stored
                    // Its field: blank when the record button stored the note before it.
                    const std::string typed = model_->title();
                    model_->selectNote(recent[draw() % recent.size()]);
                    stored.push_back({shown->raw, typed.empty() ? std::string("Untitled note") : typed, shown->seconds});
                    shown.reset();
                    EXPECT_EQ(model_->errorMessage().value_or(""),
                              "The note shown before was saved as \"" + stored.back().title + "\".");
                    EXPECT_FALSE(env_->unsavedNote);
                }
            }

            // Nothing transcribed waits for a transcription, and every note
            // transcribed is either shown or stored under its title.
            for (const auto& file : env_->keptRecordings.get()) ADD_FAILURE() << "offered as waiting: " << file;
            EXPECT_EQ(model_->noteCount(), before + static_cast<std::int64_t>(stored.size()));
            const auto recent = model_->recentNotes();
            for (std::size_t k = 0; k < stored.size() && k < recent.size(); ++k) {
                const Made& made = stored[stored.size() - 1 - k];
                EXPECT_EQ(recent[k]->rawText.get(), made.raw);
                EXPECT_EQ(recent[k]->appName.get().value_or(""), made.title);
                EXPECT_DOUBLE_EQ(recent[k]->duration.get(), made.seconds);
            }
            clock_->advance(std::chrono::seconds(1));
        }
        // The last one is saved by its own button, once.
        if (shown) {
            EXPECT_TRUE(model_->saveCurrentNote());
            EXPECT_EQ(model_->noteCount(), before + static_cast<std::int64_t>(stored.size()) + 1);
        }
        EXPECT_FALSE(env_->unsavedNote);
        EXPECT_TRUE(env_->keptRecordings.get().empty());
    }
}

// A note transcribed and not saved stays where the user left it when another
// page's transcript (a file's, a dictation's) comes after it: its text, time
// and "Save note" on Notes, and its recording held for it, not counted among
// those waiting for Retry. Saved, it is stored once however often Save is pressed.
TEST_F(NoteTakerModelTest, AnUnsavedNoteStaysThroughAnotherPagesTranscriptAndIsSavedOnce) {
    for (const TranscriptSource other : {TranscriptSource::file, TranscriptSource::dictation}) {
        SCOPED_TRACE(std::string(talvero::rawValue(other)));
        model_->startNewNote();
        const std::int64_t before = model_->noteCount().value_or(0);
        const std::filesystem::path recording =
            scratch_.path() / (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                               talvero::Uuid::random().uuidString() + ".wav");
        std::ofstream(recording) << "the note's recording";
        env_->recordingContext.set(TranscriptSource::note);
        env_->finishTranscription(talvero::TranscriptionOutput{"so the launch is ready", 0.9f, 4.2, 0.1, "parakeet-v3"},
                                  false, 4.2, recording);
        ASSERT_TRUE(env_->unsavedNote);
        const std::string note = model_->transcript();
        ASSERT_FALSE(note.empty());
        EXPECT_EQ(model_->timeText(), "00:04");

        env_->recordingContext.set(other);
        env_->finishTranscription(talvero::TranscriptionOutput{"the quarterly figures", 0.9f, 61, 0.1, "parakeet-v3"},
                                  false, 61);
        EXPECT_EQ(model_->transcript(), note);
        EXPECT_EQ(model_->timeText(), "00:04");
        EXPECT_TRUE(model_->saveEnabled());
        ASSERT_TRUE(env_->unsavedNote);
        EXPECT_TRUE(env_->keptRecordings.get().empty()) << "counted as waiting: " << env_->keptRecordings.get().front();

        for (int press = 0; press < 3; ++press) {
            EXPECT_TRUE(model_->saveCurrentNote());
            EXPECT_TRUE(model_->savedConfirmation());
        }
        EXPECT_EQ(model_->noteCount(), before + 1);
        EXPECT_EQ(model_->recentNotes().front()->rawText.get(), "so the launch is ready");
        EXPECT_EQ(model_->transcript(), note);
        EXPECT_FALSE(env_->unsavedNote);
        EXPECT_TRUE(env_->keptRecordings.get().empty());
        // Edited after the save, it is saved again, as a note of its own.
        model_->setTitle("Launch");
        clock_->advance(std::chrono::seconds(1));
        EXPECT_TRUE(model_->saveCurrentNote());
        EXPECT_EQ(model_->noteCount(), before + 2);
        clock_->advance(std::chrono::seconds(1));
    }
}

}  // namespace note_taker_model_tests
