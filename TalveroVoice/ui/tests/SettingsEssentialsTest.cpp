// The cards of the Essentials pane on the real core: quick start, appearance,
// dictation and live listening.

#include "SettingsWorld.h"

#include "../src/AppearanceCard.h"
#include "../src/DictationCard.h"
#include "../src/LiveListeningCard.h"
#include "../src/QuickStartCard.h"
#include "../src/ToggleSwitch.h"

#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/TextLabel.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using settingstest::SettingsWorld;
using talvero::RecordingState;
using talvero::ui::SettingsPage;

// Separators come back as a dash instead of being skipped, so a position in this list is also the
// index into the menu's actions. The tests below rely on that when they trigger an entry by
// number.
QStringList menuTitles(talvero::ui::SettingsChoiceMenu* menu) {
    QStringList titles;
    for (auto* action : menu->menu()->actions()) titles << (action->isSeparator() ? "—" : action->text());
    return titles;
}

// The titles that carry the check mark.
QStringList checkedTitles(talvero::ui::SettingsChoiceMenu* menu) {
    // Goes by the icon, not by QAction's own checked state, because an entry's mark is drawn as
    // its icon. Two entries with the same title are both listed if both carry it.
    QStringList titles;
    for (auto* action : menu->menu()->actions()) {
        if (!action->icon().isNull()) titles << action->text();
    }
    return titles;
}

// A choice as the user makes it (the control's own signal).
void chooseSegment(talvero::uikit::SegmentedControl* control, int index) { control->setCurrentIndex(index); }

// Walks one card through both activation modes. The caption and the stored setting must follow
// each choice, while the count of haptics rises only as long as the haptic setting is on.
TEST(SettingsQuickStartTest, CaptionsFollowTapOrHoldAndTheHapticOnlyWhenOn) {
    SettingsWorld world;
    SettingsPage page(world.services());
    page.resize(1000, 900);
    page.show();
    auto* card = page.findChild<talvero::ui::QuickStartCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->activationPicker()->currentIndex(), 0);
    EXPECT_EQ(card->activationDetail()->text(), "Press once to start, again to stop");
    EXPECT_EQ(card->shortcutBadge()->keys(), QStringList{"Right Ctrl"});
    EXPECT_EQ(card->testButton()->toolTip(), "Record a two-second microphone test");

    chooseSegment(card->activationPicker(), 1);
    EXPECT_TRUE(world.settings->pushToTalk.get());
    EXPECT_EQ(card->activationDetail()->text(), "Press and hold, release to finish");
    EXPECT_EQ(world.haptics, 1);

    // With the setting off, the second choice must still be stored and change the caption. Only
    // the haptic stays away, so the count remains at the 1 left by the first choice.
    world.settings->hapticFeedback.set(false);
    chooseSegment(card->activationPicker(), 0);
    EXPECT_FALSE(world.settings->pushToTalk.get());
    EXPECT_EQ(card->activationDetail()->text(), "Press once to start, again to stop");
    EXPECT_EQ(world.haptics, 1);

    // A shortcut recorded elsewhere shows at once.
    world.settings->setShortcuts({{"dictation", talvero::KeyCombo{96, 0, "F5", false, false}}});
    // Nothing on the page was touched after the shortcut was stored, so the badge can only be
    // right if the card follows the setting itself.
    EXPECT_EQ(card->shortcutBadge()->keys(), QStringList{"F5"});
}

