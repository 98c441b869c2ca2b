/*
 * Drives the Settings page through its panes, shortcut banner, "Delete everything" and shortcut
 * rows, with a settings file in a scratch folder and a transcript store of its own for each
 * fixture. The fixture hands the page callbacks in place of dialogs: they record what was asked or
 * told, and a flag supplies the user's answer. Deletion runs away from the event loop, so a test
 * starts it, waits until the page's model reports its end, and only then reads the store and the
 * alerts. The refusal tests put a real obstacle in the store's way and check the words of the
 * alert.
 */
#include "talvero/ui/SettingsPage.h"

#include "talvero/HotkeyManager.h"
#include "talvero/AudioDevices.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/ShortcutRecorder.h"
#include "talvero/pages/ShortcutSettings.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/ui/ShortcutRecorderField.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/SegmentedControl.h"

#include "../../core/tests/StoreTestSupport.h"
#include "FileSizeCap.h"
#include "ImmutableFlag.h"
#include "ModesApply.h"
#include "TestSupport.h"
#include "TranscriptFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "HotkeyTestDoubles.h"
#include "ScreenTexts.h"

namespace {

using talvero::KeyCombo;
using talvero::ShortcutAction;
using talvero::pages::SettingsPane;
using talvero::ui::SettingsPage;

// The callbacks and the hotkeyError pointer refer to this very object, so it must not be copied or
// moved, and it has to outlive the page. Each test therefore declares the fixture before the page,
// which is then destroyed first.
struct SettingsPageFixture {
    SettingsPageFixture() {
        services.model.settings = std::make_shared<talvero::SettingsStore>(
            std::make_shared<talvero::IniUserDefaults>(scratch / "settings.ini"));
        services.model.context = &store.context();
        services.model.listDevices = [] { return std::vector<talvero::AudioInputDevice>{}; };
        services.hotkeys = hotkeys;
        services.hotkeyError = &hotkeyError;
        // Does a real registration from the stored settings besides counting the call, so a test
        // can check both how often it happened and which combinations reached the backend.
        services.registerHotkeys = [this] {
            ++registrations;
            hotkeys->registerAll(talvero::pages::shortcutCombos(*services.model.settings));
        };
        // Stands in for the dialog: notes the question as "title / action" and answers with the
        // flag, so nothing blocks while waiting for a user.
        services.confirm = [this](QWidget*, const QString& title, const QString&, const QString& action) {
            asked.push_back(title + " / " + action);
            return answer;
        };
        services.scheduler = std::make_shared<talvero::ManualTimerScheduler>();
        services.alert = [this](QWidget*, const QString& title, const QString& message) {
            alerts.push_back(title + " / " + message);
        };
    }

