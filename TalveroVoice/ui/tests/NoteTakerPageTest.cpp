#include "talvero/ui/NoteTakerPage.h"

#include "AudioTestSignals.h"
#include "FileSizeCap.h"
#include "FrameCode.h"
#include "ModesApply.h"
#include "PageScratchHome.h"
#include "PageWorld.h"
#include "SeededOrders.h"
#include "talvero/RecordingFiles.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/LiveIndicator.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace note_taker_page_tests {

using talvero::RecordingState;
using talvero::TranscriptSource;
using talvero::ui::NoteTakerPage;
namespace pages = talvero::pages;

class NoteTakerPageTest : public ::testing::Test {
protected:
    NoteTakerPageTest() {
        auto services = world.pageServices();
        services.scheduler = scheduler;
        services.dates = {"en_US", "Europe/Berlin", {}};
        page = std::make_unique<NoteTakerPage>(services);
    }
    ~NoteTakerPageTest() override { page.reset(); }

    void addNotes(int count) {
        auto& context = world.container->mainContext();
        for (int i = 0; i < count; ++i) {
            talvero::TranscriptRecord::Values values;
            values.id = talvero::Uuid::random();
            values.rawText = "raw " + std::to_string(i);
            values.text = "Clean " + std::to_string(i) + ".";
            values.createdAt = std::chrono::system_clock::now() - std::chrono::minutes(i);
            values.sourceRaw = "note";
            if (i > 0) values.appName = "<b>Note</b> " + std::to_string(i);  // the first is untitled
            values.notes = "notes " + std::to_string(i);
            context.insert(std::make_shared<talvero::TranscriptRecord>(std::move(values)));
        }
        context.save();
    }

    const NoteTakerPage::Parts& parts() const { return page->parts(); }
    talvero::AppEnvironment& env() { return *world.env; }

    tvtest::PageWorld world;
    std::shared_ptr<talvero::ManualTimerScheduler> scheduler = std::make_shared<talvero::ManualTimerScheduler>();
    std::unique_ptr<NoteTakerPage> page;
};

TEST_F(NoteTakerPageTest, AKeptNoteIsOfferedHereAndItsDeleteTakesOnlyTheNote) {
    const auto folder = env().retryFolder();
    std::filesystem::create_directories(folder);
    const auto note = folder / ("retry-note-" + talvero::Uuid::random().uuidString() + ".wav");
    const auto dictation = folder / ("retry-" + talvero::Uuid::random().uuidString() + ".wav");
    std::ofstream(dictation) << "RIFF";
    std::ofstream(note) << "RIFF";  // the newer: the target a Delete on Home would have taken
    env().refreshKeptRecordings();
    QApplication::processEvents();
    ASSERT_NE(parts().keptBanner, nullptr);
    EXPECT_EQ(parts().keptBanner->message(), "A note is waiting to be transcribed.");
    ASSERT_NE(parts().keptBanner->retryButton(), nullptr);
    EXPECT_TRUE(parts().keptBanner->closeButton()->isHidden());

    QAbstractButton* remove = nullptr;
    for (auto* button : parts().keptBanner->findChildren<QAbstractButton*>()) {
        if (button->text() == "Delete") remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    QApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(note));
    EXPECT_TRUE(std::filesystem::exists(dictation)) << "a dictation is Home's to offer";
    EXPECT_EQ(parts().keptBanner, nullptr);
}

TEST_F(NoteTakerPageTest, AnEmptyPage) {
    EXPECT_FALSE(parts().noNotes->isHidden());
    EXPECT_EQ(parts().count->text(), "0");
    EXPECT_TRUE(parts().rows.empty());
    EXPECT_FALSE(parts().save->isEnabled());
    EXPECT_TRUE(parts().saved->isHidden());
    EXPECT_FALSE(parts().emptyTranscript->isHidden());
    EXPECT_TRUE(parts().transcript->isHidden());
    EXPECT_TRUE(parts().localPill->isHidden());
    EXPECT_EQ(parts().statusWord->text(), "READY");
    EXPECT_EQ(parts().timer->text(), "00:00");
    EXPECT_FALSE(parts().singleMicrophone->isHidden());
    EXPECT_TRUE(parts().stop->isHidden());
    EXPECT_TRUE(parts().transcribing->isHidden());
    EXPECT_EQ(parts().meter->levels(), pages::noteIdleLevels());
    EXPECT_EQ(parts().meter->style().color, talvero::uikit::Palette::inkMuted());
    EXPECT_EQ(parts().errorBanner, nullptr);
    EXPECT_EQ(parts().title->placeholderText(), "Note title");
}

TEST_F(NoteTakerPageTest, TheRecorderCardFollowsANoteRecording) {
    env().recordingContext.set(TranscriptSource::note);
    env().levels.set(std::vector<float>(36, 0.6f));
    env().elapsed.set(65.2);
    env().state.set(RecordingState::recording());
    EXPECT_EQ(parts().statusWord->text(), "RECORDING");
    EXPECT_EQ(parts().timer->text(), "01:05");
    EXPECT_TRUE(parts().recordButton->isRecording());
    EXPECT_TRUE(parts().liveIndicator->active());
    EXPECT_FALSE(parts().stop->isHidden());
    EXPECT_EQ(parts().meter->levels(), std::vector<float>(36, 0.6f));
    EXPECT_EQ(parts().meter->style().color, talvero::uikit::Palette::signal());
    EXPECT_EQ(parts().recordButton->accessibleName(), "Stop recording");

    env().state.set(RecordingState::transcribing());
    EXPECT_EQ(parts().statusWord->text(), "TRANSCRIBING");
    EXPECT_TRUE(parts().recordButton->isBusy());
    EXPECT_FALSE(parts().transcribing->isHidden());
    EXPECT_TRUE(parts().stop->isHidden());
    // The record button cancels a note's transcription.
    parts().recordButton->click();
    EXPECT_EQ(env().state.get(), RecordingState::idle());
    EXPECT_EQ(parts().statusWord->text(), "READY");
}

