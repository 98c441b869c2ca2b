// The cards of the Audio, App and Privacy panes on the real core: sound,
// model, style and vocabulary, general, history, permissions, iPhone, data.

#include "DesktopBindingBackend.h"
#include "ScreenTexts.h"
#include "SettingsWorld.h"

#include "../src/DataCard.h"
#include "../src/GeneralCard.h"
#include "../src/HistoryCard.h"
#include "../src/ModelCard.h"
#include "../src/PermissionsCard.h"
#include "../src/PhoneCard.h"
#include "../src/ShortcutsCard.h"
#include "../src/SoundCard.h"
#include "../src/StyleVocabularyCard.h"
#include "../src/ToggleSwitch.h"
#include "../src/VoiceCommandsCard.h"

#include "platform/audio/SoundPlayer.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/SoundFeedback.h"
#include "talvero/pages/DataCard.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/pages/GeneralCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/ui/ShortcutRecorderField.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QAction>
#include <QTest>
#include <QMenu>
#include <QSlider>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using settingstest::SettingsWorld;
using talvero::RecordingState;
using talvero::pages::SettingsPane;
using talvero::ui::SettingsPage;
using PhoneState = sembrel::LinkClient::State::Case;

// Returns the menu's texts in action order, so comparing the result with a list checks the order
// as well as the choices. The tests pick items by their index in this same order: actions()[0] is
// the first title returned here.
QStringList titlesOf(talvero::ui::SettingsChoiceMenu* menu) {
    QStringList titles;
    for (auto* action : menu->menu()->actions()) titles << action->text();
    return titles;
}

// An action counts as checked when it carries an icon; QAction::isChecked() is not consulted. An
// empty result means no item is marked, and a match with a list of one title also proves that no
// second item is marked.
QStringList checkedOf(talvero::ui::SettingsChoiceMenu* menu) {
    QStringList titles;
    for (auto* action : menu->menu()->actions()) {
        if (!action->icon().isNull()) titles << action->text();
    }
    return titles;
}

// The services are taken from the world at the moment of the call, so whatever a test puts into
// the world for the page, such as loginItem or hotkeys, has to be set first. The tests declare the
// world before the page, so the page is destroyed while the world still exists.
std::unique_ptr<SettingsPage> pageOn(SettingsWorld& world, SettingsPane pane) {
    auto page = std::make_unique<SettingsPage>(world.services());
    page->model().setPane(pane);
    return page;
}

// One call of the player callback, with the volume as the player receives it, after any limiting.
// The default comparison is exact on the double, which works here because the expected volume,
// 1.0, has an exact binary value.
struct Played {
    std::string key;
    double volume;
    bool operator==(const Played&) const = default;
};

TEST(SettingsSoundTest, VolumeLabelPickersAndPreviews) {
    SettingsWorld world;
    std::vector<Played> played;
    // Real sound feedback with a recording callback in place of audio output. It reads the world's
    // own defaults, so a volume set through world.settings reaches it. The lambda holds played by
    // reference, which is why played is declared first and outlives it.
    auto sounds = std::make_shared<talvero::SoundFeedback>(
        world.settings->defaults(),
        [&](const std::string& key, std::shared_ptr<const platform::audio::SoundClip>, double volume) {
            played.push_back({key, volume});
        },
        tvtest::fixturePath("../../resources/sounds"), std::vector<std::filesystem::path>{});
    auto services = world.services();
    // Has to be replaced before the page is built, because the page takes its services in the
    // constructor.
    services.sounds = sounds;
    SettingsPage page(services);
    page.model().setPane(SettingsPane::audio);
    auto* card = page.findChild<talvero::ui::SoundCard*>();
    ASSERT_NE(card, nullptr);
    // Nothing has set the volume yet, so this is the starting value, 0.7, shown as a percentage.
    EXPECT_EQ(card->volumeLabel()->text(), "70%");
    EXPECT_EQ(card->previewButtons()[3]->toolTip(), "Preview needs attention");
    // The sounds go by what they sound like, in that order; the stored names stay.
    EXPECT_EQ(world.settings->startSound.get(), "Tink");
    // The stored "Tink" appears as "Tick". Settings are compared by stored name and menus by shown
    // title, so a new sound needs both.
    EXPECT_EQ(card->cueMenus()[0]->text(), "Tick");
    EXPECT_EQ(checkedOf(card->cueMenus()[0]), QStringList{"Tick"});
    // Sorted by shown title, not by stored name. The indexes used further down depend on it: item
    // 0, "Beep", stores "Morse", and item 1, "Bell", stores "Ping".
    EXPECT_EQ(titlesOf(card->cueMenus()[0]),
              (QStringList{"Beep", "Bell", "Blip", "Chime", "Chord", "Croak", "Hum", "Knock", "Low tone", "Soft fall",
                           "Sonar", "Tick", "Two-tone", "Warm pulse"}));
    EXPECT_EQ(card->cueMenus()[1]->text(), "Hum");
    EXPECT_EQ(card->cueMenus()[2]->text(), "Knock");
    EXPECT_EQ(card->cueMenus()[3]->text(), "Low tone");

    // Above 100 %: the label says so and the preview plays at full volume,
    // also with the cues switched off (the slider is then disabled).
    world.settings->soundVolume.set(1.5);
    // Switching the cues off disables the slider but leaves the preview buttons working, as the
    // click below shows.
    world.settings->dictationSounds.set(false);
    EXPECT_EQ(card->volumeLabel()->text(), "150%");
    EXPECT_FALSE(card->volumeSlider()->isEnabled());
    card->previewButtons()[0]->click();
    // The volume of 1.5 arrives as 1.0. Because the whole list is compared, this also proves that
    // neither building the page nor changing the two settings played a sound.
    EXPECT_EQ(played, (std::vector<Played>{{"Tink", 1.0}}));

    // Choosing stores and previews the choice by its stored name; at volume 0 nothing plays.
    card->cueMenus()[1]->menu()->actions()[0]->trigger();
    EXPECT_EQ(world.settings->finishSound.get(), "Morse");
    EXPECT_EQ(card->cueMenus()[1]->text(), "Beep");
    EXPECT_EQ(played.back(), (Played{"Morse", 1.0}));
    world.settings->soundVolume.set(0);
    // At volume 0 the choice is still stored; just the sound is left out.
    card->cueMenus()[1]->menu()->actions()[1]->trigger();
    EXPECT_EQ(world.settings->finishSound.get(), "Ping");
    card->previewButtons()[1]->click();
    // The two entries are "Tink" from the first preview and "Morse" from the first choice. Neither
    // choosing "Bell" nor clicking its preview added a third.
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(card->volumeLabel()->text(), "0%");

    // A sound no longer offered: its text on the face, no item checked.
    world.settings->cancelSound.set("Gong");
    EXPECT_EQ(card->cueMenus()[2]->text(), "Gong");
    EXPECT_TRUE(checkedOf(card->cueMenus()[2]).isEmpty());

    // This raw value shows as "Near cursor" with that item checked, unlike the sound "Gong" above,
    // which left its menu without a checked item.
    world.settings->capsulePositionRaw.set("middle");
    EXPECT_EQ(card->capsuleMenu()->text(), "Near cursor");
    EXPECT_EQ(titlesOf(card->capsuleMenu()), (QStringList{"Near cursor", "Top center", "Bottom center"}));
    EXPECT_EQ(checkedOf(card->capsuleMenu()), QStringList{"Near cursor"});
    // Item 2 is "Bottom center", stored as the raw value "bottom".
    card->capsuleMenu()->menu()->actions()[2]->trigger();
    EXPECT_EQ(world.settings->capsulePositionRaw.get(), "bottom");

    // No haptic setting: nothing here gives haptic feedback.
    EXPECT_EQ(uitest::shownTexts(page).filter("aptic").join(" | ").toStdString(), "");
}