TEST(SettingsQuickStartTest, TheMicrophoneMenuListsDevicesAndChecksTheChosenOne) {
    SettingsWorld world;
    // Both devices have the same name on purpose: only the UID tells them apart. A menu that
    // matched by title would mark both entries, or the wrong one.
    world.devices = {talvero::AudioInputDevice{1, "usb-1", "USB Mic"}, talvero::AudioInputDevice{2, "usb-2", "USB Mic"}};
    world.settings->microphoneUID.set("usb-2");
    SettingsPage page(world.services());
    page.show();  // appearing lists the devices
    auto* menu = page.findChild<talvero::ui::QuickStartCard*>()->microphoneMenu();
    EXPECT_EQ(menu->text(), "USB Mic");
    // Fixes the positions used below: 0 is the system default, 1 the separator, 2 is usb-1 and 3
    // is usb-2.
    EXPECT_EQ(menuTitles(menu), (QStringList{"System Default", "—", "USB Mic", "USB Mic"}));
    ASSERT_EQ(checkedTitles(menu).size(), 1);
    EXPECT_TRUE(menu->menu()->actions()[2]->icon().isNull());
    EXPECT_FALSE(menu->menu()->actions()[3]->icon().isNull());

    // The entry at 2 has the same title as the one already chosen, yet triggering it must store
    // the other UID and move the mark there.
    menu->menu()->actions()[2]->trigger();
    EXPECT_EQ(world.settings->microphoneUID.get(), "usb-1");
    EXPECT_FALSE(menu->menu()->actions()[2]->icon().isNull());
    menu->menu()->actions()[0]->trigger();
    EXPECT_EQ(world.settings->microphoneUID.get(), "");
    EXPECT_EQ(menu->text(), "System Default");
    // The mark belongs to devices alone: with the system default chosen the button names it, but
    // no entry in the menu is checked.
    EXPECT_TRUE(checkedTitles(menu).isEmpty());
}

// The microphone step says what a recording would find: its caption while
// the sound server has a microphone, else what is wrong and the way out, and
// it follows the server's answer as it comes.
TEST(SettingsQuickStartTest, TheMicrophoneStepSaysWhatIsWrongUntilAMicrophoneWorks) {
    using platform::audio::CaptureAccess;
    SettingsWorld world;
    world.answers.microphone = CaptureAccess::noInput;
    SettingsPage page(world.services());
    page.show();  // appearing reads the states
    auto* detail = page.findChild<talvero::ui::QuickStartCard*>()->microphoneDetail();
    // The order of the rows matters, since one page lives through all of them. The granted state
    // follows a missing microphone once and a refusal once, so the ordinary caption has to come
    // back after trouble and not just appear at the start.
    const struct {
        CaptureAccess access;
        QString startsWith;
    } rows[] = {
        {CaptureAccess::noInput, "No microphone is connected."},
        {CaptureAccess::granted, "Pick the mic you actually speak into."},
        {CaptureAccess::noServer, "No sound server is running."},
        {CaptureAccess::denied, "The sound server refused"},
        {CaptureAccess::granted, "Pick the mic you actually speak into."},
    };
    for (const auto& row : rows) {
        // The answer is changed first and then the permissions are asked to read it again. The
        // page gets no call of its own, so the caption has to follow what the permissions report.
        world.answers.microphone = row.access;
        world.permissions->refreshStatuses();
        EXPECT_TRUE(detail->text().startsWith(row.startsWith)) << detail->text().toStdString();
    }
}

// Presses the card's test button and follows the recording from start to stop. The length is
// measured on the world's scheduler, which the test moves by hand, so the two and a half seconds
// cost no real waiting.
TEST(SettingsQuickStartTest, TestRecordsAShortcutDictationAndStopsItAfterTwoAndAHalfSeconds) {
    SettingsWorld world;
    world.source->append(std::vector<float>(16000, 0.0f));  // a second of silence on the microphone
    SettingsPage page(world.services());
    page.findChild<talvero::ui::QuickStartCard*>()->testButton()->click();
    // Waits for a failure as well as for a recording: a start that fails ends the wait at once,
    // and the assertion after it prints the reason instead of a bare timeout.
    SettingsWorld::waitFor([&] {
        const auto kind = world.env->state.get().kind;
        return kind == RecordingState::Kind::recording || kind == RecordingState::Kind::failed;
    });
    ASSERT_EQ(world.env->state.get(), RecordingState::recording())
        << world.env->state.get().message;
    // The test run has to look like a plain dictation begun with the shortcut, not a formatting
    // one, so that it exercises the path the user will take later.
    EXPECT_TRUE(world.env->recordingViaHotkey.get());
    EXPECT_FALSE(world.env->recordingIsFormat.get());
    EXPECT_EQ(world.env->recordingContext.get(), talvero::TranscriptSource::dictation);

    // One millisecond short of the limit the recording must still run; the next one makes 2499 + 1
    // = 2500 and triggers the stop. The stop itself finishes later, which is why the state is
    // waited for and not read straight away.
    world.scheduler->advance(std::chrono::milliseconds(2499));
    EXPECT_EQ(world.env->state.get(), RecordingState::recording());
    world.scheduler->advance(std::chrono::milliseconds(1));
    // The ordinary stop: nothing was said, so the recording is too short to keep.
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return world.env->state.get() != RecordingState::recording(); }));
    EXPECT_EQ(world.env->state.get(), RecordingState::idle());
    EXPECT_EQ(world.env->lastActionMessage.get(), std::optional<std::string>("Recording too short."));
    // The page says what the test found.
    EXPECT_TRUE(page.findChild<talvero::ui::QuickStartCard*>()->testDetail()->text().startsWith(
        "The test recorded but heard no speech (Recording too short.)"))
        << page.findChild<talvero::ui::QuickStartCard*>()->testDetail()->text().toStdString();
}

