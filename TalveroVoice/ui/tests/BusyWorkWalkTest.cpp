// A seeded walk over the Transcribe and Notes pages on the real core and the
// fixture engine: imports by the dialog and by drops of files the page takes
// and refuses, dictations asked for mid-import, Cancel at drawn moments and
// visits to Notes, notes made and visits to Transcribe. After every step: the
// action was answered, a cancel ended its work and left none of its files,
// neither page shows the other's transcript, and no banner carries an
// engine's own words; a refusal on Notes is an alert a screen reader says.
// TV_BUSY_WALK_SEED picks the first seed, TV_BUSY_WALK_ORDERS the number of
// walks; TV_BUSY_WALK_STEPS the steps per walk.
#include "talvero/ui/NoteTakerPage.h"
#include "talvero/ui/TranscribePage.h"

#include "AccessibleControls.h"
#include "FrameCode.h"
#include "PageScratchHome.h"
#include "PageWorld.h"
#include "SeededOrders.h"
#include "TranscribeWidgets.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"
#include "talvero/AudioFiles.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/ui/TranscriptPanel.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace busy_work_walk_tests {

namespace fs = std::filesystem;
using talvero::RecordingState;
using Kind = RecordingState::Kind;

const std::vector<int> kHelloWorld{10, 11, 7883};
// The start of a WebM file (its EBML header, doctype "webm"): a video's container.
constexpr char kWebmHeader[] = "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\xf7\x81\x01\x42\xf2\x81\x04\x42\xf3\x81\x08"
                               "\x42\x82\x84" "webm" "\x42\x87\x81\x04\x42\x85\x81\x02";

unsigned long stepsPerWalk() {
    const char* value = std::getenv("TV_BUSY_WALK_STEPS");
    return value && *value ? std::strtoul(value, nullptr, 10) : 12;
}

class BusyWorkWalkTest : public ::testing::Test, protected tvtest::PageScratchHome {
protected:
    BusyWorkWalkTest() {
        EXPECT_TRUE(world.installFixtureModel());
        transcribe = std::make_unique<talvero::ui::TranscribePage>(servicesChoosing());
        makeFiles();
    }
    ~BusyWorkWalkTest() override {
        transcribe.reset();
        tvtest::PageWorld::waitFor([&] { return world.env->state.get().kind != Kind::transcribing; });
    }

    fs::path speech(const std::string& name, int repeats) {
        std::vector<float> audio;
        for (int i = 0; i < repeats; ++i) {
            const auto piece = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), 16384);
            audio.insert(audio.end(), piece.begin(), piece.end());
        }
        const auto written = talvero::writeTemporaryAudioFile(audio, "walk", files);
        EXPECT_TRUE(written);
        fs::rename(written.value_or(fs::path()), files / name);
        return files / name;
    }
    fs::path bytes(const std::string& name, const std::string& content) {
        std::ofstream(files / name, std::ios::binary) << content;
        return files / name;
    }
    fs::path copied(const std::string& fixture, const std::string& name) {
        fs::copy_file(tvtest::fixturePath(fixture), files / name, fs::copy_options::overwrite_existing);
        return files / name;
    }
    // Three seconds of loud noise: sound, but no speech the fixture model knows.
    fs::path noise(const std::string& name) {
        std::mt19937 draw(7);
        std::uniform_real_distribution<float> level(-0.9f, 0.9f);
        std::vector<float> audio(48000);
        for (float& sample : audio) sample = level(draw);
        const auto written = talvero::writeTemporaryAudioFile(audio, "walk", files);
        EXPECT_TRUE(written);
        fs::rename(written.value_or(fs::path()), files / name);
        return files / name;
    }
    void makeFiles() {
        kinds = {
            speech("Memo.wav", 1),
            // Long enough to be cut into pieces: the conversion a cancel must stop.
            speech("Long meeting.wav", 90),
            bytes("notes.wav", "Call Maren about the launch.\n"),
            bytes("Reading list.txt", "Books for the summer.\n"),
            // A video container's header: not audio by either way in.
            bytes("video clip.webm", std::string(kWebmHeader, sizeof kWebmHeader - 1) + std::string(4096, '\0')),
            bytes("empty.wav", ""),
            copied("audio/video-clip.webm", "video clip.webm"),
            copied("audio/sine440_22k_mono.mp3", "tone.mp3"),
            noise("noise.wav"),
        };
    }

    // Our own work's files in the temporary folders: copies and pieces.
    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(ombrisonic::privateDiskTemporaryDirectory(), error)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    talvero::pages::TranscribeModel& model() { return transcribe->model(); }
    const RecordingState& state() const { return world.env->state.get(); }
    // Transcribe shows no note's transcript: no text, time or model line.
    static void expectNoNoteShown(talvero::ui::TranscribePage& page) {
        const auto& panel = page.parts().panel->parts();
        EXPECT_EQ(page.model().displayedText(), "");
        EXPECT_FALSE(panel.body->isVisibleTo(&page));
        EXPECT_FALSE(panel.outputLine->isVisibleTo(&page));
        if (page.model().pageState().kind == Kind::idle) EXPECT_EQ(page.parts().timer->text(), "0:00");
    }
    std::string banners() const {
        const auto& p = transcribe->parts();
        std::string text;
        if (p.failureBanner) text += p.failureBanner->message().toStdString();
        if (p.importBanner) text += "|" + p.importBanner->message().toStdString();
        return text;
    }

    std::vector<fs::path> kinds;
    std::unique_ptr<talvero::ui::TranscribePage> transcribe;
};