TEST_F(NoteTakerPageTest, TranscriptTitleNotesAndSave) {
    env().recordingContext.set(TranscriptSource::note);
    env().lastTranscriptIsNote.set(true);  // a note's transcript, as the environment's finish leaves it
    env().lastRaw.set("so the launch is ready");
    env().lastCleaned.set("<i>The launch is ready.</i>");
    EXPECT_FALSE(parts().transcript->isHidden());
    EXPECT_EQ(parts().transcript->text(), "<i>The launch is ready.</i>");
    EXPECT_EQ(parts().transcript->textFormat(), Qt::PlainText);
    EXPECT_FALSE(parts().localPill->isHidden());
    EXPECT_TRUE(parts().save->isEnabled());

    QTest::keyClicks(parts().title, "Launch");
    QTest::keyClick(parts().title, Qt::Key_Return);  // Return saves nothing
    EXPECT_EQ(page->model().noteCount(), 0);
    EXPECT_EQ(page->model().title(), "Launch");
    QTest::keyClicks(parts().notes, "  ask Maren ");
    EXPECT_EQ(page->model().notesText(), "  ask Maren ");

    parts().save->click();
    ASSERT_EQ(parts().rows.size(), 1u);
    EXPECT_EQ(parts().rows[0].title->text(), "Launch");
    EXPECT_TRUE(parts().rows[0].selected);
    EXPECT_EQ(page->model().recentNotes().front()->notes.get(), "ask Maren");
    EXPECT_EQ(parts().count->text(), "1");
    EXPECT_FALSE(parts().saved->isHidden());
    scheduler->advance(pages::NoteTakerModel::savedConfirmationTime);
    EXPECT_TRUE(parts().saved->isHidden());
    // The typed texts stay after a save.
    EXPECT_EQ(parts().title->text(), "Launch");

    // A transcript made elsewhere shows without the pill.
    env().recordingContext.set(TranscriptSource::dictation);
    EXPECT_TRUE(parts().localPill->isHidden());
    parts().newNote->click();
    EXPECT_EQ(parts().title->text(), "");
    EXPECT_EQ(parts().notes->toPlainText(), "");
    EXPECT_FALSE(parts().save->isEnabled());
    EXPECT_FALSE(parts().emptyTranscript->isHidden());
    EXPECT_FALSE(parts().rows[0].selected);
}

TEST_F(NoteTakerPageTest, SevenNotesShowSixRowsAndReopen) {
    addNotes(7);
    EXPECT_EQ(parts().count->text(), "7");
    ASSERT_EQ(parts().rows.size(), 6u);
    EXPECT_TRUE(parts().noNotes->isHidden());
    EXPECT_EQ(parts().rows[0].title->text(), "Untitled note");
    EXPECT_EQ(parts().rows[1].title->text(), "<b>Note</b> 1");
    EXPECT_EQ(parts().rows[1].title->textFormat(), Qt::PlainText);
    EXPECT_FALSE(parts().rows[0].date->text().isEmpty());

    parts().rows[1].button->click();
    EXPECT_EQ(parts().title->text(), "<b>Note</b> 1");
    EXPECT_EQ(parts().notes->toPlainText(), "notes 1");
    EXPECT_EQ(parts().transcript->text(), "Clean 1.");
    EXPECT_TRUE(parts().rows[1].selected);
    EXPECT_FALSE(parts().rows[0].selected);
    parts().rows[0].button->click();
    EXPECT_EQ(parts().title->text(), "");
}

TEST_F(NoteTakerPageTest, TheErrorBannerShowsANotesFailureAndClosesToIdle) {
    // Another page's failure stays on its page: an import's, a dictation's.
    env().state.set(RecordingState::failed("\"memo.txt\" is not audio Talvero Vurer can read.", TranscriptSource::file));
    EXPECT_EQ(parts().errorBanner, nullptr);
    env().state.set(RecordingState::failed("Could not record from the microphone.", TranscriptSource::dictation));
    EXPECT_EQ(parts().errorBanner, nullptr);

    env().recordingContext.set(TranscriptSource::dictation);
    env().state.set(RecordingState::failed("The microphone went away.", TranscriptSource::note));
    ASSERT_NE(parts().errorBanner, nullptr);
    EXPECT_EQ(parts().errorBanner->message(), "The microphone went away.");
    EXPECT_EQ(parts().errorBanner->retryButton(), nullptr);
    parts().errorBanner->closeButton()->click();
    EXPECT_EQ(env().state.get(), RecordingState::idle());
    EXPECT_EQ(parts().errorBanner, nullptr);
    QApplication::processEvents();
}

// A note transcribed and shown on Notes, not saved: its recording kept as the
// environment's finish keeps it.
std::filesystem::path transcribeNote(tvtest::PageWorld& world, const std::string& raw, double seconds) {
    const auto recording = world.scratch.path() / (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                                                   talvero::Uuid::random().uuidString() + ".wav");
    // Its audio, as long as the note: a start removes a recording that holds too little to transcribe.
    audiotest::writeWav(recording, 16000, {audiotest::sine(220, 16000, static_cast<std::size_t>(seconds * 16000), 0.2f)});
    world.env->recordingContext.set(TranscriptSource::note);
    world.env->finishTranscription(talvero::TranscriptionOutput{raw, 0.9f, seconds, 0.1, "parakeet-v3"}, false,
                                   seconds, recording);
    return world.env->unsavedNote.value_or(std::filesystem::path());
}

