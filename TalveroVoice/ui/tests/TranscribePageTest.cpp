/*
 * Exercises the transcribe page over a test world whose environment, settings and store the page
 * and the tests share. Some tests set the environment's state or outputs by hand and read the
 * widgets; others bring in a file through the chooser, the model or a drop and wait for lastImport
 * to end. An import works on a private copy that must be gone at the end, which copies() watches.
 * The fixture model hears "hello world." in the files audioFile() writes, so tests that need a
 * transcript install it first.
 */
#include "talvero/ui/TranscribePage.h"

#include "FrameCode.h"
#include "PageScratchHome.h"
#include "PageWorld.h"
#include "SeededOrders.h"
#include "TranscribeWidgets.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"
#include "talvero/AudioFiles.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/RecordingFiles.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/HeroWaveform.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/ui/TranscriptPanel.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QAction>
#include <QMenu>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include <sys/stat.h>

namespace transcribe_page_tests {

namespace fs = std::filesystem;
using talvero::RecordingState;
using talvero::ui::TranscribePage;
using Kind = RecordingState::Kind;

// "hello world." in the v3 fixture vocabulary.
const std::vector<int> kTranscribeHelloWorld{10, 11, 7883};

// Reads in binary, so two files can be compared byte for byte. A path that cannot be opened gives
// an empty string, not an error.
std::string transcribeFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Finds an item by its exact visible title and gives null when there is none. Callers trigger the
// result directly, so the title they pass has to match the menu's text.
QAction* transcribeMenuItem(talvero::ui::ChoiceMenuButton* menu, const QString& title) {
    for (QAction* action : menu->choices()->actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

// The check mark is the item's icon here, not QAction's own checked flag: an item counts as
// checked when its icon is not null. Titles come back in menu order, and an empty list means that
// no item carries the mark.
QStringList transcribeCheckedItems(talvero::ui::ChoiceMenuButton* menu) {
    QStringList checked;
    for (QAction* action : menu->choices()->actions()) {
        if (!action->icon().isNull()) checked.push_back(action->text());
    }
    return checked;
}

// The members world, files, run and chosen are inherited from PageScratchHome. As a base it is
// built before the page and destroyed after it, so the page never outlives what it works on.
class TranscribePageTest : public ::testing::Test, protected tvtest::PageScratchHome {
protected:
    TranscribePageTest() {
        page = std::make_unique<TranscribePage>(services());
    }
    ~TranscribePageTest() override {
        // The page goes first, while the world and the members its chooser callback captures
        // through this are still alive. Only then does the wait for a running transcription begin.
        page.reset();
        // Tasks outlive the page: let them end before the core goes.
        tvtest::PageWorld::waitFor([&] { return world.env->state.get().kind != Kind::transcribing; });
    }

    // Takes the world's services and swaps in a chooser that notes the filter and answers with
    // whatever chosen holds. A test therefore sets chosen before it clicks, and an empty chosen
    // acts as a cancelled dialog. Each call gives a fresh set, so a test can change one service
    // and build a second page on it.
    talvero::ui::PageServices services() {
        auto s = world.pageServices();
        s.chooseOpenFiles = [this](QWidget*, const QString& filter, bool several) {
            chooserFilters.push_back(filter);
            EXPECT_FALSE(several);
            return chosen;
        };
        return s;
    }

    // The fixture model set as the installed default.
    void installModel() {
        // A fatal assertion returns from the function it stands in, here only this helper: the
        // failure is recorded, but the calling test carries on with its next line.
        ASSERT_TRUE(world.installFixtureModel());
    }

    // Writes a file in which the fixture model hears "hello world.". The bytes are made before the
    // name is given, so the extension changes nothing in them: "Memo 1.m4a" and "words.wav" get
    // the same sound. The rename replaces a file of that name, which lets a loop ask for the same
    // name again.
    fs::path audioFile(const std::string& name) {
        const auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kTranscribeHelloWorld), 16384);
        const auto written = talvero::writeTemporaryAudioFile(audio, "tvtest", files);
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void and
        // this one returns a path. After a failed write the rename below gets an empty path and
        // throws.
        EXPECT_TRUE(written);
        const fs::path file = files / name;
        fs::rename(written.value_or(fs::path()), file);
        return file;
    }

    // Copies go to this process's folder on disk; none ever to the runtime folder, which is memory.
    std::vector<std::string> copies() const {
        // Whatever lies in the private folder counts as a copy, whoever put it there. The look at
        // the runtime folder is part of each call, so a test that polls copies() during a run also
        // checks that folder throughout.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(ombrisonic::privateDiskTemporaryDirectory())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_TRUE(fs::is_empty(run)) << "a copy in the runtime folder";
        return names;
    }

    // Waits for the latest import to end, whatever its outcome. Refused and failed files end too,
    // so a true result says nothing about success; the tests read that from the state, the banners
    // and the last texts.
    bool finishImport() {
        return tvtest::PageWorld::waitFor([&] { return page->model().lastImport().isDone(); });
    }

    // These shortcuts read through the page at each call. Banners come and go, so tests fetch the
    // pointers again and do not keep them across a change.
    const TranscribePage::Parts& parts() const { return page->parts(); }
    const talvero::ui::TranscriptPanel::Parts& panel() const { return page->parts().panel->parts(); }
    Kind kind() const { return world.env->state.get().kind; }

    // One entry for each time the chooser opens, so its size also tells how often the user was
    // asked.
    std::vector<QString> chooserFilters;
    std::unique_ptr<TranscribePage> page;
};

TEST_F(TranscribePageTest, RecorderCardFollowsStateAndLiveListening) {
    talvero::AppEnvironment& env = *world.env;
    // No model is installed yet, so the card asks for setup while the status word already says
    // "Ready": the word follows the recording state, the badges follow the model.
    EXPECT_EQ(parts().statusWord->text(), "Ready");
    EXPECT_EQ(parts().modelBadge->text(), "MODEL MISSING");
    EXPECT_EQ(parts().modelBadge->icon(), QString("exclamationmark.triangle"));
    EXPECT_EQ(parts().cardBadge->text(), "SETUP");
    EXPECT_FALSE(parts().installModel->isHidden());
    EXPECT_TRUE(parts().readyRow->isHidden());
    EXPECT_EQ(parts().timer->text(), "0:00");
    EXPECT_EQ(parts().levels->levels(), talvero::pages::transcribeIdleLevels());
    EXPECT_EQ(parts().levels->style().color, talvero::uikit::Palette::inkMuted());

    // Busy states cancel on a click.
    for (const RecordingState& busy : {RecordingState::transcribing(), RecordingState::requestingPermission()}) {
        // Setting the state makes the page look busy with no work behind it. Both states turn the
        // record button into a cancel button, but only transcribing shows the busy row; asking for
        // permission does not.
        env.state.set(busy);
        EXPECT_TRUE(parts().recordButton->isBusy());
        EXPECT_EQ(parts().busyRow->isHidden(), busy.kind != Kind::transcribing);
        parts().recordButton->click();
        EXPECT_EQ(kind(), Kind::idle);
    }
    EXPECT_EQ(page->model().statusWord(), "Ready");

    // Live listening over a failure: "Live", the pill, no record button, stop and settings.
    env.state.set(RecordingState::failed("Recording too short."));
    env.isLiveListening.set(true);
    // Part seconds are cut, not rounded: 75.9 becomes 75 seconds and reads "1:15", where rounding
    // would give "1:16".
    env.elapsed.set(75.9);
    EXPECT_EQ(parts().statusWord->text(), "Live");
    EXPECT_FALSE(parts().livePill->isHidden());
    EXPECT_TRUE(parts().cardBadge->isHidden());
    EXPECT_FALSE(parts().recordButton->isEnabled());
    EXPECT_FALSE(parts().liveRow->isHidden());
    EXPECT_TRUE(parts().installModel->isHidden());
    EXPECT_EQ(parts().timer->text(), "1:15");
    EXPECT_EQ(parts().levels->style().color, talvero::uikit::Palette::signal());
    // Live listening is a flag beside the recording state and does not replace it. The failure set
    // before it therefore keeps its banner while the status word says "Live", and the word "Needs
    // attention" returns once the flag is off.
    ASSERT_NE(parts().failureBanner, nullptr);
    EXPECT_EQ(parts().failureBanner->message(), "Recording too short.");
    env.isLiveListening.set(false);

    // After live listening the clock shows the last output's length.
    talvero::TranscriptionOutput output;
    // Minutes are not carried into hours: 3600 seconds read "60:00". The elapsed time is still
    // 75.9 here, so this text can only come from the output.
    output.audioDuration = 3600;
    env.lastOutput = output;
    // lastOutput is a plain value that tells nobody when it changes. The signal has to follow the
    // assignment, or the page would go on showing the output before it.
    env.lastOutputChanged.emit();
    EXPECT_EQ(parts().timer->text(), "60:00");
    EXPECT_EQ(parts().statusWord->text(), "Needs attention");
    // Closing the failure banner is what ends the failed state. The state is idle straight after
    // the click, while the banner itself is given time to go.
    parts().failureBanner->closeButton()->click();
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_TRUE(tvtest::PageWorld::waitFor([&] { return parts().failureBanner == nullptr; }));
}

TEST_F(TranscribePageTest, MenusShowTheSettingsAndWriteThem) {
    talvero::SettingsStore& settings = *world.settings;
    // Three stored values that no menu offers. Model and language show their default text with
    // nothing checked, whereas the cleanup mode counts as verbatim and has that item checked.
    settings.defaultModelID.set("whisper-large");
    settings.languageCode.set("tlh");
    settings.cleanupModeRaw.set("casual");
    EXPECT_EQ(parts().modelMenu->currentText(), "Parakeet TDT v3");
    EXPECT_TRUE(transcribeCheckedItems(parts().modelMenu).isEmpty());
    EXPECT_EQ(parts().modelMenu->choices()->actions().size(), 2);
    EXPECT_EQ(parts().languageMenu->currentText(), "Automatic");
    EXPECT_TRUE(transcribeCheckedItems(parts().languageMenu).isEmpty());
    // The menus' sizes are fixed here, two models and twelve languages with "Automatic" among
    // them, so adding a choice to either means changing these numbers.
    EXPECT_EQ(parts().languageMenu->choices()->actions().size(), 12);
    EXPECT_EQ(parts().cleanupMenu->currentText(), "Verbatim");
    EXPECT_EQ(transcribeCheckedItems(parts().cleanupMenu), QStringList{"Verbatim"});

    // Triggering an item stores its identifier, not its title: "Ukrainian" is written as "uk". The
    // unknown values set above are replaced, and from then on each menu has exactly one checked
    // item.
    transcribeMenuItem(parts().modelMenu, "Parakeet TDT v2")->trigger();
    transcribeMenuItem(parts().languageMenu, "Ukrainian")->trigger();
    transcribeMenuItem(parts().cleanupMenu, "Advanced cleanup")->trigger();
    EXPECT_EQ(settings.defaultModelID.get(), "parakeet-v2");
    EXPECT_EQ(settings.languageCode.get(), "uk");
    EXPECT_EQ(settings.cleanupModeRaw.get(), "advanced");
    EXPECT_EQ(parts().modelMenu->currentText(), "Parakeet TDT v2");
    EXPECT_EQ(transcribeCheckedItems(parts().modelMenu), QStringList{"Parakeet TDT v2"});
    EXPECT_EQ(transcribeCheckedItems(parts().languageMenu), QStringList{"Ukrainian"});
    EXPECT_EQ(parts().cleanupMenu->currentText(), "Advanced cleanup");
    EXPECT_EQ(kind(), Kind::idle);  // a setting starts nothing
}

TEST_F(TranscribePageTest, TheHintSaysHoldOnlyWhileDictationIsHeld) {
    // The setting is switched on and off again on the same page, so the hint has to follow it both
    // ways without the page being built anew.
    EXPECT_FALSE(world.settings->pushToTalk.get());
    EXPECT_EQ(parts().hintText->text(), "Press anywhere");
    world.settings->pushToTalk.set(true);
    EXPECT_EQ(parts().hintText->text(), "Hold anywhere");
    world.settings->pushToTalk.set(false);
    EXPECT_EQ(parts().hintText->text(), "Press anywhere");
}

TEST_F(TranscribePageTest, HintShowsTheShortcutOnlyWithAccessibility) {
    // The stored default is Right Ctrl alone, which needs Accessibility.
    EXPECT_EQ(parts().hintKeys->keys(), QStringList({"Alt", "Space"}));
    EXPECT_TRUE(panel().emptyMessage->text().contains("Record with Alt+Space, start live listening"));
    // Only the permission changes here, not the stored shortcut. The keys and the sentence in the
    // empty panel both have to follow it on the page already open; before that they name
    // Alt+Space, which works without it.
    world.env->services().permissions->setAccessibility(true);
    EXPECT_EQ(parts().hintKeys->keys(), QStringList{"Right Ctrl"});
    EXPECT_EQ(panel().emptyMessage->text(), "Record with Right Ctrl, start live listening, or drop an audio file.");
}

TEST_F(TranscribePageTest, ImportTranscribesAPrivateCopyAndRemovesIt) {
    installModel();
    EXPECT_EQ(parts().modelBadge->text(), "LOCAL");
    EXPECT_EQ(parts().modelBadge->icon(), QString("lock.fill"));
    EXPECT_FALSE(parts().readyRow->isHidden());
    const fs::path memo = audioFile("Memo 1.m4a");
    const std::string original = transcribeFileBytes(memo);
    // The chooser answers with this as soon as the button is clicked, so it has to be set first.
    chosen = {memo};
    parts().importButton->click();
    ASSERT_EQ(chooserFilters.size(), 1u);
    EXPECT_TRUE(chooserFilters[0].startsWith("Audio files (")) << chooserFilters[0].toStdString();
    EXPECT_FALSE(page->model().showImporter());

    // While the engine works, the copy sits in the private folder under its
    // own name (the run is busy from the copy's start).
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] {
        // The second condition ends the wait when the import finishes before a poll has seen its
        // copy. The assertion on the state below then reports that, and the test does not sit out
        // the whole wait.
        return (kind() == Kind::transcribing && !copies().empty()) || page->model().lastImport().isDone();
    }));
    ASSERT_EQ(kind(), Kind::transcribing);
    const auto during = copies();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].starts_with("talvero-import-") && during[0].ends_with("-Memo 1.m4a")) << during[0];
    // The length pins the name's middle part: 15 characters of prefix, 36 that differ from copy to
    // copy, a dash and the 10 of "Memo 1.m4a" make 62. The user's name is thus kept whole at the
    // end.
    EXPECT_EQ(during[0].size(), std::string("talvero-import-").size() + 36 + 1 + std::string("Memo 1.m4a").size());
    EXPECT_EQ(transcribeFileBytes(ombrisonic::privateDiskTemporaryDirectory() / during[0]), original);
    EXPECT_EQ(parts().statusWord->text(), "Working");
    EXPECT_FALSE(parts().busyRow->isHidden());

    // By the time the import counts as done, the copy has to be gone already: copies() is read
    // below without another wait.
    ASSERT_TRUE(finishImport());
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(world.env->lastCleaned.get(), "hello world.");  // verbatim, the stored default
    EXPECT_EQ(world.env->lastApplication.get(), std::optional<std::string>("Memo 1.m4a"));  // the user's name
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(transcribeFileBytes(memo), original);
    EXPECT_EQ(parts().importBanner, nullptr);
    EXPECT_FALSE(panel().body->isHidden());
    EXPECT_TRUE(panel().outputLine->accessibleName().startsWith("Parakeet TDT v3 \u00B7 "));
}