// A test that cannot record says why on its page, in the words a dictation's refusal uses.
TEST(SettingsQuickStartTest, ATestThatCannotRecordSaysWhyOnItsPage) {
    using platform::audio::CaptureAccess;
    // Each row pairs what the sound server answers with the start of the sentence the card must
    // show. A new world and page are built for each, so the text of one refusal can't satisfy the
    // check for the next.
    for (const auto& row : {std::pair{CaptureAccess::noInput, "The test did not work: No microphone is connected"},
                            std::pair{CaptureAccess::noServer, "The test did not work: No sound server is running"}}) {
        const char* says = row.second;
        SettingsWorld world;
        world.answers.microphone = row.first;
        SettingsPage page(world.services());
        auto* card = page.findChild<talvero::ui::QuickStartCard*>();
        card->testButton()->click();
        // The refusal may arrive after the click has returned, so the text is polled.
        EXPECT_TRUE(SettingsWorld::waitFor([&] { return card->testDetail()->text().startsWith(says); }))
            << card->testDetail()->text().toStdString();
    }
}

// The banner's close button does two different things depending on the recording state: a failed
// state is dismissed back to idle, a running recording is left alone. The shortcut error that put
// the banner there survives both.
TEST(SettingsFrameTest, TheShortcutBannerCloseLeavesARunningDictationAlone) {
    SettingsWorld world;
    SettingsPage page(world.services());
    world.env->hotkeyError.set(std::string("Fn could not be registered."));
    ASSERT_NE(page.banner(), nullptr);
    // The state is set directly, without a real recording behind it. That is enough here, because
    // only what the close button does to the state is checked.
    world.env->state.set(RecordingState::recording());
    page.banner()->closeButton()->click();
    EXPECT_EQ(world.env->state.get(), RecordingState::recording());
    world.env->state.set(RecordingState::failed("Microphone access is off."));
    page.banner()->closeButton()->click();
    EXPECT_EQ(world.env->state.get(), RecordingState::idle());
    ASSERT_NE(page.banner(), nullptr);  // the error stays, and so does its banner
    EXPECT_EQ(world.env->hotkeyError.get(), std::optional<std::string>("Fn could not be registered."));
}

