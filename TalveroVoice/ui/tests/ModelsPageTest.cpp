/*
 * Drives the models page through the widgets it exposes: tests click row buttons and trigger menu
 * actions, then read back labels, hidden flags, the model store and the settings. Downloads go to
 * the fixture's own hub and land in a scratch data folder, so an install here writes real files
 * that can be checked on disk. What a click changes at once is asserted right after it; what needs
 * the event loop is waited for first. A few tests skip the store and set the environment's values
 * or the row's widgets directly to reach a state.
 */
#include "talvero/ui/ModelsPage.h"

#include "HubFixture.h"
#include "InstalledExports.h"
#include "PageWorld.h"
#include "ombrisonic/asr/AsrModels.h"
#include "FitCheck.h"
#include "talvero/AppEnvironment.h"
#include "talvero/ByteCountText.h"
#include "talvero/ModelStore.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/TextLabel.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace models_page_tests {

namespace fs = std::filesystem;
using ombrisonic::AsrModelVersion;
using talvero::ModelInstallState;
using talvero::ui::ModelsPage;
namespace pages = talvero::pages;

// Keys are bare file names, the form publish takes. The listing does not descend into subfolders,
// so the fixture folder has to be flat.
std::map<std::string, std::string> modelsFixtureFiles(AsrModelVersion version) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("asr/" + version.repo().folderName()))) {
        files[entry.path().filename().string()] = dltest::readFile(entry.path());
    }
    return files;
}