// While a file is transcribed, neither this page's clock nor Home's names the
// length of the file or recording before it: the run shows its own time.
// TV_RUN_CLOCK_SEED picks the first seed, TV_RUN_CLOCK_ORDERS how many runs.
TEST_F(TranscribePageTest, ARunUnderWayNeverShowsTheLastFilesLength) {
    installModel();
    // Each seed fixes what came before, the file's name and the way it is brought in. The seed is
    // put in the trace, so a failing run can be asked for again by its number.
    const tvtest::SeededOrders orders("TV_RUN_CLOCK", 3);
    talvero::ui::HeroTime homeClock;  // Home's card clock, fed as Home feeds it
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_RUN_CLOCK_SEED=" + std::to_string(seed));
        std::mt19937_64 draw(seed);
        // What came before: a file of some length, and a recording's time.
        talvero::TranscriptionOutput before;
        before.text = "five words said before this";
        // Between 1 and 9000.99 seconds, and the recording below between 1 and 600. Neither is
        // ever under a second, so neither can read "0:00", the text expected during the run; a
        // leftover length would always show up as a different clock.
        before.audioDuration = 1.0 + static_cast<double>(draw() % 9000) + static_cast<double>(draw() % 100) / 100.0;
        world.env->lastOutput = before;
        world.env->lastOutputChanged.emit();
        world.env->elapsed.set(1.0 + static_cast<double>(draw() % 600));
        world.env->lastRaw.set(before.text);
        world.env->lastCleaned.set(before.text);
        const std::string lastLength = talvero::pages::heroClockText(before.audioDuration);
        const std::string lastRecording = talvero::pages::heroClockText(world.env->elapsed.get());

        const fs::path file = audioFile("run " + std::to_string(draw() % 1000) + (draw() % 2 ? ".mp3" : ".wav"));
        const bool byDrop = draw() % 2 != 0;
        if (byDrop) {
            ASSERT_TRUE(page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(file.string()))}));
        } else {
            page->model().handleImportResult(std::nullopt, {file});
        }
        std::vector<std::string> shown;  // every clock seen while the page says "Working"
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] {
            // A clock is taken only when the state and the page's own word both say that the run
            // is under way. Otherwise a reading from just before or after the run, where the last
            // file's length is right, would be counted.
            if (kind() == Kind::transcribing && parts().statusWord->text() == "Working") {
                shown.push_back(parts().timer->text().toStdString());
                // Looked up again at each poll, since the run can replace or clear the last output
                // while this loop waits.
                const auto* last = world.env->lastOutput ? &*world.env->lastOutput : nullptr;
                homeClock.present(world.env->state.get(), world.env->elapsed.get(),
                                  last ? std::optional<double>(last->audioDuration) : std::nullopt);
                shown.push_back(homeClock.text().toStdString());
            }
            return page->model().lastImport().isDone();
        })) << (byDrop ? "drop" : "dialog");
        // Without a single reading the loop below would pass with nothing checked.
        ASSERT_FALSE(shown.empty()) << "the run was never seen under way";
        for (const std::string& clock : shown) {
            EXPECT_EQ(clock, "0:00") << "last file " << lastLength << ", last recording " << lastRecording
                                     << (byDrop ? " (drop)" : " (dialog)");
        }
        // Done, the clock tells this file's own length.
        ASSERT_EQ(kind(), Kind::idle);
        ASSERT_TRUE(world.env->lastOutput);
        // Compared with the new output's length and not with a fixed text, so the clock has to
        // have moved on from the length drawn above.
        EXPECT_EQ(parts().timer->text().toStdString(),
                  talvero::pages::heroClockText(world.env->lastOutput->audioDuration));
    }
}

