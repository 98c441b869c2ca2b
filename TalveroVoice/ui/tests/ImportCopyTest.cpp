// An imported or dropped file is copied before it is transcribed, and a large
// one takes a while: the copy is the run's own work. Seeded orders of what a
// user does while the copy is made (the file imported by the dialog or
// dropped; another import, another drop, the dictation key, Cancel): the
// page is busy with Cancel from the start, every other start is refused at
// once with the reason, and Cancel ends the run with no copy left and nothing
// stored. The copy is held by keeping the environment's workers busy until
// the test lets it go.
// TV_IMPORT_COPY_SEED picks the first seed, TV_IMPORT_COPY_ORDERS the number of orders.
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
#include "talvero/TranscriptRecord.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>

namespace import_copy_tests {

namespace fs = std::filesystem;
using talvero::RecordingState;
using Kind = RecordingState::Kind;

const std::vector<int> kHelloWorld{10, 11, 7883};

// Every worker of a context kept busy until release(): a job given to it meanwhile waits.
class HeldWorkers {
public:
    HeldWorkers(talvero::MainContext& context, int workers) : workers_(workers) {
        for (int i = 0; i < workers; ++i) {
            context.runOnWorker([this] {
                std::unique_lock lock(mutex_);
                ++holding_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
                --holding_;
                changed_.notify_all();
            });
        }
    }
    ~HeldWorkers() {
        release();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return holding_ == 0; });
    }
    bool allHeld() {
        std::lock_guard lock(mutex_);
        return holding_ == workers_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const int workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int holding_ = 0;
    bool released_ = false;
};

class ImportCopyTest : public ::testing::Test, protected tvtest::PageScratchHome {
protected:
    ImportCopyTest() {
        EXPECT_TRUE(world.installFixtureModel());
        page = std::make_unique<talvero::ui::TranscribePage>(servicesChoosing());
        first = speech("Interview.wav");
        second = speech("Second take.wav");
    }
    ~ImportCopyTest() override {
        page.reset();
        tvtest::PageWorld::waitFor([&] { return world.env->state.get().kind != Kind::transcribing; });
    }

    fs::path speech(const std::string& name) {
        const auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), 16384);
        const auto written = talvero::writeTemporaryAudioFile(audio, "copy", files);
        EXPECT_TRUE(written);
        fs::rename(written.value_or(fs::path()), files / name);
        return files / name;
    }

    // Our own work's files in the temporary folder: copies and pieces.
    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(ombrisonic::privateDiskTemporaryDirectory(), error)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The names of the file transcripts in the store, read by a second connection.
    std::vector<std::string> storedFiles() const {
        const auto reopened = talvero::ModelContainer::open(world.scratch.path() / "Vurer.store");
        std::vector<std::string> names;
        for (const auto& record : reopened->mainContext().transcriptsNewestFirst()) {
            if (record->sourceRaw.get() == "file") names.push_back(record->appName.get().value_or(""));
        }
        return names;
    }

    void import(const fs::path& file, bool dropped) {
        if (dropped) {
            page->model().handleDrop({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        } else {
            chosen = {file};
            page->parts().importButton->click();
        }
    }

    const RecordingState& state() const { return world.env->state.get(); }
    const talvero::ui::TranscribePage::Parts& parts() const { return page->parts(); }

    std::unique_ptr<talvero::ui::TranscribePage> page;
    fs::path first, second;
};

enum class During { importByDialog, drop, dictationKey, cancel, count };
constexpr const char* kDuringNames[] = {"another import", "a drop", "the dictation key", "Cancel"};

TEST_F(ImportCopyTest, WhileTheCopyIsMadeThePageIsBusyRefusesOtherWorkAndCancelStopsIt) {
    const tvtest::SeededOrders orders("TV_IMPORT_COPY", 8);
    std::vector<std::string> expectedStored;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937_64 draw(seed);
        const bool dropped = draw() % 2 == 0;
        std::string trace = "TV_IMPORT_COPY_SEED=" + std::to_string(seed) + (dropped ? ": dropped" : ": by the dialog");
        SCOPED_TRACE(trace);
        page->model().dismissImportError();
        ASSERT_TRUE(state().canStart());
        auto held = std::make_unique<HeldWorkers>(*world.env->services().context, 2);
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return held->allHeld(); }));

        import(first, dropped);
        QCoreApplication::processEvents();
        // Busy from the moment the file is taken, with the way out.
        ASSERT_EQ(state().kind, Kind::transcribing) << "the copy is made on an idle page";
        EXPECT_FALSE(parts().busyRow->isHidden());
        EXPECT_TRUE(parts().busyCancel->isEnabled());
        EXPECT_EQ(parts().busyLabel->text(), "Transcribing on device…");
        EXPECT_NE(parts().statusWord->text(), "Ready");

        bool cancelled = false;
        const int actions = 1 + static_cast<int>(draw() % 4);
        for (int i = 0; i < actions && !cancelled; ++i) {
            const auto during = static_cast<During>(draw() % static_cast<unsigned>(During::count));
            SCOPED_TRACE(std::string("then ") + kDuringNames[static_cast<int>(during)]);
            switch (during) {
            case During::importByDialog:
            case During::drop: {
                page->model().dismissImportError();
                import(second, during == During::drop);
                // Refused at once, with the busy run's reason; no copy of it is waited for.
                ASSERT_TRUE(page->model().importError().has_value()) << "a second import said nothing";
                EXPECT_EQ(*page->model().importError(),
                          "\"Second take.wav\" was not transcribed: another file is being transcribed. Import it again "
                          "when that one has finished, or cancel it.");
                break;
            }
            case During::dictationKey: {
                const std::size_t posted = world.notifications->posted.size();
                world.env->handleShortcutPress(talvero::ShortcutAction::dictation);
                ASSERT_EQ(world.notifications->posted.size(), posted + 1) << "the key did nothing during the copy";
                EXPECT_EQ(world.notifications->posted.back().title, "Dictation did not start");
                EXPECT_EQ(world.notifications->posted.back().body,
                          "A file is being transcribed. Dictate when it has finished, or cancel it on the Transcribe "
                          "page.");
                EXPECT_EQ(state().kind, Kind::transcribing);
                EXPECT_FALSE(state().cancelling);
                break;
            }
            case During::cancel:
                const_cast<talvero::uikit::KitButton*>(parts().busyCancel)->click();
                cancelled = true;
                // Not "Ready" while the copy still stops.
                EXPECT_TRUE(state().cancelling);
                EXPECT_EQ(parts().busyLabel->text(), "Cancelling…");
                EXPECT_FALSE(parts().busyCancel->isEnabled());
                break;
            case During::count: break;
            }
            QCoreApplication::processEvents();
        }
        held->release();
        ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return page->model().lastImport().isDone(); }));
        held.reset();
        EXPECT_EQ(state().kind, Kind::idle) << state().message;
        EXPECT_FALSE(world.env->runningWork.has_value());
        EXPECT_TRUE(workFiles().empty()) << workFiles().front();
        if (cancelled) {
            EXPECT_EQ(world.env->lastActionMessage.get(), std::optional<std::string>("Cancelled."));
        } else {
            expectedStored.insert(expectedStored.begin(), "Interview.wav");
            EXPECT_EQ(world.env->lastApplication.get(), std::optional<std::string>("Interview.wav"));
        }
        // Only the first file's runs that were not cancelled are stored.
        EXPECT_EQ(storedFiles(), expectedStored);
        // Idle again, the page takes a file as before.
        EXPECT_TRUE(parts().busyRow->isHidden());
    }
}

}  // namespace import_copy_tests