// What is kept beside a note's recording of its words and what was typed
// for it (the words file); empty when nothing is.
std::string keptWords(const std::filesystem::path& recording) {
    const auto id = talvero::recordingName(recording).id;
    if (!id) return {};
    std::ifstream in(recording.parent_path() / ("words-" + id->uuidString() + ".json"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One stored note, for a recent row to open.
void storeOtherNote(tvtest::PageWorld& world) {
    talvero::TranscriptRecord::Values values;
    values.id = talvero::Uuid::random();
    values.rawText = "the other note";
    values.text = "The other note.";
    values.createdAt = std::chrono::system_clock::now() - std::chrono::hours(1);
    values.sourceRaw = "note";
    values.appName = std::string("Other");
    auto& context = world.container->mainContext();
    context.insert(std::make_shared<talvero::TranscriptRecord>(std::move(values)));
    context.save();
}

// The page over the world's environment, its start (bootstrap) before or
// after the page is made, as a start that shows the window first or not.
std::unique_ptr<NoteTakerPage> startPage(tvtest::PageWorld& world, std::shared_ptr<talvero::ManualTimerScheduler> timers,
                                         bool pageFirst) {
    if (!pageFirst) world.env->bootstrap();
    auto services = world.pageServices();
    services.scheduler = std::move(timers);
    auto page = std::make_unique<NoteTakerPage>(services);
    if (pageFirst) world.env->bootstrap();
    QApplication::processEvents();
    return page;
}

// Typed as the user types: each key, some corrected with Backspace.
void typeInto(QWidget* field, const QString& text, std::mt19937_64& draw) {
    field->setFocus();
    for (const QChar c : text) {
        if (draw() % 9 == 0) {
            QTest::keyClicks(field, "x");
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClicks(field, QString(c));
        } else {
            // A letter no key of the test's keyboard names: its text alone, as an input method gives it.
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

const char* const kTitles[] = {"", "Launch plan", "R\u00e9union caf\u00e9", "\u65e5\u672c\u8a9e\u306e\u30e1\u30e2",
                               "Q3 \"figures\" & <b>risks</b>", ("A title long enough to run past the field's end, "
                                "and then some more of it")};
const char* const kNotes[] = {"", "ask Maren", "line one\nline two", "  spaced out  ", "\u00fcber alles"};

// Whatever the user typed for a note shown and not saved (title and notes,
// any letters, corrected as typed) is kept with its words: the application
// quit or killed before the note was let go shows it again with its title
// and notes (the start before or after the page is made), and opening
// another recent note stores it under that title with those notes, never as
// "Untitled note" unless no title was typed. TV_NOTE_TYPING_SEED and
// TV_NOTE_TYPING_ORDERS pick the series.
TEST(NoteTakerPageTyping, WhatIsTypedForANoteIsKeptThroughAQuitAKillAndItsLetGo) {
    const tvtest::SeededOrders orders("TV_NOTE_TYPING", 6);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_NOTE_TYPING_SEED=" + std::to_string(seed));
        std::mt19937_64 draw(seed);
        tvtest::PageWorld world;
        auto timers = std::make_shared<talvero::ManualTimerScheduler>();
        storeOtherNote(world);
        auto page = startPage(world, timers, true);
        const std::string raw = "so the launch is ready " + std::to_string(seed % 1000);
        const double seconds = 3 + static_cast<double>(draw() % 50);
        const auto recording = transcribeNote(world, raw, seconds);
        ASSERT_FALSE(recording.empty()) << "the note was not kept";
        ASSERT_FALSE(page->parts().transcript->isHidden());

        const QString title = QString::fromUtf8(kTitles[draw() % std::size(kTitles)]);
        const QString notes = QString::fromUtf8(kNotes[draw() % std::size(kNotes)]);
        typeInto(page->parts().title, title, draw);
        typeInto(page->parts().notes, notes, draw);
        ASSERT_EQ(page->parts().title->text(), title);
        ASSERT_EQ(page->parts().notes->toPlainText(), notes);

        // Ended once or twice before it is let go: by its quit, or killed.
        const int ends = static_cast<int>(draw() % 3);
        for (int end = 0; end < ends; ++end) {
            const bool quit = draw() % 2 == 0;
            SCOPED_TRACE(quit ? "quit" : "killed");
            page.reset();
            world.restart(quit);
            page = startPage(world, timers, draw() % 2 == 0);
            ASSERT_EQ(world.env->unsavedNote, recording) << "not shown again";
            ASSERT_TRUE(std::filesystem::exists(recording)) << "its recording gone";
            EXPECT_EQ(page->parts().transcript->text().toStdString(), world.env->heldNote()->cleaned);
            EXPECT_EQ(page->parts().title->text(), title) << "its title lost";
            EXPECT_EQ(page->parts().notes->toPlainText(), notes) << "its notes lost";
            EXPECT_EQ(page->parts().timer->text().toStdString(), pages::noteTimeText(seconds));
        }

        // Another recent note opened: the one shown is stored first, under what was typed.
        ASSERT_FALSE(page->parts().rows.empty());
        const auto other = std::find_if(page->parts().rows.begin(), page->parts().rows.end(),
                                        [](const auto& row) { return row.title->text() == "Other"; });
        ASSERT_NE(other, page->parts().rows.end());
        other->button->click();
        QApplication::processEvents();
        const std::string stored = title.isEmpty() ? std::string("Untitled note") : title.toStdString();
        ASSERT_NE(page->parts().errorBanner, nullptr);
        EXPECT_EQ(page->parts().errorBanner->message().toStdString(), "The note shown before was saved as \"" + stored + "\".");
        EXPECT_EQ(page->parts().title->text(), "Other");
        const auto id = talvero::recordingName(recording).id.value();
        const auto record = world.container->mainContext().transcript(id);
        ASSERT_TRUE(record) << "let go without being stored";
        EXPECT_EQ(record->rawText.get(), raw);
        EXPECT_EQ(record->appName.get().value_or(""), stored);
        const std::string trimmed = notes.trimmed().toStdString();
        EXPECT_EQ(record->notes.get().value_or(""), trimmed);
        EXPECT_DOUBLE_EQ(record->duration.get(), seconds);
        EXPECT_FALSE(std::filesystem::exists(recording));
        EXPECT_FALSE(world.env->unsavedNote);
        page.reset();
    }
}

// The notes of a stored note that hold `raw`.
int storedWith(tvtest::PageWorld& world, const std::string& raw) {
    int found = 0;
    for (const auto& note : world.container->mainContext().transcriptsNewestFirst()) found += note->rawText.get() == raw;
    return found;
}

// Keys typed at the end of a field, as a user carries on from what it shows.
void typeAtEnd(QWidget* field, const QString& text, std::mt19937_64& draw) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    typeInto(field, text, draw);
}

// Whatever the user types on Notes for no recording survives the
// application quit or killed after any key of it, once or more: on a blank
// page before record is pressed it comes back on the blank page; typed as
// edits of the note just saved, or of a stored note reopened from the list,
// that note is shown again with the edits, and Save note stores them once
// (pressed again, nothing more). A page left with nothing typed (New note,
// or edits typed back to what is stored) brings nothing back.
// TV_NOTE_TYPING_SEED and TV_NOTE_TYPING_ORDERS pick the series.
TEST(NoteTakerPageTyping, WhatIsTypedForNoRecordingIsKeptThroughAQuitAndAKill) {
    enum class Phase { blank, afterSave, reopened };
    const char* const phaseNames[] = {"a blank page", "the note just saved", "a reopened note"};
    const tvtest::SeededOrders orders("TV_NOTE_TYPING", 6);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_NOTE_TYPING_SEED=" + std::to_string(seed));
        std::mt19937_64 draw(seed);
        tvtest::PageWorld world;
        auto timers = std::make_shared<talvero::ManualTimerScheduler>();
        storeOtherNote(world);
        auto page = startPage(world, timers, draw() % 2 == 0);
        const Phase phase = static_cast<Phase>(draw() % 3);
        SCOPED_TRACE(phaseNames[static_cast<int>(phase)]);
        std::string raw;
        if (phase == Phase::afterSave) {
            raw = "the launch is ready " + std::to_string(seed % 1000);
            ASSERT_FALSE(transcribeNote(world, raw, 5).empty());
            typeInto(page->parts().title, QString::fromUtf8(kTitles[draw() % std::size(kTitles)]), draw);
            page->parts().save->click();
            QApplication::processEvents();
            ASSERT_FALSE(page->parts().saved->isHidden()) << "not saved";
        } else if (phase == Phase::reopened) {
            raw = "the other note";
            const auto other = std::find_if(page->parts().rows.begin(), page->parts().rows.end(),
                                            [](const auto& row) { return row.title->text() == "Other"; });
            ASSERT_NE(other, page->parts().rows.end());
            other->button->click();
            QApplication::processEvents();
        }
        const std::string shownText = page->parts().transcript->isHidden()
                                          ? std::string()
                                          : page->parts().transcript->text().toStdString();
        const int storedBefore = raw.empty() ? 0 : storedWith(world, raw);

        // Typed in pieces, the application ended after some of them.
        const QString title = QString::fromUtf8(kTitles[draw() % std::size(kTitles)]);
        const QString notes = QString::fromUtf8(kNotes[1 + draw() % (std::size(kNotes) - 1)]);
        const int keys = static_cast<int>(title.size() + notes.size());
        // A stored note's edits begin before its first end (none kept, none to keep).
        int typed = 0;
        const int least = phase == Phase::blank ? 0 : 1;
        const int ends = 1 + static_cast<int>(draw() % 3);
        for (int end = 0; end < ends; ++end) {
            const int next = end + 1 == ends ? keys
                                             : std::max(least, typed + static_cast<int>(draw() % (keys - typed + 1)));
            for (; typed < next; ++typed) {
                const bool inTitle = typed < title.size();
                typeAtEnd(inTitle ? static_cast<QWidget*>(page->parts().title) : page->parts().notes,
                          inTitle ? title.mid(typed, 1) : notes.mid(typed - title.size(), 1), draw);
            }
            const QString shownTitle = page->parts().title->text();
            const QString shownNotes = page->parts().notes->toPlainText();
            const bool quit = draw() % 2 == 0;
            SCOPED_TRACE(std::string(quit ? "quit" : "killed") + " after " + std::to_string(typed) + " of " +
                         std::to_string(keys) + " keys");
            page.reset();
            if (quit) {
                world.restart(true);
            } else {
                world.kill();
            }
            page = startPage(world, timers, draw() % 2 == 0);
            EXPECT_EQ(page->parts().title->text().toStdString(), shownTitle.toStdString()) << "its title lost";
            EXPECT_EQ(page->parts().notes->toPlainText().toStdString(), shownNotes.toStdString()) << "its notes lost";
            if (phase != Phase::blank) {
                EXPECT_FALSE(page->parts().transcript->isHidden()) << "the stored note not shown with its edits";
                EXPECT_EQ(page->parts().transcript->text().toStdString(), shownText);
                const auto selected = std::find_if(page->parts().rows.begin(), page->parts().rows.end(),
                                                   [](const auto& row) { return row.selected; });
                EXPECT_NE(selected, page->parts().rows.end()) << "its row not selected";
            }
            if (phase == Phase::blank) EXPECT_TRUE(page->parts().transcript->isHidden());
        }

        if (phase == Phase::blank) {
            // Nothing typed any more: nothing comes back.
            page->parts().newNote->click();
            page.reset();
            world.kill();
            page = startPage(world, timers, true);
            EXPECT_EQ(page->parts().title->text(), "");
            EXPECT_EQ(page->parts().notes->toPlainText(), "");
            page.reset();
            continue;
        }
        // Save note stores the edits once, and a second press nothing more.
        const std::string title2 = page->parts().title->text().toStdString();
        const std::string notes2 = page->parts().notes->toPlainText().trimmed().toStdString();
        ASSERT_TRUE(page->parts().save->isEnabled());
        page->parts().save->click();
        page->parts().save->click();
        QApplication::processEvents();
        EXPECT_FALSE(page->parts().saved->isHidden());
        EXPECT_EQ(storedWith(world, raw), storedBefore + 1) << "not stored once";
        const auto newest = world.container->mainContext().transcriptsNewestFirst().front();
        EXPECT_EQ(newest->rawText.get(), raw);
        EXPECT_EQ(newest->appName.get().value_or(""), title2.empty() ? std::string("Untitled note") : title2);
        EXPECT_EQ(newest->notes.get().value_or(""), notes2);
        // Saved, nothing is left to keep: a kill brings no edits back.
        page.reset();
        world.kill();
        page = startPage(world, timers, false);
        EXPECT_EQ(page->parts().title->text(), "");
        EXPECT_EQ(storedWith(world, raw), storedBefore + 1);
        page.reset();
    }
}

// The workers of the world's context kept busy until release(): a
// transcription asked meanwhile waits, so the note stays in its transcribing.
class BusyWorkers {
public:
    explicit BusyWorkers(tvtest::PageWorld& world) {
        for (int i = 0; i < 2; ++i) world.context->runOnWorker([gate = gate_] { gate.wait(); });
    }
    ~BusyWorkers() { release(); }
    void release() {
        if (released_) return;
        released_ = true;
        open_.set_value();
    }

private:
    std::promise<void> open_;
    std::shared_future<void> gate_ = open_.get_future().share();
    bool released_ = false;
};

// Keys typed for a note at the moment they are typed: the title's, then the notes'.
struct NoteKeys {
    QString title;
    QString notes;
    int typed = 0;
    int count() const { return static_cast<int>(title.size() + notes.size()); }
    // The next `keys` of them, into the page's fields.
    void type(NoteTakerPage& page, int keys, std::mt19937_64& draw) {
        for (const int end = std::min(count(), typed + keys); typed < end; ++typed) {
            const bool inTitle = typed < title.size();
            typeInto(inTitle ? static_cast<QWidget*>(page.parts().title) : page.parts().notes,
                     inTitle ? title.mid(typed, 1) : notes.mid(typed - title.size(), 1), draw);
        }
    }
    QString titleTyped() const { return title.left(typed); }
    QString notesTyped() const { return typed <= title.size() ? QString() : notes.left(typed - title.size()); }
};

// Whatever the user typed for a note while it is recorded or transcribed
// (some of it typed on the page before its recording began, or for the next
// note after the one shown was stored as it began) survives the application
// quit or killed at that moment, any key of it: the next start offers the
// recording on Notes, and its Retry brings back its title and notes with its
// transcript, which Save note stores. On the fixture speech model, a real
// recorder and SQLite file. TV_NOTE_TYPING_SEED and TV_NOTE_TYPING_ORDERS
// pick the series.
TEST(NoteTakerPageTyping, WhatIsTypedWhileANoteIsRecordedOrTranscribedComesBackWithItsRetry) {
    const tvtest::SeededOrders orders("TV_NOTE_TYPING", 4);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_NOTE_TYPING_SEED=" + std::to_string(seed));
        std::mt19937_64 draw(seed);
        tvtest::PageScratchHome home;
        tvtest::PageWorld& world = home.world;
        ASSERT_TRUE(world.installFixtureModel());
        world.useMicrophone(asrtest::encodeFrames(asrtest::threeTokenFrames({10, 11, 7883}), 16384));
        world.restart(false);
        auto timers = std::make_shared<talvero::ManualTimerScheduler>();
        auto page = startPage(world, timers, draw() % 2 == 0);

        // The next note: one shown before is stored as its recording begins.
        const bool next = draw() % 2 == 0;
        if (next) {
            ASSERT_FALSE(transcribeNote(world, "the first note", 4).empty());
            typeInto(page->parts().title, "First", draw);
        }
        NoteKeys keys{QString::fromUtf8(kTitles[draw() % std::size(kTitles)]),
                      QString::fromUtf8(kNotes[draw() % std::size(kNotes)])};
        const bool endWhileTranscribed = draw() % 2 == 0;
        const bool quit = draw() % 2 == 0;
        SCOPED_TRACE(std::string(next ? "the next note, " : "") + (quit ? "quit" : "killed") + " while " +
                     (endWhileTranscribed ? "transcribed" : "recorded") + ", title \"" + keys.title.toStdString() +
                     "\", notes \"" + keys.notes.toStdString() + "\"");
        // Where the keys fall: before the press (on a blank page), while it records, while it is transcribed.
        const int before = next ? 0 : static_cast<int>(draw() % (keys.count() + 1));
        const int recorded = static_cast<int>(draw() % (keys.count() - before + 1));
        const int left = keys.count() - before - recorded;
        const int transcribed = endWhileTranscribed ? static_cast<int>(draw() % (left + 1)) : 0;

        keys.type(*page, before, draw);
        page->parts().recordButton->click();
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page->model().isRecordingNote(); }))
            << world.env->state.get().message;
        if (next) {
            const auto first = std::find_if(page->parts().rows.begin(), page->parts().rows.end(),
                                            [](const auto& row) { return row.title->text() == "First"; });
            EXPECT_NE(first, page->parts().rows.end()) << "the note shown was not stored as the next began";
            EXPECT_EQ(page->parts().title->text(), "") << "the next note did not start blank";
        }
        world.microphone->feedAll();
        world.microphoneClock->advance(std::chrono::seconds(1 + draw() % 5));
        keys.type(*page, recorded, draw);
        std::optional<BusyWorkers> busy;
        if (endWhileTranscribed) {
            busy.emplace(world);
            page->parts().stop->click();
            ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page->model().isTranscribingNote(); }))
                << static_cast<int>(world.env->state.get().kind) << " " << world.env->state.get().message << " "
                << world.env->lastActionMessage.get().value_or("");
            keys.type(*page, transcribed, draw);
            ASSERT_TRUE(page->model().isTranscribingNote());
        }
        ASSERT_EQ(page->parts().title->text(), keys.titleTyped());
        ASSERT_EQ(page->parts().notes->toPlainText(), keys.notesTyped());

        page.reset();
        if (quit) world.env->keepWorkForQuit();
        if (busy) busy->release();
        if (quit) {
            world.restart(false);
        } else {
            world.kill();
        }
        page = startPage(world, timers, draw() % 2 == 0);
        ASSERT_NE(page->parts().keptBanner, nullptr) << "the note's recording not offered";
        EXPECT_EQ(page->parts().keptBanner->message(), "A note is waiting to be transcribed.");
        ASSERT_NE(page->parts().keptBanner->retryButton(), nullptr);
        page->parts().keptBanner->retryButton()->click();
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] {
            return world.env->unsavedNote && world.env->state.get().kind != RecordingState::Kind::transcribing;
        })) << "its retry did not transcribe it: " << world.env->state.get().message;
        QApplication::processEvents();
        EXPECT_FALSE(page->parts().transcript->isHidden());
        EXPECT_EQ(page->parts().title->text().toStdString(), keys.titleTyped().toStdString()) << "its title lost";
        EXPECT_EQ(page->parts().notes->toPlainText().toStdString(), keys.notesTyped().toStdString())
            << "its notes lost";

        const auto id = talvero::recordingName(*world.env->unsavedNote).id;
        ASSERT_TRUE(id);
        page->parts().save->click();
        QApplication::processEvents();
        const auto record = world.container->mainContext().transcript(*id);
        ASSERT_TRUE(record) << "not stored";
        const std::string title = keys.titleTyped().toStdString();
        EXPECT_EQ(record->appName.get().value_or(""), title.empty() ? std::string("Untitled note") : title);
        EXPECT_EQ(record->notes.get().value_or(""), keys.notesTyped().trimmed().toStdString());
        page.reset();
    }
}