TEST_F(TranscribePageTest, AFailedTranscriptionAlsoRemovesTheCopy) {
    // No model installed: the engine fails.
    const fs::path memo = audioFile("memo.wav");
    page->model().importFile(memo);
    // An engine failure still ends the import, so this wait succeeds. The failure is read from the
    // state instead.
    ASSERT_TRUE(finishImport());
    EXPECT_EQ(kind(), Kind::failed);
    ASSERT_NE(parts().failureBanner, nullptr);
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(fs::exists(memo));
    EXPECT_EQ(parts().importBanner, nullptr);  // the engine's failure is the state's banner
}

TEST_F(TranscribePageTest, ADropWhileRecordingIsNotTranscribedAndSaysWhy) {
    installModel();
    // No recorder runs behind this state. Nothing would end it, so the test puts it back to idle
    // itself.
    world.env->state.set(RecordingState::recording());
    const fs::path memo = audioFile("during.wav");
    // The false result says that the file was not taken, yet the refusal still counts as a
    // finished import: the wait below returns and the reason is in the import banner. The
    // recording state and the last text are left as they were.
    EXPECT_FALSE(page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(memo.string()))}));
    ASSERT_TRUE(finishImport());
    ASSERT_NE(parts().importBanner, nullptr);
    EXPECT_EQ(parts().importBanner->message(),
              "\"during.wav\" was not transcribed: a dictation is under way. Import it again when it has finished.");
    EXPECT_EQ(kind(), Kind::recording);
    EXPECT_TRUE(world.env->lastRaw.get().empty());
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(fs::exists(memo));
    world.env->state.set(RecordingState::idle());
}