TEST(SettingsCommandsAndModelTest, HintsDimAndModelMenus) {
    SettingsWorld world;
    auto page = pageOn(world, SettingsPane::audio);
    auto* commands = page->findChild<talvero::ui::VoiceCommandsCard*>();
    EXPECT_DOUBLE_EQ(commands->hintOpacity(), 1.0);
    // Switching the commands off dims the hints to 0.4 but keeps them on the page, so the user can
    // still read what the commands are.
    world.settings->voiceCommandsEnabled.set(false);
    EXPECT_DOUBLE_EQ(commands->hintOpacity(), 0.4);
    EXPECT_FALSE(commands->hintList()->isHidden());

    auto* model = page->findChild<talvero::ui::ModelCard*>();
    // An identifier with no entry in the menu: the face asks for a choice and no item is marked,
    // so the page does not pretend that another model is the default.
    world.settings->defaultModelID.set("whisper-huge");
    EXPECT_EQ(model->defaultModelMenu()->text(), "Choose");
    EXPECT_TRUE(checkedOf(model->defaultModelMenu()).isEmpty());
    QStringList runnable;
    // The expected titles come from the catalog itself, in its order, so adding a model does not
    // break the test. Rows without a version are left out, and the menu must leave them out too.
    for (const auto& row : talvero::ModelDescriptor::catalog()) {
        if (row.version) runnable << QString::fromStdString(row.name);
    }
    EXPECT_EQ(titlesOf(model->defaultModelMenu()), runnable);
    // Index 1 needs at least two catalog rows with a version; the comparison just above does not
    // guarantee that by itself.
    model->defaultModelMenu()->menu()->actions()[1]->trigger();
    EXPECT_EQ(model->defaultModelMenu()->text(), runnable[1]);
    EXPECT_EQ(checkedOf(model->defaultModelMenu()), QStringList{runnable[1]});

    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // widget here, because this page is never shown.
    EXPECT_TRUE(model->idleMinutesMenu()->isHidden());
    world.settings->unloadModelWhenIdle.set(true);
    EXPECT_FALSE(model->idleMinutesMenu()->isHidden());
    EXPECT_EQ(model->idleMinutesMenu()->text(), "10 min");
    EXPECT_EQ(titlesOf(model->idleMinutesMenu()), (QStringList{"5 min", "10 min", "15 min", "30 min"}));
    // The face reads "10 min" although no item is marked, so at this point the face alone tells
    // the user the current value.
    EXPECT_TRUE(checkedOf(model->idleMinutesMenu()).isEmpty());
    // Seven minutes is not among the four choices. The stored value is shown as it is and not
    // rounded to the nearest choice.
    world.settings->idleUnloadMinutes.set(7);
    EXPECT_EQ(model->idleMinutesMenu()->text(), "7 min");
    model->idleMinutesMenu()->menu()->actions()[3]->trigger();
    EXPECT_EQ(world.settings->idleUnloadMinutes.get(), 30);
}

TEST(SettingsStyleVocabularyTest, CleanupNoticeSwitchAndTheVocabularyCount) {
    SettingsWorld world;
    // Set before the page exists, so the card meets the odd value while it is being built. It
    // matches none of the four titles and is shown as "Verbatim", with that item checked.
    world.settings->cleanupModeRaw.set("poetic");
    auto page = pageOn(world, SettingsPane::app);
    auto* card = page->findChild<talvero::ui::StyleVocabularyCard*>();
    EXPECT_EQ(card->cleanupMenu()->text(), "Verbatim");
    EXPECT_EQ(checkedOf(card->cleanupMenu()), QStringList{"Verbatim"});
    EXPECT_EQ(titlesOf(card->cleanupMenu()), (QStringList{"Verbatim", "Light cleanup", "Advanced cleanup", "Custom"}));
    card->cleanupMenu()->menu()->actions()[2]->trigger();
    EXPECT_EQ(world.settings->cleanupModeRaw.get(), "advanced");

    EXPECT_TRUE(card->noticeSwitch()->isEnabled());
    // Turning learning off disables the notice switch but leaves its stored setting true, so the
    // user's earlier choice is still there when learning is turned on again.
    card->learnSwitch()->click();
    EXPECT_FALSE(world.settings->learnFromCorrections.get());
    EXPECT_FALSE(card->noticeSwitch()->isEnabled());
    EXPECT_TRUE(world.settings->notifyWhenWordLearned.get());

    EXPECT_EQ(card->vocabularyButton()->text(), "0 words");
    auto& context = world.container->mainContext();
    for (const char* term : {"Talvero", "Vurer"}) context.insert(std::make_shared<talvero::VocabularyEntry>(term, ""));
    // The disabled entry is still expected in the count: two entries, one of them off, give "2
    // words".
    context.vocabularyEntries().back()->isEnabled.set(false);
    context.save();
    // The assignment destroys the first page once the new one is built. The old card pointer
    // dangles from here on, which is why the card is looked up again on the next line.
    page = pageOn(world, SettingsPane::app);
    card = page->findChild<talvero::ui::StyleVocabularyCard*>();
    EXPECT_EQ(card->vocabularyButton()->text(), "2 words");
    card->vocabularyButton()->click();
    EXPECT_EQ(world.posted, std::vector<std::string>{"talvero.open.vocabulary"});
}