// What keeps a store file from being written, and what the user is told of it.
enum class StoreFault { fullDisk, readOnlyFile };
struct StoreFaultCase {
    StoreFault fault;
    const char* name;
    const char* cause;
    const char* wayOut;
};
const StoreFaultCase kStoreFaults[] = {
    {StoreFault::fullDisk, "a full disk", "the disk that holds it is full", "free some space on it"},
    {StoreFault::readOnlyFile, "the file read-only", "is read-only for you", "chmod u+w"},
};

// The store refusing the note let go (its disk full while the page is open,
// or its file read-only for the start that showed the note again), on a
// real SQLite file: the page names what happened and the way out, and the
// note stays shown with its title, its words kept beside its recording, so
// a kill loses nothing; once the refusal is lifted, Save note stores it once.
TEST(NoteTakerPageTyping, AStoreThatRefusesTheNoteLetGoIsToldAndLosesNothing) {
    for (const auto& c : kStoreFaults) {
        for (const bool killedWhileRefused : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (killedWhileRefused ? ", then killed" : ""));
            tvtest::PageWorld world;
            auto timers = std::make_shared<talvero::ManualTimerScheduler>();
            storeOtherNote(world);
            auto page = startPage(world, timers, true);
            const std::string raw = "the budget is final";
            const auto recording = transcribeNote(world, raw, 7);
            ASSERT_FALSE(recording.empty());
            std::mt19937_64 draw(killedWhileRefused);
            typeInto(page->parts().title, "Budget", draw);
            typeInto(page->parts().notes, "call Ines", draw);
            const auto store = world.scratch.path() / "Vurer.store";
            std::optional<tvtest::ModesApply> modes;
            std::optional<tvtest::FileSizeCap> cap;
            const auto lift = [&] {
                cap.reset();
                ::chmod(store.c_str(), 0600);
                modes.reset();
            };
            modes.emplace();
            if (c.fault == StoreFault::fullDisk) {
                cap.emplace(0);
            } else {
                // The store opens read-only at the next start.
                page.reset();
                ::chmod(store.c_str(), 0400);
                world.restart(false);
                page = startPage(world, timers, true);
                ASSERT_EQ(world.env->unsavedNote, recording);
            }

            const auto other = std::find_if(page->parts().rows.begin(), page->parts().rows.end(),
                                            [](const auto& row) { return row.title->text() == "Other"; });
            ASSERT_NE(other, page->parts().rows.end());
            other->button->click();
            QApplication::processEvents();
            ASSERT_NE(page->parts().errorBanner, nullptr) << "the refusal not told";
            const std::string told = page->parts().errorBanner->message().toStdString();
            EXPECT_NE(told.find("could not be saved"), std::string::npos) << told;
            EXPECT_NE(told.find(c.cause), std::string::npos) << told;
            EXPECT_NE(told.find(c.wayOut), std::string::npos) << told;
            EXPECT_NE(told.find("Save note"), std::string::npos) << told;
            EXPECT_EQ(told.find("Retry"), std::string::npos) << "offered for a transcription: " << told;
            // Still shown, the other note not opened over it.
            EXPECT_EQ(page->parts().title->text(), "Budget");
            EXPECT_EQ(page->parts().notes->toPlainText(), "call Ines");
            EXPECT_FALSE(page->parts().transcript->isHidden());
            EXPECT_TRUE(page->parts().save->isEnabled());
            ASSERT_EQ(world.env->unsavedNote, recording);
            const std::string kept = keptWords(recording);
            EXPECT_NE(kept.find(raw), std::string::npos) << "its words lost: " << kept;
            EXPECT_NE(kept.find("Budget"), std::string::npos) << "its title lost: " << kept;
            EXPECT_NE(kept.find("call Ines"), std::string::npos) << "its notes lost: " << kept;
            for (const auto& file : world.env->keptRecordings.get()) EXPECT_NE(file, recording) << "offered for a Retry";

            // The way out followed, and nothing more: the refusal lifted (or
            // the application killed while refused).
            EXPECT_EQ(told.find("open it again"), std::string::npos) << "a restart asked for: " << told;
            lift();
            if (killedWhileRefused) {
                page.reset();
                world.restart(!killedWhileRefused);
                page = startPage(world, timers, draw() % 2 == 0);
                ASSERT_EQ(world.env->unsavedNote, recording) << "lost with the end of the application";
                ASSERT_TRUE(std::filesystem::exists(recording)) << "its recording gone";
                EXPECT_EQ(page->parts().title->text(), "Budget");
                EXPECT_EQ(page->parts().notes->toPlainText(), "call Ines");
            }
            page->parts().save->click();
            QApplication::processEvents();
            const auto id = talvero::recordingName(recording).id.value();
            const auto record = world.container->mainContext().transcript(id);
            ASSERT_TRUE(record) << "not stored once the refusal was lifted: "
                                << (page->parts().errorBanner ? page->parts().errorBanner->message().toStdString()
                                                              : std::string("nothing said"));
            EXPECT_EQ(record->rawText.get(), raw);
            EXPECT_EQ(record->appName.get().value_or(""), "Budget");
            EXPECT_EQ(record->notes.get().value_or(""), "call Ines");
            EXPECT_FALSE(std::filesystem::exists(recording));
            EXPECT_EQ(keptWords(recording), "") << "its words kept once stored";
            page.reset();
            // Stored once, and the next start reads it.
            world.restart(false);
            int found = 0;
            for (const auto& note : world.container->mainContext().transcriptsNewestFirst()) found += note->rawText.get() == raw;
            EXPECT_EQ(found, 1);
        }
    }
}

}  // namespace note_taker_page_tests