// A file in which no word is heard, chosen or dropped, is answered on the
// page naming it when the user asked to be told; never by the timer alone.
TEST_F(TranscribePageTest, AFileWithNoSpeechIsAnsweredOnThePage) {
    installModel();
    // Six seconds the fixture engine hears as no word at all.
    const auto tone = asrtest::encodeFrames(std::vector<asrtest::CodedFrame>(75, {asrtest::kBlank, 1, 1.0f}));
    const auto written = talvero::writeTemporaryAudioFile(tone, "tvtest", files);
    ASSERT_TRUE(written);
    const fs::path toneFile = files / "no words.wav";
    // Written once for the four rounds: an import works on a copy and leaves the user's file where
    // it is.
    fs::rename(*written, toneFile);
    for (const bool tell : {true, false}) {
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(tell ? "told" : "not told") + (dropped ? ", dropped" : ", chosen"));
            world.settings->tellWhenNoSpeech.set(tell);
            // Each round first transcribes a file with words, so that there is a text to lose.
            // Only then does the empty text further down prove that the silent file was
            // transcribed and took its place.
            page->model().importFile(audioFile("words.wav"));
            ASSERT_TRUE(finishImport());
            ASSERT_EQ(world.env->lastCleaned.get(), "hello world.");
            EXPECT_EQ(parts().importBanner, nullptr);
            if (dropped) {
                // The drop is taken, as its name and content are audio. That it holds no speech is
                // known only after the engine has run, so the answer can come only from the
                // finished import.
                EXPECT_TRUE(page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(toneFile.string()))}));
            } else {
                page->model().handleImportResult(std::nullopt, {toneFile});
            }
            ASSERT_TRUE(finishImport()) << static_cast<int>(kind()) << " " << world.env->state.get().message;
            ASSERT_EQ(kind(), Kind::idle) << world.env->state.get().message;
            QApplication::processEvents();
            // The last text is emptied whether or not the user asked to be told; the setting
            // decides only about the banner.
            EXPECT_TRUE(world.env->lastCleaned.get().empty());
            if (tell) {
                ASSERT_NE(parts().importBanner, nullptr);
                EXPECT_EQ(parts().importBanner->message().toStdString(), "No speech detected in \"no words.wav\".");
                // Told until a later transcription ends.
                world.env->recordingContext.set(talvero::TranscriptSource::dictation);
                // Ends a transcription by hand, with no engine or file behind it. The context is
                // set first because it says whose transcript this is: as a dictation's, it
                // supersedes the banner about the silent file.
                world.env->finishTranscription(talvero::TranscriptionOutput{"later words", 0.9f, 1, 0.1, "parakeet-v3"},
                                               false, 1);
                QApplication::processEvents();
                EXPECT_EQ(parts().importBanner, nullptr);
            } else {
                EXPECT_EQ(parts().importBanner, nullptr);
            }
            EXPECT_TRUE(copies().empty());
            // A banner left standing would be taken for the next round's answer.
            page->model().dismissImportError();
        }
    }
    world.settings->tellWhenNoSpeech.set(true);
}

// A file offered while a recording of another kind runs is refused naming
// that work and its way out, by the dialog and by a drop alike.
TEST_F(TranscribePageTest, AFileRefusedWhileBusyNamesTheWorkUnderWay) {
    installModel();
    // State and context are both needed to choose the reason: the same recording state is worded
    // one way for a dictation and another for a note.
    struct Case {
        RecordingState state;
        talvero::TranscriptSource context;
        std::string why;
    };
    const std::vector<Case> cases{
        {RecordingState::recording(), talvero::TranscriptSource::dictation,
         "a dictation is under way. Import it again when it has finished."},
        {RecordingState::recording(), talvero::TranscriptSource::note,
         "a note is being recorded on Notes. Stop it there, then import the file again."},
        {RecordingState::transcribing(), talvero::TranscriptSource::note,
         "a note is being transcribed. Import the file again when it has finished."},
    };
    const fs::path memo = audioFile("during.wav");
    for (const Case& row : cases) {
        for (const bool dropped : {false, true}) {
            // Set before the state, so that whatever reacts to the state change already finds this
            // row's context.
            world.env->recordingContext.set(row.context);
            world.env->state.set(row.state);
            if (dropped) {
                EXPECT_FALSE(page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(memo.string()))}));
            } else {
                // The dialog's route returns nothing where a drop returns false, but both leave a
                // finished import and the same message.
                page->model().handleImportResult(std::nullopt, {memo});
            }
            ASSERT_TRUE(finishImport());
            ASSERT_NE(parts().importBanner, nullptr) << row.why;
            EXPECT_EQ(parts().importBanner->message().toStdString(), "\"during.wav\" was not transcribed: " + row.why)
                << (dropped ? "dropped" : "chosen");
            EXPECT_TRUE(copies().empty());
            world.env->state.set(RecordingState::idle());
            page->model().dismissImportError();
        }
    }
    world.env->recordingContext.set(talvero::TranscriptSource::dictation);
}

TEST_F(TranscribePageTest, DropsTakeTheFirstLocalAudioFileAndRefuseTheRest) {
    installModel();
    const QList<QUrl> three{QUrl::fromLocalFile(QString::fromStdString(audioFile("first.wav").string())),
                            QUrl::fromLocalFile(QString::fromStdString(audioFile("second.wav").string())),
                            QUrl::fromLocalFile(QString::fromStdString(audioFile("third.wav").string()))};
    const fs::path fifo = files / "stream.wav";
    // A FIFO with an audio file's name. Opening one to read normally blocks until something writes
    // to it, so it has to be told apart by its kind and refused before anything tries to read it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QUrl remote("https://example.com/memo.wav");
    // Every drag with a URL is taken, so a drop is answered; audio lights the page up.
    const QList<QUrl> fifoList{QUrl::fromLocalFile(QString::fromStdString(fifo.string()))};
    EXPECT_TRUE(talvero::pages::TranscribeModel::acceptsDrag(three));
    EXPECT_FALSE(talvero::pages::TranscribeModel::acceptsDrag({}));
    EXPECT_TRUE(talvero::pages::TranscribeModel::acceptsDrag({remote}));
    EXPECT_TRUE(talvero::pages::TranscribeModel::acceptsDrag(fifoList));
    // Two separate questions: acceptsDrag asks only whether there is a URL at all, offersAudio
    // whether one of them is a local audio file. The remote address and the FIFO pass the first
    // and fail the second, although both names end in ".wav".
    EXPECT_TRUE(talvero::pages::TranscribeModel::offersAudio(three));
    EXPECT_FALSE(talvero::pages::TranscribeModel::offersAudio({remote}));
    EXPECT_FALSE(talvero::pages::TranscribeModel::offersAudio(fifoList));

    // An empty drop is refused without a banner, as there is no file to name.
    EXPECT_FALSE(page->model().handleDrop({}));
    EXPECT_EQ(parts().importBanner, nullptr);
    EXPECT_TRUE(page->model().handleDrop(three));
    ASSERT_TRUE(finishImport());
    // Of the three files only the first leaves a trace: its name is the last one recorded and the
    // store holds a single record.
    EXPECT_EQ(world.env->lastApplication.get(), std::optional<std::string>("first.wav"));
    const auto records = world.container->mainContext().transcriptsNewestFirst();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(copies().empty());

    // A remote address and a FIFO are refused with a message; the state is untouched.
    EXPECT_FALSE(page->model().handleDrop({remote}));
    ASSERT_NE(parts().importBanner, nullptr);
    EXPECT_EQ(parts().importBanner->message(), "Only audio files on this computer can be imported.");
    page->model().importFile(fifo);
    ASSERT_TRUE(finishImport());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] {
        return parts().importBanner && parts().importBanner->message() ==
                                           "\"stream.wav\" is not a regular file and cannot be imported.";
    }));
    EXPECT_TRUE(copies().empty());
    // Both banners now have something to tell, the failed state and the refused file. Closing the
    // import banner must clear only its own message.
    world.env->state.set(RecordingState::failed("Recording too short."));
    parts().importBanner->closeButton()->click();
    EXPECT_FALSE(page->model().importError().has_value());
    EXPECT_EQ(kind(), Kind::failed);  // the import banner's close leaves the state alone
    EXPECT_TRUE(tvtest::PageWorld::waitFor([&] { return parts().importBanner == nullptr; }));
}