// A login item whose registration the desktop accepts without enabling it, or refuses.
class StubbornLoginItem final : public talvero::LoginItemService {
public:
    // The flag selects one of two failures: true makes registerItem() throw, false makes it return
    // normally without having enabled anything.
    explicit StubbornLoginItem(bool throws) : throws_(throws) {}
    // Stays false even after a registration that raised no error. A caller that trusts the call
    // and does not ask for the state afterwards would store the wrong value.
    bool isEnabled() const override { return false; }
    void registerItem() override {
        // The test expects this text to reach the user unchanged as the failure message.
        if (throws_) throw talvero::LoginItemError("The autostart folder is read-only.");
    }
    void unregisterItem() override {}

private:
    bool throws_;
};

// The "Tray icon" switch keeps the user's wish; its detail says when no tray
// is there to show the icon, and changes as a tray comes and goes.
TEST(SettingsGeneralTest, TheTrayRowSaysWhenNoTrayShowsTheIcon) {
    SettingsWorld world;
    // The page gets a pointer to this value, so it is declared before the page and destroyed after
    // it.
    platform::Observable<bool> trayPresent{false};
    auto services = world.services();
    services.trayPresent = &trayPresent;
    SettingsPage page(services);
    page.model().setPane(SettingsPane::app);
    auto* card = page.findChild<talvero::ui::GeneralCard*>();
    ASSERT_NE(card, nullptr);
    const QString none = "No tray is running on this desktop: the icon appears as soon as one starts.";
    const QString there = "Keeps dictation and live listening one click away.";
    EXPECT_EQ(card->trayIconRow()->detail(), none);
    // The detail has to change on the open page, without a rebuild, and change back when the tray
    // goes away.
    trayPresent.set(true);
    EXPECT_EQ(card->trayIconRow()->detail(), there);
    trayPresent.set(false);
    EXPECT_EQ(card->trayIconRow()->detail(), none);
    EXPECT_TRUE(world.settings->showMenuBarIcon.get());  // the wish is kept
    // Without the shell's answer (no tray followed), the usual detail.
    SettingsPage unfollowed(world.services());
    // This page is built from fresh services in which trayPresent was not set. An unknown tray
    // must not be reported as a missing one.
    unfollowed.model().setPane(SettingsPane::app);
    EXPECT_EQ(unfollowed.findChild<talvero::ui::GeneralCard*>()->trayIconRow()->detail(), there);
}

TEST(SettingsGeneralTest, LaunchAtLoginStoresTheRealState) {
    SettingsWorld world;
    // One login item and what a click on the switch must lead to. An empty failure means the
    // recording state stays idle; otherwise it is the exact text of the failed state.
    struct Row {
        std::shared_ptr<talvero::LoginItemService> item;
        bool stored;
        std::optional<std::string> failure;
    };
    // A real autostart entry, but inside the scratch folder, so the test writes its desktop file
    // there and not into the user's own autostart folder.
    const auto entry = std::make_shared<talvero::AutostartEntry>(world.scratch.path() / "autostart" / "talvero.desktop",
                                                                 "/usr/bin/talvero-voice");
    const std::vector<Row> table{
        {entry, true, std::nullopt},
        {std::make_shared<StubbornLoginItem>(false), false,
         std::string(talvero::pages::launchAtLoginRefusedMessage)},
        {std::make_shared<StubbornLoginItem>(true), false, std::string("The autostart folder is read-only.")},
    };
    // Each round starts with the setting off and the state idle. The click therefore always means
    // "turn on", and a failure left by the round before cannot pass for one of this round.
    for (const auto& row : table) {
        world.loginItem = row.item;
        world.settings->launchAtLogin.set(false);
        world.env->state.set(RecordingState::idle());
        // The page is built anew in each round because loginItem has just changed and services()
        // is called inside pageOn().
        auto page = pageOn(world, SettingsPane::app);
        auto* card = page->findChild<talvero::ui::GeneralCard*>();
        card->launchAtLoginSwitch()->click();
        // The stored value follows what the login item reports, not the click. In the second row
        // the registration returns normally but isEnabled() is false, so setting and switch go
        // back to off and the refusal message appears. In the third row the exception's own text
        // is shown.
        EXPECT_EQ(world.settings->launchAtLogin.get(), row.stored);
        EXPECT_EQ(card->launchAtLoginSwitch()->isChecked(), row.stored);
        EXPECT_EQ(world.env->state.get(),
                  row.failure ? RecordingState::failed(*row.failure) : RecordingState::idle());
    }
    // The entry is still registered: the later rows worked with items of their own, and resetting
    // the setting to false did not touch it.
    EXPECT_TRUE(entry->isEnabled());

    auto page = pageOn(world, SettingsPane::app);
    page->findChild<talvero::ui::GeneralCard*>()->welcomeGuideButton()->click();
    // A second click has to post again; the guide can be opened as often as the user asks.
    page->findChild<talvero::ui::GeneralCard*>()->welcomeGuideButton()->click();
    EXPECT_EQ(world.posted, (std::vector<std::string>{"talvero.open.onboarding", "talvero.open.onboarding"}));
}