// Finds hidden actions too, which is what lets a test assert that an item is present but not
// visible. The text must match exactly: no match gives null, and the tests use the result without
// a check, so an item renamed in the page must be renamed here.
QAction* menuAction(const ModelsPage::Row& row, const QString& text) {
    for (QAction* action : row.menu->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

class ModelsPageTest : public dltest::HubTest {
protected:
    // Built in the body, once the world and its environment variables exist, since the page takes
    // its services from that world.
    ModelsPageTest() { page = std::make_unique<ModelsPage>(world.pageServices()); }
    // Runs before the members are destroyed, so the page goes while the world behind its services
    // is still whole.
    ~ModelsPageTest() override { page.reset(); }

    // Gives a reference into the page's own rows. Tests hold it across installs, removals and
    // rescans, so it counts on the page updating its rows in place. An unknown id throws, which
    // ends the test as a failure instead of returning a wrong row.
    const ModelsPage::Row& row(const std::string& id) {
        for (const auto& r : page->parts().rows) {
            if (r.id == id) return r;
        }
        throw std::out_of_range(id);
    }

    // Waits for the download to end; true when it ended installed.
    ::testing::AssertionResult waitForInstall(const std::string& id) {
        const auto& descriptor = *talvero::ModelDescriptor::find(id);
        // The wait's own result is not used: the state read next decides, so a wait that gives up
        // comes out as a failure below.
        tvtest::PageWorld::waitFor([&] { return !world.models().installState(descriptor).isDownloading(); });
        const auto state = world.models().installState(descriptor);
        if (state.isInstalled()) return ::testing::AssertionSuccess();
        // Null unless the install failed with a message. The fixed text then stands for whatever
        // other state was found, so read it as "did not end installed".
        const auto* failed = std::get_if<ModelInstallState::Failed>(&state.value);
        return ::testing::AssertionFailure() << (failed ? failed->message : std::string("still downloading"));
    }

    // Replaces the fixture's table: the hub and a scratch data folder.
    ombrisonic::ScopedEnvironment dataHome{
        {{"REGISTRY_URL", hub.baseURL()}, {"XDG_DATA_HOME", scratch.path().string()}}};
    // Must stay below dataHome: members are built in declaration order, so the variables are set
    // before the world is made and stay set until it is gone.
    tvtest::PageWorld world;
    std::unique_ptr<ModelsPage> page;
};

TEST_F(ModelsPageTest, InstallableRowsWithoutModelsShowInstallAndNoModels) {
    const auto& rows = page->parts().rows;
    // The first check ties the page to the model's list; the second pins the count, so that
    // indexing rows 0 and 1 below is valid.
    ASSERT_EQ(rows.size(), pages::ModelsModel::listedRows().size());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name->text(), "Parakeet TDT v3");
    EXPECT_EQ(rows[1].name->text(), "Parakeet TDT v2");
    for (size_t i = 0; i < rows.size(); ++i) {
        // A separator follows each row but the last. With two rows, i = 0 compares 1 with 2 and
        // expects one; i = 1 compares 2 with 2 and expects null.
        EXPECT_EQ(rows[i].separator == nullptr, i + 1 == rows.size()) << i;
        // The page is not shown in this test, so isVisible would be false for its widgets whatever
        // their state. isHidden tells what the page itself decided.
        EXPECT_FALSE(rows[i].install->isHidden());
        EXPECT_TRUE(rows[i].menuButton->isHidden());
        EXPECT_TRUE(rows[i].use->isHidden());
    }
    EXPECT_EQ(page->parts().sizePill->text(), "NO MODELS");
    EXPECT_FALSE(row("parakeet-v3").defaultPill->isHidden());  // the registered default
    // A stored default that is not listed ("parakeet-ultra"): no pill.
    world.settings->defaultModelID.set("parakeet-ultra");
    EXPECT_TRUE(row("parakeet-v3").defaultPill->isHidden());
    // A default that is not installed shows the pill and Install together.
    world.settings->defaultModelID.set("parakeet-v2");
    EXPECT_FALSE(row("parakeet-v2").defaultPill->isHidden());
    EXPECT_FALSE(row("parakeet-v2").install->isHidden());
    EXPECT_TRUE(row("parakeet-v3").defaultPill->isHidden());
    const auto* v3 = talvero::ModelDescriptor::find("parakeet-v3");
    // Before an install the detail line carries the descriptor's size label; once installed it
    // carries the measured size, as the next test checks.
    EXPECT_EQ(row("parakeet-v3").detail->text().toStdString(), v3->languages + " · " + v3->sizeLabel);
    EXPECT_TRUE(page->parts().testCard->isHidden());
}

TEST_F(ModelsPageTest, ARealInstallShowsProgressThenUseAndMenuThenRemovesAfterConfirmation) {
    // Without this v3 would be the registered default, and an installed default hides Use and "Set
    // as default", which have to be seen here before the click.
    world.settings->defaultModelID.set("parakeet-ultra");  // another row is the default
    publish(AsrModelVersion::v3.repo().remotePath(), "main", modelsFixtureFiles(AsrModelVersion::v3));
    QString seenLabel;
    // Progress text is gone by the time the install ends, so it is caught from the change signal.
    // The last text seen while the column was showing is kept.
    QObject::connect(&page->model(), &talvero::pages::ModelsModel::changed, [&] {
        const auto& r = row("parakeet-v3");
        if (!r.progressColumn->isHidden()) seenLabel = r.progressLabel->text();
    });
    row("parakeet-v3").install->click();
    // Asserted before the event loop runs again: the row has to switch to progress within the
    // click itself.
    EXPECT_FALSE(row("parakeet-v3").progressColumn->isHidden());
    EXPECT_TRUE(row("parakeet-v3").install->isHidden());
    EXPECT_TRUE(row("parakeet-v3").menuButton->isHidden());  // no menu while downloading
    ASSERT_TRUE(waitForInstall("parakeet-v3"));
    EXPECT_FALSE(seenLabel.isEmpty());
    EXPECT_TRUE(seenLabel.contains(" · ") && seenLabel.endsWith("%")) << seenLabel.toStdString();

    const auto& v3 = row("parakeet-v3");
    EXPECT_TRUE(v3.progressColumn->isHidden());
    EXPECT_FALSE(v3.use->isHidden());
    EXPECT_FALSE(v3.menuButton->isHidden());
    EXPECT_TRUE(menuAction(v3, "Set as default")->isVisible());
    EXPECT_NE(page->parts().sizePill->text(), "NO MODELS");
    const auto size = world.models().sizes.get().at("parakeet-v3");
    EXPECT_EQ(v3.detail->text().toStdString(),
              talvero::ModelDescriptor::find("parakeet-v3")->languages + " · " + talvero::fileByteCountText(size));

    // Use: the default moves, the pill follows, Use and the menu item go.
    v3.use->click();
    EXPECT_EQ(world.settings->defaultModelID.get(), "parakeet-v3");
    EXPECT_FALSE(v3.defaultPill->isHidden());
    EXPECT_TRUE(row("parakeet-v2").defaultPill->isHidden());
    EXPECT_TRUE(v3.use->isHidden());
    EXPECT_FALSE(menuAction(v3, "Set as default")->isVisible());

    // Remove, cancelled: files stay, nothing pending.
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    // The world answers the page's question with this value and records what was asked, title and
    // message joined by a bar.
    world.confirmAnswer = false;
    menuAction(v3, "Remove")->trigger();
    ASSERT_EQ(world.confirmations.size(), 1u);
    EXPECT_EQ(world.confirmations[0], "Remove model?|The downloaded files for Parakeet TDT v3 will be deleted.");
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_FALSE(page->model().pendingDelete());

    // Remove, confirmed: the folder goes, the default stays as it was.
    world.confirmAnswer = true;
    // No wait follows: the folder must be deleted by the time the trigger returns.
    menuAction(v3, "Remove")->trigger();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(page->model().pendingDelete());
    EXPECT_FALSE(v3.install->isHidden());
    // Removing the default model leaves the setting alone, so a later install of v3 finds it still
    // the default.
    EXPECT_EQ(world.settings->defaultModelID.get(), "parakeet-v3");
    EXPECT_EQ(page->parts().sizePill->text(), "NO MODELS");
}

// With the dictation models mapped to their public exports, as the
// application runs: a model folder copied in from another computer is
// installed once its files are checked, with no request to the hub; a file
// changed afterwards is checked again, named as damaged, the row is not
// installed and offers Reinstall, which fetches that file again.
TEST_F(ModelsPageTest, ACopiedFolderIsInstalledAndADamagedFileIsNamedWithReinstall) {
    const fs::path fixture = tvtest::fixturePath("asr/export-v3");
    const tvtest::InstalledExports exportsInstalled(fixture);
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    fs::create_directories(folder);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(fixture)) {
        // Copied behind the store's back, so the page learns of the files at the refresh click
        // below.
        fs::copy_file(entry.path(), folder / entry.path().filename());
        files[entry.path().filename().string()] = dltest::readFile(entry.path());
    }
    const auto& v3 = row("parakeet-v3");
    const auto installed = [&] { return world.models().installedIDs.get().count("parakeet-v3") == 1; };

    page->parts().refresh->click();
    // Read before events are processed, while the check still stands at its starting 0%.
    EXPECT_EQ(v3.progressLabel->text(), "Checking files · 0%");
    ASSERT_TRUE(waitForInstall("parakeet-v3"));
    EXPECT_TRUE(installed());
    EXPECT_FALSE(v3.menuButton->isHidden());
    EXPECT_TRUE(menuAction(v3, "Test model")->isVisible());
    EXPECT_TRUE(v3.reinstall->isHidden());
    EXPECT_TRUE(v3.problem->isHidden());
    EXPECT_TRUE(hub.requests().empty());

    // One digit changed at the same size after the verified install: hashed again, found damaged.
    std::string changed = files.at("vocab.txt");
    // Picks the last digit at or before the first line end past the middle. In "a 0\nb 1\nc 2\n",
    // 12 characters long, the search for a line end starts at 6 and finds 7, and the digit is the
    // 1 at 6. The file needs a digit there, or the index is not valid.
    const auto digit = changed.find_last_of("0123456789", changed.find('\n', changed.size() / 2));
    // One character replaces one, 9 becoming 8 and 3 becoming 4, so the size cannot give the
    // change away and the content has to be read.
    changed[digit] = changed[digit] == '9' ? '8' : static_cast<char>(changed[digit] + 1);
    dltest::writeFile(folder / "vocab.txt", changed);
    page->parts().refresh->click();
    EXPECT_EQ(v3.progressLabel->text(), "Checking files · 0%");
    // Waits on the button, as waitForInstall would report this expected outcome as a failure.
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !v3.reinstall->isHidden(); }));
    EXPECT_FALSE(installed());
    EXPECT_FALSE(v3.reinstall->isHidden());
    EXPECT_FALSE(v3.problem->isHidden());
    EXPECT_EQ(v3.problem->text(), "The file vocab.txt is damaged. Reinstall the model to replace it.");
    for (auto* hidden : {v3.install, v3.retry, v3.use}) EXPECT_TRUE(hidden->isHidden());
    EXPECT_TRUE(v3.progressColumn->isHidden());
    EXPECT_FALSE(v3.menuButton->isHidden());  // Remove stays available
    EXPECT_TRUE(menuAction(v3, "Remove")->isVisible());
    EXPECT_FALSE(menuAction(v3, "Test model")->isVisible());
    // The folder is still on disk, but a damaged model does not count as installed.
    EXPECT_EQ(page->parts().sizePill->text(), "NO MODELS");
    EXPECT_TRUE(hub.requests().empty());

    // Publishes the undamaged contents read before the change, under the repository and revision
    // the mapped export is fetched from.
    publish("istupakov/parakeet-tdt-0.6b-v3-onnx", "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce", files);
    v3.reinstall->click();
    ASSERT_TRUE(waitForInstall("parakeet-v3"));
    // The hub had no requests up to here, so a count of one shows that the intact files were kept
    // and vocab.txt alone was fetched.
    EXPECT_EQ(fileRequests(), 1u);
    EXPECT_EQ(dltest::readFile(folder / "vocab.txt"), files.at("vocab.txt"));
    EXPECT_TRUE(v3.reinstall->isHidden());
    EXPECT_TRUE(v3.problem->isHidden());
    EXPECT_FALSE(v3.menuButton->isHidden());
}