TEST_F(TranscribePageTest, PanelCaptionAndCleanRawControls) {
    talvero::AppEnvironment& env = *world.env;
    EXPECT_TRUE(panel().body->isHidden());
    EXPECT_FALSE(panel().empty->isHidden());
    EXPECT_TRUE(panel().rawControl->isHidden());
    EXPECT_EQ(panel().caption->text(), "No transcript yet");

    // Raw text alone is enough to open the panel, but the caption counts the words of the cleaned
    // text. The double space and the line break in the next text each separate just two words, so
    // it counts as 3.
    env.lastRaw.set("um one  two\nthree");
    EXPECT_FALSE(panel().body->isHidden());
    EXPECT_FALSE(panel().rawControl->isHidden());
    EXPECT_EQ(panel().caption->text(), "No transcript yet");  // the cleaned text is empty
    env.lastCleaned.set("one  two\nthree");
    EXPECT_EQ(panel().caption->text(), "3 words · editable · raw kept");
    EXPECT_EQ(panel().editor->toPlainText(), "one  two\nthree");

    // Segment 1 is the raw text: it can be read and copied but not edited, inserted or saved. The
    // table ends on segment 0, so the panel is back on the cleaned, editable text for the typing
    // below.
    const struct {
        int segment;
        bool editable;
        const char* copied;
    } table[] = {{1, false, "um one  two\nthree"}, {0, true, "one  two\nthree"}};
    for (const auto& row : table) {
        panel().rawControl->setCurrentIndex(row.segment);
        EXPECT_EQ(page->model().showRaw(), row.segment == 1);
        EXPECT_EQ(!panel().editor->isReadOnly(), row.editable);
        EXPECT_EQ(panel().insert->isEnabled(), row.editable);
        EXPECT_EQ(panel().save->isEnabled(), row.editable);
        EXPECT_TRUE(panel().copy->isEnabled());
        EXPECT_TRUE(panel().clear->isEnabled());
        panel().copy->click();
        ASSERT_FALSE(world.copied.empty());
        EXPECT_EQ(world.copied.back(), row.copied);
    }
    EXPECT_EQ(panel().caption->text(), "3 words · editable · raw kept");

    // Typing writes the cleaned text straight into the environment.
    panel().editor->setPlainText("one two three four");
    EXPECT_EQ(env.lastCleaned.get(), "one two three four");
    EXPECT_EQ(panel().caption->text(), "4 words · editable · raw kept");

    EXPECT_TRUE(panel().outputLine->isHidden());
    talvero::TranscriptionOutput output;
    output.modelID = "parakeet-v3";
    output.confidence = 0.873f;
    env.lastOutput = output;
    env.lastOutputChanged.emit();
    EXPECT_FALSE(panel().outputLine->isHidden());
    // A confidence of 0.873 reads "87%", and the model's identifier is shown as its display name.
    EXPECT_EQ(panel().outputLine->accessibleName(), "Parakeet TDT v3 \u00B7 87% confidence");
}

// Where the footer is narrow the model's name gives way, and with it its
// separator: never a "·" before the confidence alone.
TEST_F(TranscribePageTest, TheOutputLineNeverShowsAStraySeparator) {
    talvero::AppEnvironment& env = *world.env;
    env.lastCleaned.set("one two three");
    talvero::TranscriptionOutput output;
    output.modelID = "parakeet-v3";
    output.confidence = 0.94f;
    env.lastOutput = output;
    env.lastOutputChanged.emit();
    page->show();
    QStringList shown;
    // From wide to narrow on one page, so the line has to give way step by step. At 1200 all of it
    // fits, which the check on the first entry below relies on.
    for (const int width : {1200, 900, 700, 560, 420}) {
        page->resize(width, 800);
        // Several rounds of events let the resize and the layout that follows from it settle
        // before the text is read.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QString line = panel().outputLine->shownText();
        shown << line;
        EXPECT_TRUE(line.endsWith("94% confidence")) << line.toStdString() << " at " << width;
        EXPECT_FALSE(line.startsWith("\u00B7")) << width;
        EXPECT_FALSE(line.startsWith("\u2026")) << width;
    }
    EXPECT_EQ(shown.front(), "Parakeet TDT v3 \u00B7 94% confidence");

    // Where nothing of the name but its ellipsis would fit, the name goes.
    talvero::ui::OutputLine line;
    // A line of its own, outside the page, can be given exact widths. Up to 16 pixels beyond its
    // minimum the name is still left out whole; at its size hint all of it is shown.
    line.setTexts("parakeet-v3", "94% confidence");
    for (const int extra : {0, 8, 16}) {
        line.resize(line.minimumSizeHint().width() + extra, line.minimumSizeHint().height());
        EXPECT_EQ(line.shownText(), "94% confidence") << extra;
    }
    line.resize(line.sizeHint());
    EXPECT_EQ(line.shownText(), "parakeet-v3 \u00B7 94% confidence");
}

TEST_F(TranscribePageTest, ClearAsksFirstAndEmptiesTheLastTranscript) {
    talvero::AppEnvironment& env = *world.env;
    env.lastRaw.set("raw words");
    env.lastCleaned.set("Raw words.");
    talvero::TranscriptionOutput output;
    output.modelID = "parakeet-v3";
    env.lastOutput = output;
    env.lastOutputChanged.emit();
    // The id belongs to no stored record. It is there only so that clearing can be seen to drop
    // the link as well.
    env.lastRecordID.set(talvero::Uuid::random());

    // The world answers in place of a dialog. A refusal leaves the texts alone, and the request is
    // not left pending, so the second click asks anew.
    world.confirmAnswer = false;
    panel().clear->click();
    ASSERT_EQ(world.confirmations.size(), 1u);
    EXPECT_EQ(world.confirmations[0], "Clear this transcript?|");
    EXPECT_EQ(env.lastCleaned.get(), "Raw words.");
    EXPECT_FALSE(page->model().showClearConfirmation());

    world.confirmAnswer = true;
    panel().clear->click();
    // Agreeing empties everything that describes the last transcript, not just the text: raw,
    // cleaned, output and record id. One of them left behind would go on showing a length or a
    // model line, or let a save reach the old record.
    EXPECT_TRUE(env.lastRaw.get().empty());
    EXPECT_TRUE(env.lastCleaned.get().empty());
    EXPECT_FALSE(env.lastOutput.has_value());
    EXPECT_FALSE(env.lastRecordID.get().has_value());
    EXPECT_FALSE(panel().empty->isHidden());
    EXPECT_FALSE(page->model().showClearConfirmation());
}

