#include "talvero/ui/NoteTakerPage.h"

#include "PageWorld.h"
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

#include <filesystem>
#include <fstream>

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

}  // namespace note_taker_page_tests