namespace note_taker_page_tests {

// The application started on a full disk (its store there before, or not
// yet made) or over a store file made read-only, the refusal lifted later or
// not yet: every press of Save note is answered, the note saved ("Saved",
// its row, stored in the file for the next start) or the cause and the way
// out said; a store writable again is used without a restart.
TEST(NoteTakerPageStore, SaveNoteAfterAStartOnAFullDiskIsAnswered) {
    enum class Freed { beforeTheNote, withTheNoteShown, afterARefusedSave };
    for (const auto& fault : kStoreFaults) {
        for (const bool storeBefore : {true, false}) {
            if (fault.fault == StoreFault::readOnlyFile && !storeBefore) continue;  // no file to make read-only
            for (const Freed freed : {Freed::beforeTheNote, Freed::withTheNoteShown, Freed::afterARefusedSave}) {
                SCOPED_TRACE(std::string(fault.name) + ", " + (storeBefore ? "a store made before" : "no store yet") +
                             ", lifted " +
                             (freed == Freed::beforeTheNote      ? "before the note"
                              : freed == Freed::withTheNoteShown ? "with the note shown"
                                                                 : "after a refused save"));
                tvtest::PageWorld world;
                auto timers = std::make_shared<talvero::ManualTimerScheduler>();
                if (storeBefore) {
                    storeOtherNote(world);
                } else {
                    world.container.reset();
                    std::filesystem::remove_all(world.scratch.path());
                    std::filesystem::create_directories(world.scratch.path());
                }
                // The note's recording, written before the refusal.
                const auto recording =
                    world.scratch.path() / (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                                            talvero::Uuid::random().uuidString() + ".wav");
                audiotest::writeWav(recording, 16000, {audiotest::sine(220, 16000, 16000 * 4, 0.2f)});
                const auto store = world.scratch.path() / "Vurer.store";
                std::optional<tvtest::FileSizeCap> full;
                std::optional<tvtest::ModesApply> modes;
                if (fault.fault == StoreFault::fullDisk) {
                    full.emplace(0);
                } else {
                    modes.emplace();
                    ::chmod(store.c_str(), 0400);
                }
                const auto refused = [&] { return full.has_value() || modes.has_value(); };
                const auto lift = [&] {
                    full.reset();
                    if (modes) ::chmod(store.c_str(), 0600);
                    modes.reset();
                };
                world.restart(false);
                auto page = startPage(world, timers, true);
                if (freed == Freed::beforeTheNote) lift();
                world.env->recordingContext.set(TranscriptSource::note);
                world.env->finishTranscription(
                    talvero::TranscriptionOutput{"the plan is set", 0.9f, 4, 0.1, "parakeet-v3"}, false, 4, recording);
                QApplication::processEvents();
                if (freed == Freed::withTheNoteShown) lift();
                ASSERT_TRUE(page->parts().save->isEnabled());
                std::mt19937_64 draw(storeBefore * 3 + static_cast<int>(freed));
                typeInto(page->parts().title, "Plan", draw);
                const auto save = [&] {
                    world.alerts.clear();
                    world.alertMessages.clear();
                    page->parts().save->click();
                    QApplication::processEvents();
                    const bool saved = !page->parts().saved->isHidden();
                    const std::string said =
                        world.alertMessages.empty() ? std::string() : world.alertMessages.back().toStdString();
                    EXPECT_TRUE(saved || !said.empty()) << "Save note answered nothing";
                    EXPECT_FALSE(saved && !said.empty()) << "saved, and said not: " << said;
                    return std::pair{saved, said};
                };
                if (refused()) {
                    const auto [saved, said] = save();
                    EXPECT_FALSE(saved) << "saved while refused";
                    EXPECT_NE(said.find(fault.cause), std::string::npos) << said;
                    EXPECT_NE(said.find(fault.wayOut), std::string::npos) << said;
                    EXPECT_NE(said.find("Save note"), std::string::npos) << said;
                    EXPECT_EQ(said.find("open it again"), std::string::npos) << "a restart asked for: " << said;
                    lift();
                }
                const auto [saved, said] = save();
                ASSERT_TRUE(saved) << "a store writable again was not used: " << said;
                ASSERT_FALSE(page->parts().rows.empty());
                EXPECT_EQ(page->parts().rows[0].title->text(), "Plan");
                EXPECT_EQ(world.env->storeNotice.get(), "") << "still said unsaved";
                page.reset();
                world.restart(false);
                int found = 0;
                for (const auto& note : world.container->mainContext().transcriptsNewestFirst()) {
                    found += note->rawText.get() == "the plan is set" && note->appName.get().value_or("") == "Plan";
                }
                EXPECT_EQ(found, 1) << "not in the file for the next start";
            }
        }
    }
}

}  // namespace note_taker_page_tests