TEST_F(ModelsPageTest, AFailedDownloadOffersRetryWithoutTheMessage) {
    row("parakeet-v2").install->click();  // nothing published: the hub answers 404
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !row("parakeet-v2").retry->isHidden(); }));
    EXPECT_TRUE(row("parakeet-v2").install->isHidden());
    EXPECT_TRUE(row("parakeet-v2").progressColumn->isHidden());
}

TEST_F(ModelsPageTest, TheTestCardFollowsProgressAndResultAndCopiesTheResult) {
    auto& parts = page->parts();
    // Sets the environment's values directly, with no model run. The card shows while progress or
    // a result is set, and hides once both are cleared.
    world.env->testProgress.set(std::string("Loading Parakeet TDT v3"));
    EXPECT_FALSE(parts.testCard->isHidden());
    EXPECT_FALSE(parts.testSpinner->isHidden());
    EXPECT_EQ(parts.testProgress->text(), "Loading Parakeet TDT v3");
    EXPECT_TRUE(parts.copy->isHidden());

    world.env->testResult.set(std::string("<b>Hello</b> world"));
    EXPECT_FALSE(parts.testSpinner->isHidden());  // both set: spinner, progress, result and Copy
    EXPECT_FALSE(parts.copy->isHidden());
    // Plain text keeps the tags visible as characters, and Copy hands over the same string
    // untouched.
    EXPECT_EQ(parts.testResult->textFormat(), Qt::PlainText);
    parts.copy->click();
    ASSERT_EQ(world.copied.size(), 1u);
    EXPECT_EQ(world.copied[0], "<b>Hello</b> world");

    world.env->testProgress.set(std::nullopt);
    EXPECT_TRUE(parts.testSpinner->isHidden());
    EXPECT_TRUE(parts.testProgress->isHidden());
    world.env->testResult.set(std::nullopt);
    EXPECT_TRUE(parts.testCard->isHidden());
}