    tvtest::ScratchDir scratch;
    tvtest::TranscriptFixtureStore store;
    // Has to stay above hotkeys: members are initialized in the order of their declaration, and
    // the manager is built from this pointer. Tests also read from it which combinations were
    // registered.
    std::shared_ptr<uitest::AcceptingHotkeyBackend> backend = std::make_shared<uitest::AcceptingHotkeyBackend>();
    std::shared_ptr<talvero::HotkeyManager> hotkeys = std::make_shared<talvero::HotkeyManager>(
        backend, std::make_shared<uitest::NoKeysHeld>(), std::make_shared<talvero::ManualTimerScheduler>());
    platform::Observable<std::optional<std::string>> hotkeyError;
    talvero::ui::SettingsPageServices services;
    int registrations = 0;
    bool answer = true;
    QStringList asked;
    QStringList alerts;
};

// Runs the event loop until the page's deletion has ended (a hung one fails after a minute).
void waitForDeletion(SettingsPage& page) {
    QTRY_VERIFY_WITH_TIMEOUT(!page.model().deletingTranscripts(), 60000);
}

// Lists the cards of the pane that is open now, so the result changes once another pane is picked.
std::vector<QString> cardTitles(const SettingsPage& page) {
    std::vector<QString> titles;
    for (auto* card : page.cards()) titles.push_back(card->title());
    return titles;
}

TEST(SettingsPageTest, PanesShowTheirCardsAndANewPageOpensOnEssentials) {
    SettingsPageFixture fixture;
    auto page = std::make_unique<SettingsPage>(fixture.services);
    EXPECT_EQ(cardTitles(*page),
              (std::vector<QString>{"Quick start", "Appearance", "Shortcuts", "Dictation", "Live listening"}));
    // The page is sized and shown first so that the picker has its real geometry; the click below
    // is computed from its width and height.
    page->resize(1000, 800);
    page->show();
    auto* picker = page->picker();
    // A real mouse click instead of a call on the model, so the picker's own hit testing takes
    // part. The point lies five eighths across, for example at x = 250 in a picker 400 wide, and
    // must land on the segment of the app pane.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() * 5 / 8, picker->height() / 2));
    EXPECT_EQ(page->model().pane(), SettingsPane::app);
    EXPECT_EQ(cardTitles(*page), (std::vector<QString>{"Style & vocabulary", "General", "iPhone"}));
    // The chosen pane belongs to the page and is not stored: a second page with the same services
    // opens on the first pane again.
    page = std::make_unique<SettingsPage>(fixture.services);
    EXPECT_EQ(page->model().pane(), SettingsPane::essentials);
    EXPECT_EQ(page->picker()->currentIndex(), 0);
}

// Only the error decides whether there is a banner. The banner is fetched from the page again at
// every step, so the test does not depend on the same widget being kept.
TEST(SettingsPageTest, TheHotkeyBannerFollowsTheErrorAndOutlivesItsClose) {
    SettingsPageFixture fixture;
    SettingsPage page(fixture.services);
    EXPECT_EQ(page.banner(), nullptr);
    fixture.hotkeyError.set(std::string("Fn could not be registered."));
    ASSERT_NE(page.banner(), nullptr);
    EXPECT_EQ(page.banner()->message(), "Fn could not be registered.");
    page.banner()->closeButton()->click();
    ASSERT_NE(page.banner(), nullptr);
    EXPECT_EQ(fixture.hotkeyError.get(), std::optional<std::string>("Fn could not be registered."));
    fixture.hotkeyError.set(std::nullopt);
    EXPECT_EQ(page.banner(), nullptr);
}

TEST(SettingsPageTest, DeleteEverythingAsksThenEmptiesTheStore) {
    SettingsPageFixture fixture;
    fixture.store.add({"kept", "", tvtest::unixTime(1000)});
    fixture.store.context().save();
    SettingsPage page(fixture.services);
    fixture.answer = false;
    page.confirmDeleteHistory();
    // The question was asked and answered with no, so the transcript has to be there still. Both
    // questions are counted at the end, which is why that list has two equal entries.
    EXPECT_EQ(fixture.store.context().transcriptsNewestFirst().size(), 1u);
    fixture.answer = true;
    page.confirmDeleteHistory();
    // Runs away from the event loop: done once the page's model says so.
    EXPECT_TRUE(page.model().deletingTranscripts());
    waitForDeletion(page);
    EXPECT_TRUE(fixture.store.context().transcriptsNewestFirst().empty());
    EXPECT_EQ(fixture.asked, (QStringList{"Delete all transcripts? / Delete everything",
                                          "Delete all transcripts? / Delete everything"}));
    EXPECT_TRUE(fixture.alerts.isEmpty());
}

TEST(SettingsPageTest, DeleteEverythingThatFailsShowsWhyAndKeepsTheTranscripts) {
    SettingsPageFixture fixture;
    fixture.store.add({"kept", "", tvtest::unixTime(1000)});
    fixture.store.context().save();
    // The row refuses to go.
    storetest::runSQL(fixture.store.container().storeFile(),
                      "CREATE TRIGGER keep BEFORE DELETE ON TranscriptRecord "
                      "BEGIN SELECT RAISE(ABORT, 'kept by the test'); END;");
    SettingsPage page(fixture.services);
    page.confirmDeleteHistory();
    waitForDeletion(page);
    EXPECT_EQ(fixture.store.context().transcriptsNewestFirst().size(), 1u);
    ASSERT_EQ(fixture.alerts.size(), 1);
    // The trigger aborts the delete and SQLite reports its text as the error. The alert puts that
    // reason in parentheses and, since the request itself was accepted, may promise the deletion
    // for the next start.
    EXPECT_TRUE(fixture.alerts.front().startsWith("Transcripts not deleted / The transcripts were not deleted ("));
    EXPECT_TRUE(fixture.alerts.front().contains("kept by the test"));
    EXPECT_TRUE(fixture.alerts.front().endsWith("). Talvero Vurer deletes them when it starts next."));
}

// "Delete everything" that could not even be asked promises no later
// deletion and says why as every other refusal of the store does: the cause
// and its way out in one sentence, never the system's words.
TEST(SettingsPageTest, DeleteEverythingThatCouldNotEvenBeAskedSaysTheCauseAndTheWayOut) {
    enum class Cause { fullDisk, readOnlyFolder, lockedFolder, askInTheWay };
    // Each row names the obstacle, words the alert must use for it and the way out it must offer.
    // The last one has no wording of its own for the cause and gets the general advice to check
    // the disk.
    const struct {
        Cause cause;
        const char* causeWords;
        const char* wayOut;
    } rows[] = {
        {Cause::fullDisk, "the disk that holds it is full", "free some space on it"},
        {Cause::readOnlyFolder, "is read-only for you", "make it writable for you (chmod u+w \""},
        {Cause::lockedFolder, "is locked against every change (marked immutable)", "(sudo chattr -i \""},
        {Cause::askInTheWay, "it could not be written", "check the disk that holds it"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("cause " + std::to_string(static_cast<int>(row.cause)));
        // A new fixture for each row, since every obstacle is put on the folder of that row's own
        // store.
        SettingsPageFixture fixture;
        fixture.store.add({"kept", "", tvtest::unixTime(1000)});
        fixture.store.context().save();
        const std::filesystem::path file = fixture.store.container().storeFile();
        const std::filesystem::path folder = file.parent_path();
        // Sets the flag and clears it again just to learn whether it can be set, which usually
        // takes special rights. Where it can't, only this row is left out and the others still
        // run.
        if (row.cause == Cause::lockedFolder && !(tvtest::setImmutable(folder, true) && tvtest::setImmutable(folder, false))) {
            continue;  // this computer does not let the test lock a folder
        }
        // A folder where the ask's file goes: it cannot be put in place.
        if (row.cause == Cause::askInTheWay) std::filesystem::create_directories(std::filesystem::path(file.string() + "-erasure") / "taken");
        // Built before the obstacle exists, so the page starts on a store that works and only the
        // deletion runs into it.
        SettingsPage page(fixture.services);
        {
            // Optional, so that only the row's own obstacle is put up. Both guards end with this
            // block, before the store is read again below.
            std::optional<tvtest::FileSizeCap> full;
            if (row.cause == Cause::fullDisk) full.emplace(0);
            std::optional<tvtest::ModesApply> modes;
            if (row.cause == Cause::readOnlyFolder) {
                modes.emplace();
                ::chmod(folder.c_str(), 0500);
            }
            if (row.cause == Cause::lockedFolder) tvtest::setImmutable(folder, true);
            page.confirmDeleteHistory();
            // The wait has to stay inside the block: the deletion runs on after
            // confirmDeleteHistory returns, and an obstacle lifted too early would let it succeed.
            waitForDeletion(page);
            ::chmod(folder.c_str(), 0700);
            // Done for every row, whatever its cause. A folder left immutable could not be
            // emptied, so the scratch folder could not be removed afterwards.
            tvtest::setImmutable(folder, false);
        }
        EXPECT_EQ(fixture.store.context().transcriptsNewestFirst().size(), 1u);
        ASSERT_EQ(fixture.alerts.size(), 1);
        const std::string alert = fixture.alerts.front().toStdString();
        // Finding the text at position 0 means the alert starts with it; the whole alert is
        // printed if it does not.
        EXPECT_EQ(alert.rfind("Transcripts not deleted / The transcripts were not deleted: the transcript store "
                              "could not be written because ", 0), 0u) << alert;
        EXPECT_NE(alert.find(row.causeWords), std::string::npos) << alert;
        EXPECT_NE(alert.find(row.wayOut), std::string::npos) << alert;
        EXPECT_TRUE(fixture.alerts.front().endsWith(", then choose Delete everything again.")) << alert;
        // None of these may appear: raw system messages, the promise of a later deletion that the
        // other failure makes, or the double parenthesis that one reason nested in another would
        // leave.
        for (const char* system : {"No space", "too large", "Permission denied", "not permitted", "Is a directory",
                                   "could not be asked", "when it starts next", "))"}) {
            EXPECT_EQ(alert.find(system), std::string::npos) << system << ": " << alert;
        }
        // Counts every full stop in the alert, also any inside a path it quotes, so this holds
        // only while the store's folder has none in its name.
        EXPECT_EQ(std::count(alert.begin(), alert.end(), '.'), 1) << alert;  // one sentence
    }
}

// Older versions stored each display with the other keyboard's glyphs.
TEST(SettingsPageTest, ShortcutRowsNameThePcKeysWhateverDisplayWasStored) {
    // The stored displays are wrong on purpose, and the rows must be named from the key itself:
    // the entry stored with U+2325 U+21E7 C has to read "Alt+Shift+C". Cancel is not stored at
    // all, so its row shows the default, "Esc".
    SettingsPageFixture fixture;
    fixture.services.model.settings->setShortcuts(
        {{"dictation", KeyCombo{63, 0x800000, "Fn", true, true}},
         {"cleanupSelection", KeyCombo{8, 0xA00, "\u2325 \u21E7 C", false, false}},
         {"dictateFormat", KeyCombo{2, 0x1100, "\u2303 \u2318 D", false, false}}});
    SettingsPage page(fixture.services);
    page.resize(1000, 1500);
    page.show();
    QApplication::processEvents();
    QStringList texts;
    for (const auto* field : page.findChildren<talvero::ui::ShortcutRecorderField*>()) {
        texts << field->fieldButton()->text();
    }
    EXPECT_EQ(texts, (QStringList{"Right Ctrl", "Esc", "Alt+Shift+C", "Ctrl+Super+D"}));
    // Joined into one string so that a failure prints the offending texts and not just their
    // number.
    EXPECT_EQ(uitest::foreignTexts(page).join(" | ").toStdString(), "");
}

TEST(SettingsPageTest, AShortcutRowStoresTheWholeMapAndRegistersAgain) {
    SettingsPageFixture fixture;
    // Only one action has a stored shortcut. Recording another one must keep this entry, which a
    // row that stored just its own shortcut would lose.
    fixture.services.model.settings->setShortcuts({{"cancel", KeyCombo{96, 0, "F5", false, false}}});
    SettingsPage page(fixture.services);
    const auto fields = page.findChildren<talvero::ui::ShortcutRecorderField*>();
    // Stops here if a row is missing, since the rows are taken by index below.
    ASSERT_EQ(fields.size(), 4);
    auto* format = fields[3];
    EXPECT_EQ(format->recorder().action(), ShortcutAction::dictateFormat);
    EXPECT_EQ(fields[1]->fieldButton()->text(), "F5");
    format->fieldButton()->click();
    EXPECT_TRUE(fixture.hotkeys->isCapturingShortcut);
    // Sent to the page, not to the field, so the page has to pass it on to the recorder that is
    // capturing. The native keycode 72 is what ends up stored as code 97 with the display "F6".
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier, 72, 0, 0);  // X keycode of F6
    QApplication::sendEvent(&page, &f6);
    EXPECT_FALSE(fixture.hotkeys->isCapturingShortcut);
    // The table as a whole is compared: the old entry unchanged, the new one added and nothing
    // else, so defaults must not be written into the settings along the way.
    const talvero::ShortcutTable expected{{"cancel", KeyCombo{96, 0, "F5", false, false}},
                                          {"dictateFormat", KeyCombo{97, 0, "F6", false, false}}};
    EXPECT_EQ(fixture.services.model.settings->shortcuts.get(), expected);
    // One recorded shortcut means one registration, and the backend must have received the new
    // combination, not merely the settings.
    EXPECT_EQ(fixture.registrations, 1);
    EXPECT_NE(std::find(fixture.backend->registered.begin(), fixture.backend->registered.end(),
                        (KeyCombo{97, 0, "F6", false, false})),
              fixture.backend->registered.end());
}

}  // namespace