namespace note_taker_page_tests {

// The note taker over a retry folder made read-only, so that a note's
// recording waits only in the temporary folder.
class NoteTakerPageKeptUntilLogout : public ::testing::Test {
protected:
    NoteTakerPageKeptUntilLogout() {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0500);
    }
    ~NoteTakerPageKeptUntilLogout() override {
        ::chmod(folder.c_str(), 0700);
        modes.reset();
        page.reset();
    }

    tvtest::PageWorld world;
    std::shared_ptr<talvero::ManualTimerScheduler> timers = std::make_shared<talvero::ManualTimerScheduler>();
    std::unique_ptr<NoteTakerPage> page = startPage(world, timers, true);
    const std::filesystem::path folder = world.env->retryFolder();
    std::optional<tvtest::ModesApply> modes{std::in_place};
};

// A note transcribed and shown whose recording the retry folder refuses
// (made read-only), so that it waits only in the temporary folder: what the
// user is told of it names what keeps it, Save note, never a Retry the page
// does not offer for it; the store refusing that save too (a full disk), the
// press is answered with the same way out; both lifted, Save note keeps it
// and nothing is said of it any more.
TEST_F(NoteTakerPageKeptUntilLogout, ATranscribedNoteIsToldWhatKeepsIt) {
    const auto recording = transcribeNote(world, "the plan is set", 4);
    ASSERT_EQ(recording.parent_path(), world.scratch.path()) << "the retry folder took it";
    ASSERT_FALSE(page->parts().transcript->isHidden());
    ASSERT_TRUE(page->parts().save->isEnabled());
    EXPECT_EQ(page->parts().keptBanner, nullptr) << "offered for a transcription";
    const std::string notice = world.env->storeNotice.get();
    EXPECT_NE(notice.find("temporary folder"), std::string::npos) << notice;
    EXPECT_NE(notice.find("not saved"), std::string::npos) << notice;
    EXPECT_NE(notice.find("Save note"), std::string::npos) << "not told what keeps it: " << notice;
    EXPECT_EQ(notice.find("Retry"), std::string::npos) << "a Retry the page does not offer: " << notice;
    EXPECT_EQ(notice.find("transcribe it"), std::string::npos) << notice;

    std::mt19937_64 draw(3);
    typeInto(page->parts().title, "Plan", draw);
    {
        tvtest::FileSizeCap full(0);
        world.alertMessages.clear();
        page->parts().save->click();
        QApplication::processEvents();
        ASSERT_FALSE(world.alertMessages.empty()) << "Save note answered nothing";
        const std::string said = world.alertMessages.back().toStdString();
        EXPECT_NE(said.find("not saved"), std::string::npos) << said;
        EXPECT_NE(said.find("Save note"), std::string::npos) << said;
        EXPECT_EQ(said.find("Retry"), std::string::npos) << said;
        EXPECT_TRUE(page->parts().saved->isHidden());
    }
    ::chmod(folder.c_str(), 0700);
    modes.reset();
    world.alertMessages.clear();
    page->parts().save->click();
    QApplication::processEvents();
    EXPECT_TRUE(world.alertMessages.empty()) << world.alertMessages.back().toStdString();
    EXPECT_FALSE(page->parts().saved->isHidden());
    EXPECT_FALSE(std::filesystem::exists(recording));
    EXPECT_EQ(world.env->storeNotice.get(), "") << "still told as kept until the logout";
    page.reset();
}