TEST(SettingsAppearanceTest, OneSwatchIsSelectedAndEveryClickAppliesAgain) {
    SettingsWorld world;
    // No swatch stands for this stored value, so the page has to fall back to showing System as
    // the selected one.
    world.settings->appearanceRaw.set("sepia");
    SettingsPage page(world.services());
    auto* card = page.findChild<talvero::ui::AppearanceCard*>();
    // Stops the test here if the count is off, because the swatches are addressed by index below.
    ASSERT_EQ(card->swatches().size(), 4u);
    // What is drawn chosen, and what a screen reader hears as checked, is one swatch.
    auto selected = [&] {
        QStringList names;
        for (auto* swatch : card->swatches()) {
            // The interface may be null and an EXPECT does not leave the function, so both uses
            // test the pointer before asking for its state.
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(swatch);
            EXPECT_TRUE(heard && heard->state().checkable) << swatch->accessibleName().toStdString();
            EXPECT_EQ(heard && heard->state().checked, swatch->isSelected()) << swatch->accessibleName().toStdString();
            if (swatch->isSelected()) names << swatch->accessibleName();
        }
        return names;
    };
    EXPECT_EQ(selected(), QStringList{"System"});

    // Later checks compare with this reading and not with a fixed number, so they hold whatever
    // the version was once the page had been built.
    const int version = world.env->appearanceVersion.get();
    card->swatches()[2]->click();
    EXPECT_EQ(world.settings->appearanceRaw.get(), "cream");
    EXPECT_EQ(selected(), QStringList{"Cream"});
    EXPECT_EQ(world.env->appearanceVersion.get(), version + 1);
    // Clicking the swatch that is already chosen must not be skipped as no change: the version
    // goes up a second time and the haptic count reaches 2.
    card->swatches()[2]->click();
    EXPECT_EQ(world.env->appearanceVersion.get(), version + 2);
    EXPECT_EQ(world.haptics, 2);
    // From here a click still selects its swatch but leaves the haptic count at 2.
    world.settings->hapticFeedback.set(false);
    card->swatches()[0]->click();
    EXPECT_EQ(world.haptics, 2);
    EXPECT_EQ(selected(), QStringList{"System"});
    world.env->applyAppearance(talvero::AppearanceMode::system, false);
}

TEST(SettingsDictationTest, LanguageSensitivityAndTheClosedGroup) {
    SettingsWorld world;
    // Held by pointer so that the test can replace the page further down and see what a new one
    // looks like.
    auto page = std::make_unique<SettingsPage>(world.services());
    auto* card = page->findChild<talvero::ui::DictationCard*>();
    EXPECT_EQ(card->sensitivityLabel()->text(), "1.0\u00D7");
    EXPECT_EQ(card->languageMenu()->text(), "Automatic");
    EXPECT_EQ(checkedTitles(card->languageMenu()), QStringList{"Automatic"});
    // The count is of menu entries as menuTitles returns them, so a separator counts like a
    // language.
    EXPECT_EQ(menuTitles(card->languageMenu()).size(), 12);

    card->languageMenu()->menu()->actions()[2]->trigger();
    EXPECT_EQ(world.settings->languageCode.get(), "de");
    EXPECT_EQ(card->languageMenu()->text(), "German");
    // A code that the menu does not offer makes the button fall back to Automatic, but that entry
    // gets no check mark. This differs from the state at the start, where Automatic was the real
    // choice and was marked.
    world.settings->languageCode.set("tlh");
    EXPECT_EQ(card->languageMenu()->text(), "Automatic");
    EXPECT_TRUE(checkedTitles(card->languageMenu()).isEmpty());

    // The slider works in whole tenths: position 15 is stored as 1.5 and the label shows it with
    // one decimal.
    card->sensitivitySlider()->setValue(15);
    EXPECT_DOUBLE_EQ(world.settings->inputSensitivity.get(), 1.5);
    EXPECT_EQ(card->sensitivityLabel()->text(), "1.5\u00D7");

    EXPECT_EQ(card->disclosureWord(), "Show");
    // Asks isHidden and not isVisible because this page is never shown: in Qt a child of a window
    // that is not shown is never visible, so isVisible would be false for an open group too.
    EXPECT_TRUE(card->pasteFormattingGroup()->isHidden());
    card->pasteFormattingToggle()->click();
    EXPECT_EQ(card->disclosureWord(), "Hide");
    EXPECT_FALSE(card->pasteFormattingGroup()->isHidden());
    EXPECT_EQ(card->pasteFormattingGroup()->findChildren<talvero::ui::ToggleSwitch*>().size(), 5);

    // The open group is not remembered: a new page starts with it closed. The assignment destroys
    // the old page and its card, so the card pointer has to be looked up again before it is used.
    page = std::make_unique<SettingsPage>(world.services());
    card = page->findChild<talvero::ui::DictationCard*>();
    EXPECT_EQ(card->disclosureWord(), "Show");
    EXPECT_TRUE(card->pasteFormattingGroup()->isHidden());
}