TEST(SettingsHistoryTest, RetentionLabelsAndDeleteEverythingThroughTheStore) {
    SettingsWorld world;
    // Seven days is not offered. The face shows the stored value, no item is marked, and the value
    // stays until the user picks another.
    world.settings->retentionDays.set(7);
    auto page = pageOn(world, SettingsPane::privacy);
    auto* card = page->findChild<talvero::ui::HistoryCard*>();
    EXPECT_EQ(card->retentionMenu()->text(), "7 days");
    EXPECT_EQ(titlesOf(card->retentionMenu()), (QStringList{"Forever", "30 days", "90 days", "1 year"}));
    EXPECT_TRUE(checkedOf(card->retentionMenu()).isEmpty());
    // Item 3, "1 year", is stored as 365 days.
    card->retentionMenu()->menu()->actions()[3]->trigger();
    EXPECT_EQ(world.settings->retentionDays.get(), 365);
    EXPECT_EQ(card->retentionMenu()->text(), "1 year");

    card->deleteButton()->click();  // an empty store: nothing to do, no error
    // The deletion runs away from the event loop; the page says when it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!page->model().deletingTranscripts(), 60000);
    auto& context = world.container->mainContext();
    for (int i = 0; i < 3; ++i) {
        context.insert(std::make_shared<talvero::TranscriptRecord>("kept " + std::to_string(i), "kept", 1.0, "en",
                                                                  "parakeet-v3", talvero::TranscriptSource::dictation));
    }
    context.save();
    // With the answer no, the click must leave all three records in place.
    world.confirmAnswer = false;
    card->deleteButton()->click();
    EXPECT_EQ(context.transcriptsNewestFirst().size(), 3u);
    world.confirmAnswer = true;
    card->deleteButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->model().deletingTranscripts(), 60000);
    EXPECT_TRUE(context.transcriptsNewestFirst().empty());
    // No pending changes: the deletion was saved, so nothing is left for a later save to write.
    EXPECT_FALSE(context.hasChanges());
    // Three questions for three clicks: the empty store, the refusal and the real deletion. The
    // empty store is asked about like any other.
    EXPECT_EQ(world.confirmations, (std::vector<QString>(3, "Delete all transcripts?")));
}

TEST(SettingsPermissionsTest, RowsFollowTheStatesAndTheirButtonsAsk) {
    // With portal access the typing row has an "Allow" button, which the plain key event access in
    // a later test does not offer.
    SettingsWorld world(talvero::PermissionsCenter::KeyAccess::desktopPortal);
    world.answers.microphone = platform::audio::CaptureAccess::denied;
    auto page = pageOn(world, SettingsPane::privacy);
    page->show();  // appearing reads the states
    auto* card = page->findChild<talvero::ui::PermissionsCard*>();
    // A button's label, or nothing where the row offers none.
    auto labels = [&] {
        QStringList shown;
        for (auto* row : card->rows()) {
            shown << (row->button()->isHidden() ? QString() : row->button()->text()) + (row->granted() ? "+" : "-");
        }
        return shown;
    };
    // The rows come in a fixed order that the indexes below rely on: 0 is the microphone, 1 is
    // typing and 2 is the calendar.
    EXPECT_EQ(labels(), (QStringList{"Check again-", "Allow-", "Connect-"}));

    // Refused: the check asks the server again and says what it found.
    card->rows()[0]->button()->click();
    EXPECT_EQ(labels()[0], "Check again-");
    EXPECT_TRUE(card->rows()[0]->detail().startsWith("Checked at ")) << card->rows()[0]->detail().toStdString();
    // Changing the answer alone does not update the row; the click that follows makes it ask
    // again.
    world.answers.microphone = platform::audio::CaptureAccess::granted;
    card->rows()[0]->button()->click();
    EXPECT_EQ(labels()[0], "Settings+");
    // The same button now has another job: once access is granted it opens the sound settings and
    // no longer checks.
    card->rows()[0]->button()->click();
    EXPECT_EQ(world.answers.opened, std::vector<std::string>{"sound settings"});

    // Set before the click, so the state read after the prompt is already the granted one.
    world.answers.trusted = true;
    card->rows()[1]->button()->click();  // "Allow" asks the desktop
    EXPECT_EQ(world.trustPrompts, 1);
    EXPECT_EQ(labels()[1], "+");  // allowed: nothing more to ask

    // No calendar service: the permission centre's state and its chooser.
    card->rows()[2]->button()->click();
    EXPECT_EQ(world.answers.opened.back(), "calendar files");
    world.answers.calendar = talvero::PermissionsCenter::calendarFullAccess;
    // The calendar state was changed behind the page's back, so it has to be read again before the
    // row can show it.
    world.permissions->refreshStatuses();
    EXPECT_EQ(labels(), (QStringList{"Settings+", "+", "Settings+"}));
}