TEST_F(BusyWorkWalkTest, EveryActionIsAnsweredAndCancelEndsItsWork) {
    const tvtest::SeededOrders orders("TV_BUSY_WALK", 2);
    const unsigned long steps = stepsPerWalk();
    unsigned long done = 0, cancels = 0, refusals = 0, notePresses = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937_64 draw(seed);
        for (unsigned long step = 0; step < steps; ++step, ++done) {
            const int action = static_cast<int>(draw() % 7);
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " action " +
                                      std::to_string(action) + " (TV_BUSY_WALK_SEED=" + std::to_string(seed) + ")";
            SCOPED_TRACE(where);
            const std::size_t refusalsBefore = world.notifications->posted.size();
            const bool wasBusy = !state().canStart();
            switch (action) {
            case 0:
            case 1: {  // an import, by the dialog or by a drop
                const fs::path file = kinds[draw() % kinds.size()];
                model().dismissImportError();
                if (action == 0) {
                    chosen = {file};
                    model().handleImportResult(std::nullopt, chosen);
                } else {
                    model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
                }
                // Answered: the work starts, or a banner says why not.
                ASSERT_TRUE(tvtest::PageWorld::waitFor([&] {
                    return state().kind == Kind::transcribing || model().importError() ||
                           (state().kind == Kind::failed) || model().lastImport().isDone();
                })) << banners();
                if (wasBusy) EXPECT_TRUE(model().importError().has_value()) << "a busy import said nothing";
                break;
            }
            case 2:  // the dictation key
                world.env->handleShortcutPress(talvero::ShortcutAction::dictation);
                if (wasBusy) {
                    ++refusals;
                    ASSERT_EQ(world.notifications->posted.size(), refusalsBefore + 1) << "the key did nothing while busy";
                    const auto& told = world.notifications->posted.back();
                    EXPECT_EQ(told.title, "Dictation did not start");
                    EXPECT_NE(told.body.find(state().cancelling ? "cancelled" : "transcribed"), std::string::npos)
                        << told.body;
                }
                ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return state().kind != Kind::requestingPermission; }));
                break;
            case 3: {  // Cancel, when it shows
                const auto* cancel = transcribe->parts().busyCancel;
                if (!transcribe->parts().busyRow->isHidden() && cancel->isEnabled()) {
                    const_cast<talvero::uikit::KitButton*>(cancel)->click();
                    ++cancels;
                    if (state().cancelling) {
                        // Not "Ready" while the work still ends, and a second click has nothing to do.
                        EXPECT_EQ(transcribe->parts().statusWord->text(), "Cancelling");
                        EXPECT_EQ(transcribe->parts().busyLabel->text(), "Cancelling…");
                        EXPECT_FALSE(cancel->isEnabled());
                    }
                    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return state().kind != Kind::transcribing; }));
                    // Said cancelled only once its work ended and its files went.
                    EXPECT_FALSE(world.env->runningWork.has_value());
                    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return model().lastImport().isDone(); }));
                    EXPECT_TRUE(workFiles().empty()) << workFiles().front();
                }
                break;
            }
            case 4: {  // a visit to Notes
                talvero::ui::NoteTakerPage notes(world.pageServices());
                if (!world.env->lastTranscriptIsNote.get()) {
                    EXPECT_EQ(notes.model().transcript(), "");
                    EXPECT_FALSE(notes.model().saveEnabled());
                    EXPECT_EQ(notes.model().timeText(), "00:00");
                }
                // Its record button while a file is transcribed: refused with the reason, the file goes on.
                const auto& runs = world.env->runningWork;
                if (state().kind == Kind::transcribing && !state().cancelling && runs &&
                    runs->source == talvero::TranscriptSource::file) {
                    const QString says("A file is being transcribed on Transcribe. Wait for it or cancel it there.");
                    const std::string shown = notes.model().transcript();
                    EXPECT_FALSE(notes.parts().otherWork->isHidden());
                    EXPECT_EQ(notes.parts().otherWork->text(), says);
                    // The notice and the press's banner are alerts: a screen reader says them as they show.
                    EXPECT_TRUE(uitest::isAlertSaying(notes.parts().otherWork, says));
                    EXPECT_NE(notes.parts().statusWord->text(), "TRANSCRIBING");
                    notes.parts().recordButton->click();
                    ++notePresses;
                    EXPECT_EQ(state().kind, Kind::transcribing);
                    EXPECT_FALSE(state().cancelling);
                    ASSERT_TRUE(runs.has_value());
                    EXPECT_FALSE(runs->cancelled);
                    EXPECT_EQ(notes.model().transcript(), shown);
                    ASSERT_NE(notes.parts().errorBanner, nullptr) << "the press said nothing";
                    EXPECT_EQ(notes.parts().errorBanner->message(), says);
                    EXPECT_TRUE(uitest::isAlertSaying(notes.parts().errorBanner, says));
                }
                break;
            }
            case 5:  // a note made on Notes, when nothing else runs: as a note's recording ends
                if (state().canStart()) {
                    world.env->recordingContext.set(talvero::TranscriptSource::note);
                    world.env->finishTranscription(
                        talvero::TranscriptionOutput{"Call Maren about the launch.", 0.9f, 4.2, 0.1, "parakeet-v3"},
                        false, 4.2);
                    talvero::ui::NoteTakerPage notes(world.pageServices());
                    EXPECT_EQ(notes.model().transcript(), "Call Maren about the launch.");
                }
                break;
            case 6: {  // a visit to Transcribe
                talvero::ui::TranscribePage visited(world.pageServices());
                if (world.env->lastTranscriptIsNote.get()) expectNoNoteShown(visited);
                break;
            }
            }
            // The page redraws as the environment changes: a file's end meanwhile is its own to show.
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            if (world.env->lastTranscriptIsNote.get()) expectNoNoteShown(*transcribe);
            // The dictation's start has no recorder here: it fails with its reason, which is an answer.
            if (state().kind == Kind::failed && state().source == talvero::TranscriptSource::dictation) {
                world.env->state.set(RecordingState::idle());
            }
            // Nothing on screen is an engine's own words.
            for (const char* internal : {"prediction failed", "Gather", "idx=", "Model '", "talvero-import-",
                                         "talvero-drop-", "talvero-chunk-"}) {
                EXPECT_EQ(banners().find(internal), std::string::npos) << banners();
            }
            if (state().canStart() && model().lastImport().isDone()) {
                EXPECT_FALSE(world.env->runningWork.has_value());
                EXPECT_TRUE(workFiles().empty()) << workFiles().front();
            }
        }
        // Let the walk's last work end before the next seed.
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return state().canStart() && model().lastImport().isDone(); }));
    }
    std::printf("busy-work walk: %lu steps (%lu cancels, %lu refused dictations, %lu refused note presses) from seed "
                "%lu over %lu walks\n",
                done, cancels, refusals, notePresses, orders.first, orders.count);
}

// The same file is answered the same whichever way it comes in.
TEST_F(BusyWorkWalkTest, TheSameFileGetsTheSameAnswerByTheDialogAndByADrop) {
    for (const fs::path& file : kinds) {
        SCOPED_TRACE(file.filename().string());
        std::string answers[2];
        for (int way = 0; way < 2; ++way) {
            world.env->state.set(RecordingState::idle());
            model().dismissImportError();
            if (way == 0) {
                model().handleImportResult(std::nullopt, {file});
            } else {
                model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
            }
            ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return model().lastImport().isDone() && state().canStart(); }));
            answers[way] = state().kind == Kind::failed ? state().message : model().importError().value_or("transcribed");
        }
        EXPECT_EQ(answers[0], answers[1]);
        for (const char* internal : {"prediction failed", "Gather", "idx=", "Model '"}) {
            EXPECT_EQ(answers[0].find(internal), std::string::npos) << answers[0];
        }
    }
}

}  // namespace busy_work_walk_tests