// A note transcribed and shown whose recording waits only in the temporary
// folder, let go without being stored (the next note transcribed while the
// disk is full): what the user is told of it says it waits for its Retry,
// beside what keeps the note shown; that one saved, only the Retry is told.
TEST_F(NoteTakerPageKeptUntilLogout, ANoteLetGoIsToldAsWaitingForItsRetry) {
    const auto first = transcribeNote(world, "the plan is set", 4);
    ASSERT_EQ(first.parent_path(), world.scratch.path()) << "the retry folder took it";
    const auto next = world.scratch.path() / (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                                              talvero::Uuid::random().uuidString() + ".wav");
    audiotest::writeWav(next, 16000, {audiotest::sine(220, 16000, 16000 * 4, 0.2f)});
    {
        tvtest::FileSizeCap full(0);
        world.env->finishTranscription(talvero::TranscriptionOutput{"the budget is final", 0.9f, 4, 0.1, "parakeet-v3"},
                                       false, 4, next);
        QApplication::processEvents();
    }
    ASSERT_EQ(world.env->unsavedNote, next);
    ASSERT_TRUE(std::filesystem::exists(first)) << "let go and lost";
    std::string notice = world.env->storeNotice.get();
    EXPECT_NE(notice.find("Save note"), std::string::npos) << "the note shown not told: " << notice;
    EXPECT_NE(notice.find("press Retry on Notes"), std::string::npos) << "the note let go not told: " << notice;

    page->parts().save->click();
    QApplication::processEvents();
    ASSERT_FALSE(page->parts().saved->isHidden());
    notice = world.env->storeNotice.get();
    EXPECT_EQ(notice.find("Save note"), std::string::npos) << "a save no note waits for: " << notice;
    EXPECT_NE(notice.find("A note's recording waits only in this login's temporary folder"), std::string::npos)
        << notice;
    EXPECT_NE(notice.find("press Retry on Notes"), std::string::npos) << notice;
    ASSERT_NE(page->parts().keptBanner, nullptr) << "the note let go not offered";
}