// Every state of the microphone row, with and without a sound settings
// program: the row says how the microphone is chosen here or what to do, and
// each button it shows does something the user sees (the program opens, or
// the row says what the new check found, with its time, also when the answer
// is the same).
TEST(SettingsPermissionsTest, EveryMicrophoneButtonDoesSomethingTheUserSees) {
    using platform::audio::CaptureAccess;
    // One state of the microphone and what the row must show for it. The detail has to contain the
    // texts in says, but may contain more, so the wording around them can change.
    struct Row {
        CaptureAccess access;
        bool soundSettings;
        QString button;  // empty: none
        QStringList says;
    };
    // Covers four access states, each with and without a sound settings program. A granted
    // microphone without the program is the one case with no button, since there is neither
    // anything to open nor anything to check.
    const Row rows[] = {
        {CaptureAccess::granted, true, "Settings", {}},
        {CaptureAccess::granted, false, "", {"default input", "Settings \u203A Quick start", "no sound settings program"}},
        {CaptureAccess::noServer, true, "Check again", {"No sound server is running.", "Start PipeWire or PulseAudio"}},
        {CaptureAccess::noServer, false, "Check again", {"No sound server is running.", "Settings \u203A Quick start"}},
        {CaptureAccess::noInput, true, "Check again", {"No microphone is connected.", "in the sound settings"}},
        {CaptureAccess::noInput, false, "Check again", {"No microphone is connected.", "\u201Cpactl\u201D"}},
        {CaptureAccess::denied, true, "Check again", {"refused", "user logged in to the desktop"}},
        {CaptureAccess::denied, false, "Check again", {"refused", "user logged in to the desktop"}},
    };
    for (const Row& row : rows) {
        // A new world for each row, so programs opened and times checked in one row cannot leak
        // into the next.
        SettingsWorld world(talvero::PermissionsCenter::KeyAccess::keyEvents, row.soundSettings);
        world.answers.microphone = row.access;
        // This second is 9:42:31 in UTC: 34951 seconds into its day are 9 hours, 42 minutes and 31
        // seconds. The time point is shared, so moving it later changes what the page's clock
        // callback returns.
        auto clock = std::make_shared<talvero::pages::TimePoint>(std::chrono::seconds(1774950151));
        auto services = world.services();
        // Locale and time zone are fixed, otherwise the expected times would depend on the machine
        // that runs the test.
        services.dates = {"en_US", "UTC", [clock] { return *clock; }};
        SettingsPage page(std::move(services));
        page.model().setPane(SettingsPane::privacy);
        page.show();
        auto* microphone = page.findChild<talvero::ui::PermissionsCard*>()->rows()[0];
        const QString detail = microphone->detail();
        SCOPED_TRACE(detail.toStdString());
        for (const QString& words : row.says) EXPECT_TRUE(detail.contains(words)) << words.toStdString();
        // A hidden button counts as an empty text, which is how the table writes "no button".
        // QString treats a null string and an empty one as equal.
        EXPECT_EQ(microphone->button()->isHidden() ? QString() : microphone->button()->text(), row.button);
        if (row.button.isEmpty()) continue;
        for (const char* when : {"9:42:31\u202FAM", "9:42:38\u202FAM"}) {
            const QString before = microphone->detail();
            microphone->button()->click();
            if (row.access == CaptureAccess::granted) {
                EXPECT_EQ(world.answers.opened, std::vector<std::string>{"sound settings"});
                // A granted microphone has no check to repeat: its button opens the program, so
                // one click is enough.
                break;
            }
            EXPECT_NE(microphone->detail(), before);
            EXPECT_TRUE(microphone->detail().startsWith(QString("Checked at ") + QString::fromUtf8(when)))
                << microphone->detail().toStdString();
            *clock += std::chrono::seconds(7);
        }
        EXPECT_EQ(uitest::foreignTexts(page).join(" | ").toStdString(), "");
    }
}

// A state the sound server's news brought after the user's check is told
// with the time it was read, never under the check's older time; the same
// state read again keeps the check's time.
TEST(SettingsPermissionsTest, TheCheckedTimeIsThatOfTheReadThatFoundTheStateShown) {
    using platform::audio::CaptureAccess;
    // The false means that no sound settings program exists on this desktop.
    SettingsWorld world(talvero::PermissionsCenter::KeyAccess::keyEvents, false);
    world.answers.microphone = CaptureAccess::noServer;
    auto clock = std::make_shared<talvero::pages::TimePoint>(std::chrono::seconds(1774950151));
    auto services = world.services();
    services.dates = {"en_US", "UTC", [clock] { return *clock; }};
    SettingsPage page(std::move(services));
    page.model().setPane(SettingsPane::privacy);
    page.show();
    auto* microphone = page.findChild<talvero::ui::PermissionsCard*>()->rows()[0];
    // The user's own check, at 9:42:31. The reads in the loop come without a click.
    microphone->button()->click();
    EXPECT_TRUE(microphone->detail().startsWith(QString::fromUtf8("Checked at 9:42:31\u202FAM: no sound server")))
        << microphone->detail().toStdString();
    // The clock moves ten seconds before each read. At 9:42:41 the state is new and takes that
    // time. At 9:42:51 it is unchanged, so 9:42:41 stays. At 9:43:01 it changes again and takes
    // the new time.
    const struct {
        CaptureAccess access;
        const char* says;
    } news[] = {
        {CaptureAccess::noInput, "Checked at 9:42:41\u202FAM: no microphone is connected."},
        {CaptureAccess::noInput, "Checked at 9:42:41\u202FAM: no microphone is connected."},
        {CaptureAccess::noServer, "Checked at 9:43:01\u202FAM: no sound server is running."},
    };
    for (const auto& next : news) {
        *clock += std::chrono::seconds(10);
        world.answers.microphone = next.access;
        // The answer has to be set before this call, because the refresh is what reads it.
        world.permissions->refreshStatuses();  // as the sound server's news are read
        EXPECT_TRUE(microphone->detail().startsWith(QString::fromUtf8(next.says))) << microphone->detail().toStdString();
    }
}

TEST(SettingsPermissionsTest, TheTypingRowSaysWhatThisDesktopNeedsAndOffersNothingThatDoesNothing) {
    using Access = talvero::PermissionsCenter::KeyAccess;
    for (const Access access : {Access::keyEvents, Access::none}) {
        SettingsWorld world(access);
        // Key events go with a trusted state and no access with an untrusted one. In both cases a
        // button could change nothing, so it must be hidden.
        world.answers.trusted = access == Access::keyEvents;
        auto page = pageOn(world, SettingsPane::privacy);
        page->show();
        auto* typing = page->findChild<talvero::ui::PermissionsCard*>()->rows()[1];
        EXPECT_TRUE(typing->button()->isHidden());
        // The expected text comes from the same function for the same access and trust, so
        // rewording it does not break this test. What is checked is that the row passes on the
        // right pair.
        EXPECT_EQ(typing->detail().toStdString(), talvero::pages::typingPermissionDetail(access, world.answers.trusted));
        EXPECT_EQ(uitest::foreignTexts(*page).join(" | ").toStdString(), "");
    }
}