TEST_F(TranscribePageTest, SaveReachesTheRecordThroughTheEnvironment) {
    installModel();
    page->model().importFile(audioFile("memo.wav"));
    ASSERT_TRUE(finishImport());
    ASSERT_EQ(world.env->lastCleaned.get(), "hello world.");
    // Taken from the finished import and used below to look the record up in the store, so the
    // checks read what was saved and not what the page shows.
    const auto id = world.env->lastRecordID.get();
    ASSERT_TRUE(id);

    // The edit reaches lastCleaned straight away but not the record. Save is the step that writes
    // it, and both hold the same text afterwards.
    panel().editor->setPlainText("Hello there world.");
    EXPECT_EQ(world.container->mainContext().transcript(*id)->text.get(), "hello world.");  // not before Save
    panel().save->click();
    EXPECT_EQ(world.container->mainContext().transcript(*id)->text.get(), "Hello there world.");
    EXPECT_EQ(world.env->lastCleaned.get(), "Hello there world.");
}

// A note's transcript is the note taker's: after a note the page shows none
// of it (no text, time, model line or clear), while a dictation's, a live
// one's or a file's is the page's own.
TEST_F(TranscribePageTest, ANotesTranscriptNeverShowsHere) {
    talvero::AppEnvironment& env = *world.env;
    page->show();
    // The note has to come first, while the page has no transcript of its own. After a file or a
    // dictation the page would keep showing that one and the checks for an empty page would not
    // hold.
    for (const talvero::TranscriptSource made : {talvero::TranscriptSource::note, talvero::TranscriptSource::file,
                                                 talvero::TranscriptSource::dictation,
                                                 talvero::TranscriptSource::live}) {
        const bool own = made != talvero::TranscriptSource::note;
        SCOPED_TRACE(std::string(talvero::rawValue(made)));
        env.recordingContext.set(made);
        env.finishTranscription(talvero::TranscriptionOutput{"the whole meeting", 0.9f, 75.2, 0.2, "parakeet-v3"},
                                false, 75.2);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // A page built after the transcription has to show the same as the one that was open
        // during it: the first follows the change, the second reads the environment as it finds
        // it.
        const auto second = std::make_unique<TranscribePage>(services());
        for (const TranscribePage* shown : {page.get(), second.get()}) {
            const auto& panelParts = shown->parts().panel->parts();
            EXPECT_EQ(panelParts.body->isHidden(), !own);
            EXPECT_EQ(panelParts.empty->isHidden(), own);
            // 75.2 seconds read "1:15" where the transcript is the page's own. After a note the
            // clock stays at "0:00".
            EXPECT_EQ(shown->parts().timer->text().toStdString(), own ? "1:15" : "0:00");
            EXPECT_EQ(panelParts.outputLine->isHidden(), !own);
            EXPECT_EQ(const_cast<TranscribePage*>(shown)->model().displayedText().empty(), !own);
        }
        // Nothing of the note is cleared or learnt from here.
        page->model().clearTranscript();
        page->model().saveEdits();
        // Clear and save are called directly, past the buttons. After a note they must leave its
        // raw text alone; in the other rounds clear empties it, which also leaves a clean start
        // for the next.
        EXPECT_EQ(env.lastRaw.get().empty(), own);
        env.state.set(RecordingState::idle());
    }
}

// The sample asked for while something runs is refused on the page with the
// reason, as an import is, and nothing of it starts.
TEST_F(TranscribePageTest, TheSampleWhileBusySaysWhyNot) {
    int started = 0;
    // A copy of the services with the sample's action replaced by a counter. The second page is
    // declared after the counter and so destroyed before it, while the callback still refers to
    // it.
    auto s = services();
    s.transcribeSample = [&] { ++started; };
    const auto busyPage = std::make_unique<TranscribePage>(s);
    world.env->state.set(RecordingState::recording());
    const auto* sample = busyPage->parts().panel->parts().emptySample;
    // The sample is offered twice, on the recorder card and in the empty panel, and both buttons
    // have to refuse alike. The banner is dismissed before each click, so the one found afterwards
    // is that click's own.
    for (QAbstractButton* button : {busyPage->parts().trySample, const_cast<QAbstractButton*>(sample)}) {
        busyPage->model().dismissImportError();
        button->click();
        ASSERT_NE(busyPage->parts().importBanner, nullptr);
        EXPECT_EQ(busyPage->parts().importBanner->message(),
                  "The sample was not transcribed: a dictation is under way. Import it again when it has "
                  "finished.");
    }
    EXPECT_EQ(started, 0);
    world.env->state.set(RecordingState::idle());
    busyPage->model().dismissImportError();
    // The same button starts the sample once the state is idle. This shows that the zero above
    // came from the refusal and not from a button that leads nowhere.
    busyPage->parts().trySample->click();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(busyPage->parts().importBanner, nullptr);
}

TEST_F(TranscribePageTest, EmptyStateImportsAndTriesTheSample) {
    chosen = {};
    panel().emptyImport->click();
    EXPECT_EQ(chooserFilters.size(), 1u);
    // Nothing was chosen, so no import was ever begun and there is none to wait for.
    EXPECT_FALSE(page->model().lastImport().valid());  // cancelled: nothing happens
    panel().emptySample->click();  // the sample transcribes through the environment (no model: it fails)
    // The sample does not go through the importer, so its end is read from the state and not from
    // lastImport.
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return kind() == Kind::failed; }));
    EXPECT_TRUE(copies().empty());  // the sample is used in place
}

}  // namespace transcribe_page_tests