// A kept note's Retry while another note is shown and not saved: the one
// shown is stored first, under what was typed for it. The store refusing it
// (a full disk), nothing is transcribed over it: the page says why and the
// way out, and the note stays shown with its words kept beside its
// recording; space freed, the next Retry stores it and transcribes the kept
// one. On the fixture speech model, a real SQLite file.
TEST(NoteTakerPageRetry, ARetryWhileANoteIsShownStoresItFirstOrIsRefused) {
    tvtest::PageScratchHome home;
    tvtest::PageWorld& world = home.world;
    ASSERT_TRUE(world.installFixtureModel());
    auto timers = std::make_shared<talvero::ManualTimerScheduler>();
    auto page = startPage(world, timers, true);
    const std::string raw = "the budget is final";
    const auto recording = transcribeNote(world, raw, 7);
    ASSERT_FALSE(recording.empty());
    std::mt19937_64 draw(7);
    typeInto(page->parts().title, "Budget", draw);
    typeInto(page->parts().notes, "call Ines", draw);

    // A note kept for its transcription (a quit while it was transcribed).
    const auto folder = world.env->retryFolder();
    std::filesystem::create_directories(folder);
    const auto kept = folder / ("retry-note-" + talvero::Uuid::random().uuidString() + ".wav");
    audiotest::writeWav(kept, 16000, {asrtest::encodeFrames(asrtest::threeTokenFrames({10, 11, 7883}), 16384)});
    world.env->refreshKeptRecordings();
    QApplication::processEvents();
    const auto retry = [&] {
        ASSERT_NE(page->parts().keptBanner, nullptr);
        ASSERT_NE(page->parts().keptBanner->retryButton(), nullptr);
        page->parts().keptBanner->retryButton()->click();
        QApplication::processEvents();
        ASSERT_TRUE(tvtest::PageWorld::waitFor(
            [&] { return world.env->state.get().kind != RecordingState::Kind::transcribing; }));
    };

    {
        tvtest::FileSizeCap full(0);
        retry();
    }
    const std::string told =
        page->parts().errorBanner ? page->parts().errorBanner->message().toStdString() : std::string();
    EXPECT_NE(told.find("could not be saved"), std::string::npos) << "the refusal not told: " << told;
    EXPECT_NE(told.find("the disk that holds it is full"), std::string::npos) << told;
    EXPECT_NE(told.find("free some space on it"), std::string::npos) << told;
    EXPECT_NE(told.find("Save it"), std::string::npos) << told;
    EXPECT_EQ(page->parts().title->text(), "Budget");
    EXPECT_EQ(page->parts().notes->toPlainText(), "call Ines");
    EXPECT_EQ(page->parts().transcript->text().toStdString(), world.env->lastCleaned.get());
    EXPECT_FALSE(page->parts().transcript->isHidden());
    EXPECT_EQ(world.env->unsavedNote, recording) << "the note shown was replaced";
    const std::string words = keptWords(recording);
    EXPECT_NE(words.find(raw), std::string::npos) << "its words lost: " << words;
    EXPECT_NE(words.find("Budget"), std::string::npos) << "its title lost: " << words;
    EXPECT_TRUE(std::filesystem::exists(kept)) << "the kept note went untranscribed";
    EXPECT_NE(page->parts().keptBanner, nullptr) << "the kept note no longer offered";

    // Space freed: the next Retry stores the note shown, then transcribes the kept one.
    retry();
    const auto keptID = talvero::recordingName(kept).id;
    EXPECT_TRUE(tvtest::PageWorld::waitFor([&] {
        return world.env->unsavedNote && talvero::recordingName(*world.env->unsavedNote).id == keptID &&
               world.env->state.get().kind != RecordingState::Kind::transcribing;
    })) << "the kept note was not transcribed";
    const auto id = talvero::recordingName(recording).id.value();
    const auto record = world.container->mainContext().transcript(id);
    ASSERT_TRUE(record) << "the note shown was not stored";
    EXPECT_EQ(record->rawText.get(), raw);
    EXPECT_EQ(record->appName.get().value_or(""), "Budget");
    EXPECT_EQ(record->notes.get().value_or(""), "call Ines");
    EXPECT_FALSE(std::filesystem::exists(recording));
    for (const auto& file : world.env->keptRecordings.get()) EXPECT_NE(file, kept) << "still offered for a Retry";
    EXPECT_FALSE(page->parts().transcript->isHidden());
    EXPECT_NE(page->parts().transcript->text().toStdString(), record->text.get());
    ASSERT_NE(page->parts().errorBanner, nullptr);
    EXPECT_EQ(page->parts().errorBanner->message().toStdString(), "The note shown before was saved as \"Budget\".");
    page.reset();
}

}  // namespace note_taker_page_tests