TEST(SettingsPhoneTest, TheSwitchRunsTheLinkAndTheRowShowsItsState) {
    SettingsWorld world;
    // The phone tests create the server before the page, so it already exists when pageOn() calls
    // services().
    auto server = world.link();
    auto page = pageOn(world, SettingsPane::app);
    auto* card = page->findChild<talvero::ui::PhoneCard*>();
    EXPECT_TRUE(card->pairingRow()->isHidden());
    EXPECT_EQ(card->codeLabel()->text(), "");

    // One click has to store the setting, start the server and uncover the pairing row with a
    // code.
    card->linkSwitch()->click();
    EXPECT_TRUE(world.settings->companionEnabled.get());
    EXPECT_TRUE(server->isRunning().get());
    EXPECT_FALSE(card->pairingRow()->isHidden());
    const QString code = card->codeLabel()->text();
    EXPECT_TRUE(QRegularExpression("^\\d{3} \\d{3}$").match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(card->statusLabel()->text(), "Waiting");
    EXPECT_EQ(card->statusLabel()->role(), talvero::uikit::ColorRole::inkMuted);
    EXPECT_TRUE(card->forgetButton()->isHidden());

    card->copyButton()->click();
    // The code is copied as shown, with the space in the middle.
    EXPECT_EQ(world.copied, std::vector<QString>{code});
    const auto expiry = server->codeExpiresAt().get();
    // The server's clock stands still unless it is advanced. Without these five seconds the new
    // code would expire at the same moment as the old one, and the strict comparison below would
    // fail.
    world.linkClock->advance(std::chrono::seconds(5));
    card->newCodeButton()->click();
    EXPECT_GT(server->codeExpiresAt().get(), expiry);
    EXPECT_EQ(card->codeLabel()->text(), QString::fromStdString(server->formattedCode()));

    // A connection that has not authenticated is no phone.
    QTcpSocket stranger;
    stranger.connectToHost("127.0.0.1", *server->port());
    // The server takes connections in the event loop, so the count has to be waited for. Once it
    // is 1, the unchanged status really shows that the stranger was ignored and not just unseen.
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return server->connectedClients().get() == 1; }));
    EXPECT_EQ(card->statusLabel()->text(), "Waiting");
    EXPECT_EQ(card->statusLabel()->role(), talvero::uikit::ColorRole::inkMuted);

    auto phone = world.phone();
    phone->connect({"local", "desk", "127.0.0.1", *server->port()});
    // The phone has to reach the pairing state before a code is submitted; connect() returns
    // before that.
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return phone->state().value == PhoneState::pairing; }));
    phone->submitPairingCode(server->pairingCode().get());
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return phone->state().value == PhoneState::connected; }));
    EXPECT_EQ(card->statusLabel()->text(), "Connected");
    EXPECT_EQ(card->statusLabel()->role(), talvero::uikit::ColorRole::successText);
    // Drops the phone's connection first, so "Paired" below comes from the remembered pairing and
    // not from a live link.
    phone.reset();

    card->linkSwitch()->click();
    EXPECT_FALSE(world.settings->companionEnabled.get());
    EXPECT_FALSE(server->isRunning().get());
    EXPECT_TRUE(card->pairingRow()->isHidden());
    EXPECT_EQ(card->statusLabel()->text(), "Paired");  // the phone paired above
    // The code never reaches the log.
    const std::string digits = QString(code).remove(' ').toStdString();
    for (const auto& line : world.linkLog) EXPECT_EQ(line.find(digits), std::string::npos) << line;
}

// What the pairing row shows: the status, the code's colour, whether Copy works.
struct Shown {
    QString status;
    talvero::uikit::ColorRole code;
    bool copy;
    // Compares the three values together, so a test cannot check the status and miss a wrong
    // colour or a Copy button left enabled.
    bool operator==(const Shown&) const = default;
    // GoogleTest uses this to print both sides when a comparison fails; without it the output
    // would be raw bytes. The colour role appears as its number.
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << '"' << shown.status.toStdString() << "\" code role " << static_cast<int>(shown.code)
                   << (shown.copy ? " copy" : " no copy");
    }
};

TEST(SettingsPhoneTest, ALockedOrExpiredCodeSaysSoAndANewCodeIsTheWayOut) {
    using talvero::uikit::ColorRole;
    SettingsWorld world;
    auto server = world.link();
    world.settings->companionEnabled.set(true);
    // Started by hand, because this test sets the setting directly and does not click the switch
    // that would start the server.
    server->start();
    auto page = pageOn(world, SettingsPane::app);
    auto* card = page->findChild<talvero::ui::PhoneCard*>();
    // Reads the card afresh on every call, so the same expression can be compared before and after
    // each step.
    auto shown = [&] {
        return Shown{card->statusLabel()->text(), card->codeLabel()->role(), card->copyButton()->isEnabled()};
    };
    const Shown waiting{"Waiting", ColorRole::ink, true};
    EXPECT_EQ(shown(), waiting);

    // Five wrong codes from strangers, none of whom the card hears about.
    const QString locked = "Too many wrong codes. Pairing is locked until you press New code.";
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    for (int i = 0; i < 5; ++i) {
        strangers.push_back(std::make_unique<QTcpSocket>());
        strangers.back()->bind(QHostAddress(QString("127.0.0.%1").arg(11 + i)));
        strangers.back()->connectToHost("127.0.0.1", *server->port());
        // This blocks without running the event loop, although the server lives on this thread. It
        // still succeeds, because the operating system completes the connection for a listening
        // socket before the server accepts it.
        ASSERT_TRUE(strangers.back()->waitForConnected(20000));
        // One JSON message per line. The newline is a separate literal because a raw string would
        // keep the backslash and the n as two characters. The data is handled once waitFor() lets
        // the event loop run.
        strangers.back()->write(R"({"proof":"AAAA","type":"pair","version":1})" "\n");
    }
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return server->pairingLocked().get(); }));
    // While locked, the code is muted and cannot be copied, since it would not pair anyone; New
    // code stays enabled as the way out.
    EXPECT_EQ(shown(), (Shown{locked, ColorRole::inkMuted, false}));
    EXPECT_TRUE(card->newCodeButton()->isEnabled());
    card->newCodeButton()->click();
    EXPECT_EQ(shown(), waiting);
    EXPECT_TRUE(server->codeIsValid());

    // The code's 300 s run out on the server's clock while the card is open.
    ASSERT_TRUE(world.linkClock->waitForSleeping(1, std::chrono::seconds(20)));
    world.linkClock->advance(std::chrono::seconds(300));
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return card->statusLabel()->text() != "Waiting"; }));
    EXPECT_EQ(shown(), (Shown{"Code expired. Press New code.", ColorRole::inkMuted, false}));
    card->newCodeButton()->click();
    EXPECT_EQ(shown(), waiting);
}