// One page runs through all rows, so each row also checks the change from the one before it.
TEST(SettingsLiveListeningTest, TheStatusRowFollowsListeningAndTheSetting) {
    SettingsWorld world;
    SettingsPage page(world.services());
    auto* card = page.findChild<talvero::ui::LiveListeningCard*>();
    struct Row {
        bool listening, enabled;
        std::string status;
        bool shown;
        talvero::uikit::ColorRole dot;
        QString text;
        bool stopShown;
    };
    using talvero::uikit::ColorRole;
    // The row is shown when listening runs or the setting is on, and is hidden only when neither
    // holds. While listening, the text is "Listening now" whatever the status says, as in the
    // first row, where the status is "Paused while audio plays"; otherwise the status itself is
    // shown.
    const std::vector<Row> table{
        {true, true, "Paused while audio plays", true, ColorRole::successText, "Listening now", true},
        {true, false, "Listening", true, ColorRole::successText, "Listening now", true},
        {false, true, "Off", true, ColorRole::warningText, "Off", false},
        {false, true, "Microphone needed", true, ColorRole::warningText, "Microphone needed", false},
        {false, false, "Off", false, ColorRole::warningText, "", false},
    };
    for (const auto& row : table) {
        // The three values are set one after another, so the card passes through mixed states on
        // the way. Only the result after the last one is checked.
        world.env->isLiveListening.set(row.listening);
        world.env->liveStatus.set(row.status);
        world.settings->liveModeEnabled.set(row.enabled);
        EXPECT_EQ(!card->statusRow()->isHidden(), row.shown) << row.status;
        EXPECT_EQ(card->backgroundSwitch()->isChecked(), row.enabled) << row.status;
        // In a hidden row the dot, text and buttons have no meaning, so the values the table gives
        // for them are not compared.
        if (!row.shown) continue;
        EXPECT_EQ(card->statusDot()->role(), row.dot) << row.status;
        EXPECT_EQ(card->statusText()->text(), row.text) << row.status;
        EXPECT_EQ(!card->stopButton()->isHidden(), row.stopShown) << row.status;
        EXPECT_EQ(!card->startButton()->isHidden(), !row.stopShown) << row.status;
    }
}

TEST(SettingsLiveListeningTest, TheSwitchStartsAndStopsThroughTheEnvironment) {
    SettingsWorld world;
    SettingsPage page(world.services());
    auto* card = page.findChild<talvero::ui::LiveListeningCard*>();
    // On: stored, then an interactive start, which without an installed model
    // turns the setting off again and says why.
    card->backgroundSwitch()->click();
    // The start gives its answer later, so the test waits for the status that marks its end. The
    // setting, the switch and the row are read only after that.
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return world.env->liveStatus.get() == "Model missing"; }));
    EXPECT_FALSE(world.settings->liveModeEnabled.get());
    EXPECT_FALSE(card->backgroundSwitch()->isChecked());
    EXPECT_TRUE(card->statusRow()->isHidden());

    // "Stop" while listening: both off, the row gone.
    world.env->isLiveListening.set(true);
    world.settings->liveModeEnabled.set(true);
    // Listening was set by hand, so no engine needs to run: what counts is that the button clears
    // the running flag and the stored setting together. If the setting stayed on, the row would
    // remain, since either one keeps it shown.
    card->stopButton()->click();
    EXPECT_FALSE(world.env->isLiveListening.get());
    EXPECT_FALSE(world.settings->liveModeEnabled.get());
    EXPECT_EQ(world.env->liveStatus.get(), "Off");
    EXPECT_TRUE(card->statusRow()->isHidden());

    // Off while not running still stops with persist.
    world.settings->liveModeEnabled.set(true);
    world.env->liveStatus.set("Could not start");
    // The switch followed the setting to on, so this click turns it off. Listening is not running
    // at this point, yet the old "Could not start" has to give way to "Off", which shows that the
    // stop is not skipped.
    card->backgroundSwitch()->click();
    EXPECT_FALSE(world.settings->liveModeEnabled.get());
    EXPECT_EQ(world.env->liveStatus.get(), "Off");
}

}  // namespace