TEST_F(ModelsPageTest, TestModelRunsTheSelfTestOnTheInstalledFixture) {
    publish(AsrModelVersion::v3.repo().remotePath(), "main", modelsFixtureFiles(AsrModelVersion::v3));
    row("parakeet-v3").install->click();
    ASSERT_TRUE(waitForInstall("parakeet-v3"));
    menuAction(row("parakeet-v3"), "Test model")->trigger();
    EXPECT_EQ(page->parts().testProgress->text(), "Loading Parakeet TDT v3");
    // Accepts whatever text the self-test ends with: this test is about the card showing a result,
    // not about its words.
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return world.env->testResult.get().has_value(); }));
    EXPECT_FALSE(page->parts().testResult->isHidden());
    EXPECT_FALSE(page->parts().copy->isHidden());
}

// A failed install says why next to Retry; after a rescan the files it left
// show as a paused download with Resume, which goes on and installs.
TEST_F(ModelsPageTest, AFailedInstallSaysWhyNextToRetryAndWhatItLeftShowsResume) {
    const char* const repository = "istupakov/parakeet-tdt-0.6b-v3-onnx";
    const char* const revision = "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce";
    const fs::path fixture = tvtest::fixturePath("asr/export-v3");
    const tvtest::InstalledExports exportsInstalled(fixture);
    const auto files = dltest::readFolderFiles(fixture);
    publish(repository, revision, files);
    dltest::FakeFile refused = dltest::FakeFile::of(files.at("encoder-model.int8.onnx"));
    refused.failStatus = 404;
    // Has to come after publish, which serves every file normally; this then replaces one of them
    // with a refusal. Publishing again further down lifts it.
    hub.serveFile(repository, revision, "encoder-model.int8.onnx", refused);

    const auto& v3 = row("parakeet-v3");
    v3.install->click();
    // Also false for an install that has not ended, so the Retry and message checks below are what
    // prove that it failed.
    EXPECT_FALSE(waitForInstall("parakeet-v3"));
    EXPECT_FALSE(v3.retry->isHidden());
    EXPECT_TRUE(v3.install->isHidden());
    EXPECT_FALSE(v3.problem->isHidden());
    EXPECT_EQ(v3.problem->text(), "The model host refused the download (HTTP 404 for encoder-model.int8.onnx). Try "
                                  "again later; if it keeps refusing, update Talvero Vurer.");

    page->parts().refresh->click();  // a rescan finds the files the download left
    EXPECT_FALSE(v3.resume->isHidden());
    EXPECT_TRUE(v3.retry->isHidden());
    EXPECT_TRUE(v3.problem->isHidden());
    EXPECT_FALSE(v3.progressColumn->isHidden());
    EXPECT_TRUE(v3.progressLabel->text().startsWith("Paused · ")) << v3.progressLabel->text().toStdString();
    // Above zero because the files fetched before the refusal count towards the paused download.
    EXPECT_GT(v3.progress->value(), 0);

    publish(repository, revision, files);
    v3.resume->click();
    ASSERT_TRUE(waitForInstall("parakeet-v3"));
    EXPECT_TRUE(v3.resume->isHidden());
    EXPECT_FALSE(v3.menuButton->isHidden());
}