TEST(SettingsPhoneTest, ADeviceRefusedForItsWrongCodesIsShownUntilANewCode) {
    using talvero::uikit::ColorRole;
    SettingsWorld world;
    auto server = world.link();
    world.settings->companionEnabled.set(true);
    server->start();
    auto page = pageOn(world, SettingsPane::app);
    auto* card = page->findChild<talvero::ui::PhoneCard*>();
    auto shown = [&] {
        return Shown{card->statusLabel()->text(), card->codeLabel()->role(), card->copyButton()->isEnabled()};
    };

    // One device sends three wrong codes: it alone is refused, and the card
    // says so rather than "Waiting"; the code still pairs the others.
    QTcpSocket device;
    // The server tells devices apart by address, so all three wrong codes have to come from this
    // one.
    device.bind(QHostAddress("127.0.0.31"));
    device.connectToHost("127.0.0.1", *server->port());
    ASSERT_TRUE(device.waitForConnected(20000));
    for (int i = 0; i < 3; ++i) device.write(R"({"proof":"AAAA","type":"pair","version":1})" "\n");
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return server->devicesRefused().get() == 1; }));
    const QString refused = "Too many wrong codes from one device. Press New code to let it try again.";
    // Unlike the locked state above, the code keeps its normal colour and can be copied, because
    // it is still valid for other phones.
    EXPECT_EQ(shown(), (Shown{refused, ColorRole::ink, true}));
    EXPECT_FALSE(server->pairingLocked().get());
    // A new code also clears the refusal, so the card goes back to "Waiting".
    card->newCodeButton()->click();
    EXPECT_EQ(shown(), (Shown{"Waiting", ColorRole::ink, true}));
}

TEST(SettingsPhoneTest, APairingCutOffByOtherConnectionsSaysSoAndWhatToDo) {
    SettingsWorld world;
    auto server = world.link(false, 8);  // eight places, so that a few strangers fill them
    world.settings->companionEnabled.set(true);
    server->start();
    auto page = pageOn(world, SettingsPane::app);
    auto* card = page->findChild<talvero::ui::PhoneCard*>();
    EXPECT_EQ(card->statusLabel()->text(), "Waiting");

    // Strangers from new addresses say hello and stay, some before the
    // phone comes, more while its user reads the code.
    std::vector<std::unique_ptr<QTcpSocket>> strangers;
    // Connects one stranger from the given address and keeps its socket open in strangers. It
    // returns once the server has answered, so the strangers arrive strictly one after another and
    // the next step starts with this one already in its place.
    auto arrive = [&](const QString& address) {
        strangers.push_back(std::make_unique<QTcpSocket>());
        strangers.back()->bind(QHostAddress(address));
        strangers.back()->connectToHost("127.0.0.1", *server->port());
        ASSERT_TRUE(strangers.back()->waitForConnected(20000));
        strangers.back()->write(R"({"type":"hello","version":1})" "\n");
        // Its helloAck: the server answers on this thread, so wait while it runs.
        auto* socket = strangers.back().get();
        ASSERT_TRUE(SettingsWorld::waitFor([socket] { return socket->bytesAvailable() > 0; }));
    };
    // Seven strangers leave one of the eight places free, and the phone takes it. The server is
    // then full before the next group comes.
    for (int i = 0; i < 7; ++i) arrive(QString("127.0.1.%1").arg(1 + i));
    auto phone = world.phone();
    phone->connect({"local", "desk", "127.0.0.1", *server->port()});
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return phone->state().value == PhoneState::pairing; }));
    // Ten more than the eight places can hold, yet arrive() waits for an answer to each, so
    // earlier connections have to give way. The phone, still waiting for its code, may be among
    // them.
    for (int i = 0; i < 10; ++i) arrive(QString("127.0.2.%1").arg(1 + i));

    // While they come, it says so, and that connecting again waits for them to stop.
    const QString crowded = "Connections from other devices fill every place and may cut off a phone that is pairing until they stop.";
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return card->statusLabel()->text() == crowded; }));
    EXPECT_TRUE(card->copyButton()->isEnabled());  // the code still pairs
    EXPECT_TRUE(card->statusLabel()->wordWrap());  // said in full

    // They stop: 10 s of the server's clock later the way back shows.
    strangers.clear();
    // As with the expiry above, the server's timer must be asleep before the clock moves, or the
    // ten seconds would pass it by.
    ASSERT_TRUE(world.linkClock->waitForSleeping(1, std::chrono::seconds(20)));
    world.linkClock->advance(std::chrono::seconds(10));
    const QString cutOff = "Connections from other devices may have cut off a phone that was pairing. If yours was, connect it again.";
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return card->statusLabel()->text() == cutOff; }));
    EXPECT_TRUE(card->copyButton()->isEnabled());

    // Done as it says: the phone pairs.
    phone->connect({"local", "desk", "127.0.0.1", *server->port()});
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return phone->state().value == PhoneState::pairing; }));
    phone->submitPairingCode(server->pairingCode().get());
    ASSERT_TRUE(SettingsWorld::waitFor([&] { return phone->state().value == PhoneState::connected; }));
    EXPECT_EQ(card->statusLabel()->text(), "Connected");
}