namespace transcribe_page_tests {

TEST_F(TranscribePageTest, CardsStackWhenNarrowAndTheDropHighlightFollowsTheDrag) {
    // One width on each side of the point where the layout turns: side by side at 1100 with the
    // recorder card 300 wide, stacked at 560. The exact point is not fixed here.
    page->resize(1100, 800);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(parts().workArea->direction(), QBoxLayout::LeftToRight);
    EXPECT_EQ(parts().recorderCard->width(), 300);
    page->resize(560, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(parts().workArea->direction(), QBoxLayout::TopToBottom);

    // A drag of an audio file lights the page up; leaving turns it off.
    installModel();
    QMimeData audio;
    audio.setUrls({QUrl::fromLocalFile(QString::fromStdString(audioFile("dragged.wav").string()))});
    EXPECT_TRUE(parts().dropHighlight->isHidden());
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &audio, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the highlight can be checked on the next
    // line. The events only point to their mime data, which therefore has to live as long as they
    // do.
    QCoreApplication::sendEvent(page.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(page->model().isDropTargeted());
    EXPECT_FALSE(parts().dropHighlight->isHidden());
    // The highlight covers the whole page, not just the card or the panel under the pointer.
    EXPECT_EQ(parts().dropHighlight->geometry(), page->rect());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(page.get(), &leave);
    EXPECT_TRUE(parts().dropHighlight->isHidden());

    // Text is not taken; a dropped audio file is transcribed.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent textEnter(QPoint(200, 200), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    EXPECT_FALSE(page->model().isDropTargeted());
    // The drag enters again before the drop, as it would under a real pointer. The page is then
    // lit up, and the drop has to turn that off as well as take the file.
    QCoreApplication::sendEvent(page.get(), &enter);
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &audio, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(page->model().isDropTargeted());
    ASSERT_TRUE(finishImport());
    EXPECT_EQ(world.env->lastApplication.get(), std::optional<std::string>("dragged.wav"));
    EXPECT_TRUE(copies().empty());

    // A document is taken without the highlight, and its drop says why nothing happens.
    QMimeData document;
    const fs::path notes = files / "Reading list.txt";
    std::ofstream(notes) << "Books to read this summer.\n";
    document.setUrls({QUrl::fromLocalFile(QString::fromStdString(notes.string()))});
    QDragEnterEvent documentEnter(QPoint(200, 200), Qt::CopyAction, &document, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &documentEnter);
    // Qt sends a drop only to a widget that accepted the drag. Refusing the document here would
    // mean that its drop never arrives and no reason could be given.
    EXPECT_TRUE(documentEnter.isAccepted());
    EXPECT_FALSE(page->model().isDropTargeted());
    QDropEvent documentDrop(QPointF(200, 200), Qt::CopyAction, &document, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &documentDrop);
    // Checked without waiting for an import: the file is refused by its name during the drop
    // itself.
    ASSERT_NE(parts().importBanner, nullptr);
    EXPECT_EQ(parts().importBanner->message(),
              "\"Reading list.txt\" is not audio Talvero Vurer can read. Choose a WAV, FLAC, AIFF, MP3, Ogg (Vorbis or "
              "Opus) or M4A (AAC) file.");
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_TRUE(copies().empty());
}

// Picked or dropped, a file is recorded under the user's own name, kept as
// such in the store's file, whatever the name holds.
TEST_F(TranscribePageTest, ImportsKeepTheUsersNameThroughTheStore) {
    installModel();
    // Spaces, letters beyond ASCII, several dots and a leading dot each have to survive. The long
    // name has 204 characters; with the 52 a copy puts in front (15, 36 and a dash) it would reach
    // 256, one more than the 255 bytes usual for a file name on Linux.
    const std::vector<std::string> names{
        "Memo 1.m4a",
        "Interview J\u00FCrgen \u2013 Teil 2.wav",
        "\u4F1A\u8B70\u30E1\u30E2.flac",
        "minutes.v1.2.wav",
        ".hidden take.wav",
        std::string(200, 'Q') + ".wav",  // its copy's name has to be cut; the record's is whole
    };
    std::vector<std::string> stored;
    for (const bool dropped : {false, true}) {
        for (const std::string& name : names) {
            SCOPED_TRACE((dropped ? "dropped " : "picked ") + name);
            const fs::path file = audioFile(name);
            if (dropped) {
                ASSERT_TRUE(page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(file.string()))}));
            } else {
                chosen = {file};
                parts().importButton->click();
            }
            ASSERT_TRUE(finishImport());
            ASSERT_EQ(kind(), Kind::idle) << world.env->state.get().message;
            EXPECT_EQ(world.env->lastApplication.get(), std::optional<std::string>(name));
            stored.push_back(name);
            // The file is removed before the second pass, which writes the same names again. The
            // records must not depend on the file still being there.
            fs::remove(file);
        }
    }
    // Read back from the store's file by a second connection, as the next launch does.
    const auto reopened = talvero::ModelContainer::open(world.scratch.path() / "Vurer.store");
    std::vector<std::string> storedNames;
    for (const auto& record : reopened->mainContext().transcriptsNewestFirst()) {
        EXPECT_EQ(record->sourceRaw.get(), "file");
        // A record without a name gives an empty string, which then shows up as a mismatch in the
        // comparison.
        storedNames.push_back(record->appName.get().value_or(""));
    }
    // The store lists the newest first, the test noted the names as it went, so one list has to be
    // turned round. Six names in two passes make twelve records, each name twice.
    std::reverse(storedNames.begin(), storedNames.end());
    EXPECT_EQ(storedNames, stored);
}

// What is not audio says so, naming the user's file and what can be read;
// the microphone is never blamed for a file.
TEST_F(TranscribePageTest, FilesThatAreNotAudioSaySoWithTheirOwnName) {
    installModel();
    // The phrase is 33 characters long, so the loop stops after 3031 rounds with 100,023 bytes:
    // text that goes on well past a file's first bytes.
    std::string bigText;
    while (bigText.size() < 100000) bigText += "Quarterly figures, second draft. ";
    // The stream is a temporary and closes at the end of its statement, so the file is complete on
    // disk before its path is returned.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(files / name, std::ios::binary) << bytes;
        return files / name;
    };
    const std::string formats = "Choose a WAV, FLAC, AIFF, MP3, Ogg (Vorbis or Opus) or M4A (AAC) file.";
    // Building the table also writes the files, once for both passes. The first three have an
    // audio name and no audio inside; the last two already differ by name.
    const struct {
        fs::path file;
        std::string message;
    } rows[] = {
        {write("empty.wav", ""), "\"empty.wav\" is not audio Talvero Vurer can read. " + formats},
        {write("shopping.wav", "eggs, milk, bread\n"), "\"shopping.wav\" is not audio Talvero Vurer can read. " + formats},
        {write("bigtext.wav", bigText), "\"bigtext.wav\" is not audio Talvero Vurer can read. " + formats},
        // Named for what they are: a drop is answered before any copy.
        {write("Reading list.txt", "Books for the summer.\n"),
         "\"Reading list.txt\" is not audio Talvero Vurer can read. " + formats},
        {write("scan.pdf", "%PDF-1.4\n" + bigText), "\"scan.pdf\" is not audio Talvero Vurer can read. " + formats},
    };
    for (const bool dropped : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.file.filename().string() + (dropped ? " dropped" : " picked"));
            // A file that got as far as the reader leaves a failed state and its banner. Both have
            // to go before the next file, or its message could be mistaken for the new one.
            world.env->state.set(RecordingState::idle());
            if (dropped) {
                page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(row.file.string()))});
            } else {
                page->model().importFile(row.file);
            }
            ASSERT_TRUE(finishImport());
            // A missing banner counts as an empty text, so the comparison below fails with both
            // messages printed instead of reading through a null pointer.
            const auto failure = parts().failureBanner ? parts().failureBanner->message().toStdString() : std::string();
            const auto import = parts().importBanner ? parts().importBanner->message().toStdString() : std::string();
            // Named by content, a file with an audio name may reach the reader, which says the same.
            EXPECT_TRUE(failure == row.message || import == row.message) << failure << " | " << import;
            EXPECT_EQ(failure.find("microphone"), std::string::npos);
            // Private copies have names that begin with "talvero-". Finding that here would mean
            // the message named the copy and not the file the user chose.
            EXPECT_EQ(failure.find("talvero-"), std::string::npos);
            EXPECT_TRUE(copies().empty());
            page->model().dismissImportError();
        }
    }
    // Five files in two passes, and none of the ten attempts left a record.
    EXPECT_TRUE(world.container->mainContext().transcriptsNewestFirst().empty());

    // A note's failure is the note taker's: this page stays ready.
    world.env->state.set(RecordingState::failed("No sound came from the microphone.", talvero::TranscriptSource::note));
    // The failure carries its source. With the note as its source, the same kind of state that
    // shows a banner elsewhere in these tests leaves this page untouched.
    EXPECT_EQ(parts().failureBanner, nullptr);
    EXPECT_EQ(parts().statusWord->text(), "Ready");
}