// Beside the sidebar in a window on an 800x600 screen, every control a row
// can show, with the longest texts the store gives it, fits without sideways
// scrolling.
TEST_F(ModelsPageTest, EveryRowStateFitsBesideTheSidebarOnAnEightHundredWideScreen) {
    using Phase = ombrisonic::DownloadPhase;
    const std::string longest = "decoder_joint-model.int8";  // a file's name, as the package reports it
    std::vector<QString> labels;
    // A fraction just under one gives a wide percentage while the phase is still running. With the
    // waiting and paused texts added below, six labels are tried.
    for (const Phase& phase : {Phase{Phase::Listing{}}, Phase{Phase::Downloading{}}, Phase{Phase::Verifying{}},
                               Phase{Phase::Compiling{longest}}}) {
        labels.push_back(QString::fromStdString(
            talvero::AppEnvironment::progressText(talvero::ModelStore::phaseText(phase), 0.999)));
    }
    labels.push_back(QString::fromStdString(
        talvero::AppEnvironment::progressText(talvero::ModelStore::kWaitingText, 0.0)));
    labels.push_back(QString::fromStdString(talvero::AppEnvironment::progressText("Paused", 0.999)));

    // Leaves the page 552 pixels: the window's 784 less 232 for the sidebar.
    page->resize(784 - 232, 560);
    page->show();
    auto* scaffold = page->findChild<talvero::uikit::FeatureScaffold*>();
    ASSERT_NE(scaffold, nullptr);
    // Showing a widget or changing its text only posts a layout request. Events are processed,
    // pending requests are delivered to all objects, and events run once more for what that layout
    // set off, so the widths are measured after the layout has settled.
    const auto fits = [&](const std::string& what) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        SCOPED_TRACE(what);
        EXPECT_LE(scaffold->widget()->width(), scaffold->viewport()->width());
        EXPECT_EQ(scaffold->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(uitest::fitProblems(*page), std::vector<std::string>{});
    };
    fits("Install");
    const auto& v3 = row("parakeet-v3");
    // From here the row's widgets are switched by hand, which reaches states that would be slow or
    // hard to bring about through the store. Nothing in between may change the model, or the page
    // could redraw the row.
    v3.install->hide();
    v3.progressColumn->show();
    for (const QString& label : labels) {
        v3.progressLabel->setText(label);
        fits(label.toStdString());
    }
    v3.progressColumn->hide();
    // Resume comes last because it also shows the progress column, which is not hidden again. The
    // column still holds the last label of the loop above, the paused one, which is the text that
    // goes with Resume. Reinstall is measured together with the menu button, since a damaged model
    // keeps its menu.
    for (auto* button : {v3.retry, v3.reinstall, v3.resume}) {
        button->show();
        if (button == v3.resume) v3.progressColumn->show();
        if (button == v3.reinstall) v3.menuButton->show();
        fits(button->text().toStdString());
        button->hide();
        v3.menuButton->hide();
    }
}

}  // namespace models_page_tests