TEST(SettingsPhoneTest, APairedPhoneCanBeForgotten) {
    SettingsWorld world;
    // The world starts with a phone already paired. The server is not started here: the card
    // reports the pairing without a running link.
    auto server = world.link(/*paired=*/true);
    world.settings->companionEnabled.set(true);
    auto page = pageOn(world, SettingsPane::app);
    auto* card = page->findChild<talvero::ui::PhoneCard*>();
    EXPECT_EQ(card->statusLabel()->text(), "Paired");
    EXPECT_FALSE(card->forgetButton()->isHidden());
    // Forgetting has to clean up in several places: the server's pairing, the "mac" entry in the
    // keychain and the stored exchanges, cleared exactly once. If one were left, something of the
    // old phone would outlast the button.
    card->forgetButton()->click();
    EXPECT_FALSE(server->hasPairedDevice().get());
    EXPECT_FALSE(world.keychain->load("mac").has_value());
    EXPECT_EQ(world.exchangesCleared, 1);
    EXPECT_EQ(card->statusLabel()->text(), "Waiting");
    EXPECT_TRUE(card->forgetButton()->isHidden());
    // The label has to match the server's current code after the phone is forgotten.
    EXPECT_EQ(card->codeLabel()->text(), QString::fromStdString(server->formattedCode()));
}

TEST(SettingsDataTest, FoldersAndTheRemoveButton) {
    SettingsWorld world;
    auto page = pageOn(world, SettingsPane::privacy);
    auto* card = page->findChild<talvero::ui::DataCard*>();
    EXPECT_FALSE(card->removeModelsButton()->isEnabled());
    EXPECT_TRUE(card->showModelsButton()->isEnabled());
    // Sets the list of installed models without putting any file on disk. The button has to follow
    // this list while the page is open.
    world.env->services().modelStore->installedIDs.set({"parakeet-v3"});
    EXPECT_TRUE(card->removeModelsButton()->isEnabled());

    card->showModelsButton()->click();
    card->showDataButton()->click();
    // The two buttons go different ways: the models folder is revealed and the data folder is
    // opened. Each list holding one entry shows that neither button did the other's job.
    EXPECT_EQ(world.revealed, std::vector<std::filesystem::path>{talvero::pages::modelFilesFolder()});
    EXPECT_EQ(world.openedFolders, std::vector<std::filesystem::path>{talvero::pages::applicationDataFolder()});
    EXPECT_EQ(talvero::pages::modelFilesFolder(), talvero::pages::applicationDataFolder() / "Ombrisonic" / "Models");

    // With the answer no, the click ends at the question and no model is removed.
    world.confirmAnswer = false;
    card->removeModelsButton()->click();
    EXPECT_EQ(world.confirmations, std::vector<QString>{"Remove all downloaded models?"});
}

}  // namespace

namespace {

// The shortcuts card's rows: each field's text and the row's state line.
std::vector<std::pair<QString, QString>> shortcutRows(SettingsPage& page) {
    std::vector<std::pair<QString, QString>> rows;
    // Every SettingRow in the card must contain a recorder field, because the field is used
    // without a null check. A row of another kind added to the card would crash here.
    for (auto* row : page.findChild<talvero::ui::ShortcutsCard*>()->findChildren<talvero::ui::SettingRow*>()) {
        const auto* field = row->findChild<talvero::ui::ShortcutRecorderField*>();
        rows.emplace_back(field->fieldButton()->text(), row->detail());
    }
    return rows;
}

}  // namespace

TEST(SettingsShortcutsTest, OnAPortalDesktopEachRowShowsWhatTheDesktopBoundAndWhereKeysAreAssigned) {
    SettingsWorld world(talvero::PermissionsCenter::KeyAccess::desktopPortal);
    pagestest::BindingDesktop desktop({true, "Ctrl+Shift+F8"});
    world.hotkeys = desktop.manager;
    auto page = pageOn(world, SettingsPane::essentials);
    const QString bound = "Bound by the desktop: change it in the desktop\u2019s settings.";
    // Dictation, cancel (Escape is not global on Wayland), cleanup and format.
    auto rows = shortcutRows(*page);
    // An ASSERT, because the fixed indexes below would read past the end of a shorter list.
    ASSERT_EQ(rows.size(), 4u);
    for (const std::size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(rows[i], (std::pair<QString, QString>{"Ctrl+Shift+F8", bound})) << i;
    }
    EXPECT_TRUE(rows[1].second.contains("Cancel Recording"));

    // The desktop says no key is bound: where to assign one.
    desktop.backend->binding = {true, ""};
    // Changing the backend's answer tells nobody, so the test raises the notification itself. The
    // rows are then read again, because the earlier ones are copies of the texts.
    desktop.manager->handleDesktopBindingsChanged();
    rows = shortcutRows(*page);
    EXPECT_EQ(rows[0], (std::pair<QString, QString>{"Not set", "No key bound yet: assign one in the desktop\u2019s settings."}));
    EXPECT_EQ(uitest::foreignTexts(*page).join(" | ").toStdString(), "");
}

TEST(SettingsShortcutsTest, WithoutGlobalShortcutsEachRowSaysWhatToUseInstead) {
    SettingsWorld world(talvero::PermissionsCenter::KeyAccess::none);
    pagestest::BindingDesktop desktop({}, /*shortcutsExist=*/false);
    world.hotkeys = desktop.manager;
    auto page = pageOn(world, SettingsPane::essentials);
    const auto rows = shortcutRows(*page);
    // Row 1, the cancel row, is left out here as well, since its line differs from the others.
    for (const std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(rows[i].second, "This desktop offers no global shortcuts.");

    // On X11 the recorded keys are the shortcut: no state line.
    SettingsWorld x11;
    auto shortcuts = pageOn(x11, SettingsPane::essentials);
    for (const auto& [field, state] : shortcutRows(*shortcuts)) EXPECT_EQ(state, "");
    EXPECT_EQ(shortcutRows(*shortcuts)[0].first, "Right Ctrl");
}