// A banner goes when what it tells ends or is superseded: a refused file's
// reason by the next import taken, "busy" once the work it names has ended
// (finished or cancelled); a file's own reason outlives the other work.
TEST_F(TranscribePageTest, ABannerEndsWithWhatItTells) {
    installModel();
    const fs::path memo = audioFile("memo.wav");
    std::ofstream(files / "Reading list.txt") << "Books for the summer.\n";
    const fs::path text = files / "Reading list.txt";
    // Stands for a file transcription under way without an engine. The work is set before the
    // state that announces it, and since nothing real will end it, the rows take it away again by
    // hand.
    const auto fileRuns = [&] {
        world.env->runningWork.emplace(
            talvero::AppEnvironment::RunningWork{talvero::Uuid::random(), talvero::TranscriptSource::file, std::stop_source(), false});
        world.env->state.set(RecordingState::transcribing());
    };
    const auto banner = [&] {
        return parts().importBanner ? parts().importBanner->message().toStdString() : std::string();
    };
    // In four rows the banner must go, as a newer import or the end of the named work overtakes
    // it. In the last it stays: that file was refused for not being audio, which is still true
    // when the other work has ended. An empty busy means that nothing else runs.
    const struct {
        const char* what;
        std::function<void()> busy;  // the other work under way, if any
        fs::path refused;
        std::function<void()> after;  // what ends or supersedes the banner
        bool stays;
    } rows[] = {
        {"a text file, then an audio file imported", nullptr, text,
         [&] { page->model().importFile(memo); }, false},
        {"a file while another runs, then that one cancelled", fileRuns, memo,
         [&] {
             // A cancelled run passes through a state of its own before idle, and the banner has
             // to be gone by the end of that path too.
             world.env->state.set(RecordingState::cancellingTranscription());
             world.env->runningWork.reset();
             world.env->state.set(RecordingState::idle());
         },
         false},
        {"a file while another runs, then that one finished", fileRuns, memo,
         [&] {
             world.env->runningWork.reset();
             world.env->state.set(RecordingState::idle());
         },
         false},
        {"a file while a dictation records, then it ends", [&] { world.env->state.set(RecordingState::recording()); },
         memo, [&] { world.env->state.set(RecordingState::idle()); }, false},
        {"a text file while another runs, then that one finished", fileRuns, text,
         [&] {
             world.env->runningWork.reset();
             world.env->state.set(RecordingState::idle());
         },
         true},
    };
    for (const bool dropped : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (dropped ? " (dropped)" : " (picked)"));
            // The other work has to be under way before the file is offered, or the file would
            // simply be taken and there would be no refusal to follow.
            if (row.busy) row.busy();
            if (dropped) {
                page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(row.refused.string()))});
            } else {
                page->model().importFile(row.refused);
            }
            ASSERT_TRUE(finishImport());
            const std::string told = banner();
            // A banner has to be seen first; otherwise finding none afterwards would prove
            // nothing.
            ASSERT_FALSE(told.empty());
            row.after();
            if (row.stays) {
                EXPECT_EQ(banner(), told);
            } else {
                // Checked straight after the step, with no wait between. In the first row the new
                // import has only just been taken, so the old banner must go at that point and not
                // when the import ends.
                EXPECT_EQ(banner(), "");
            }
            // The first row starts a real transcription, which has to end before the next row sets
            // states by hand. The other rows pass straight through, and the banner is then looked
            // at once more.
            ASSERT_TRUE(finishImport());
            ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return kind() != Kind::transcribing; }));
            EXPECT_TRUE(row.stays || banner().empty()) << banner();
            page->model().dismissImportError();
            world.env->state.set(RecordingState::idle());
        }
    }
}

// The card's badge (READY, NO MIC, SETUP) tells of an idle card: it never
// shows beside a state that says otherwise ("Working", "Recording", "Cancelling").
TEST_F(TranscribePageTest, TheCardBadgeNeverContradictsTheStateShown) {
    // Without a model first, then with it, since the test has no step that takes an installed
    // model away again.
    for (const bool installed : {false, true}) {
        if (installed) installModel();
        for (const RecordingState& state :
             {RecordingState::idle(), RecordingState::failed("Recording too short."), RecordingState::recording(),
              RecordingState::requestingPermission(), RecordingState::transcribing(),
              RecordingState::cancellingTranscription()}) {
            world.env->state.set(state);
            const QString word = parts().statusWord->text();
            SCOPED_TRACE(word.toStdString() + (installed ? " installed" : " no model"));
            const bool idleWord = word == "Ready" || word == "Needs attention";
            // The badge and the idle words have to agree in both directions: shown with "Ready"
            // and "Needs attention", hidden with the words of the other four states. With and
            // without a model that makes twelve checks.
            EXPECT_EQ(parts().cardBadge->isHidden(), !idleWord) << parts().cardBadge->text().toStdString();
        }
        world.env->state.set(RecordingState::idle());
    }
}

// A note made after a file leaves the file's transcript here: each page keeps
// its own (the note, held by its recording, shows on Notes).
TEST_F(TranscribePageTest, ANoteLeavesThisPagesTranscriptInPlace) {
    talvero::AppEnvironment& env = *world.env;
    page->show();
    for (const talvero::TranscriptSource made : {talvero::TranscriptSource::file, talvero::TranscriptSource::dictation}) {
        SCOPED_TRACE(std::string(talvero::rawValue(made)));
        env.recordingContext.set(made);
        env.finishTranscription(talvero::TranscriptionOutput{"the whole meeting", 0.9f, 75.2, 0.2, "parakeet-v3"},
                                false, 75.2);
        // Kept from before any note, so that the comparisons below are with the file's or
        // dictation's own text.
        const std::string shown = page->model().displayedText();
        ASSERT_FALSE(shown.empty());
        // A note without words is tried as well: its empty text must not empty this page either.
        for (const bool spoken : {true, false}) {
            SCOPED_TRACE(spoken ? "a note" : "a note of no words");
            const fs::path recording =
                files / (talvero::recordingPrefix(talvero::RecordingPurpose::note) + "-" +
                         talvero::Uuid::random().uuidString() + ".wav");
            // The content is plain text, as the transcript is handed over ready-made in the next
            // call and the file only has to exist as the note's recording.
            std::ofstream(recording) << "the note's recording";
            env.recordingContext.set(talvero::TranscriptSource::note);
            env.finishTranscription(
                talvero::TranscriptionOutput{spoken ? "buy milk" : "", 0.9f, 4.2, 0.1, "parakeet-v3"}, false, 4.2,
                recording);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(page->model().displayedText(), shown);
            // Still the 75.2 seconds of the page's own transcript. The note's 4.2 would read
            // "0:04".
            EXPECT_EQ(parts().timer->text(), "1:15");
            EXPECT_FALSE(panel().body->isHidden());
            if (spoken) {
                // The note's words are not lost by being kept off this page: the environment holds
                // them as a note of its own.
                ASSERT_TRUE(env.heldNote());
                EXPECT_EQ(env.heldNote()->raw, "buy milk");
            }
        }
        // Lets go of the note still held, so the next round starts without one.
        env.discardUnsavedNote();
    }
}

}  // namespace transcribe_page_tests
