// The settings cards' texts and choices, as tables.

#include "talvero/AudioDevices.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/AppearanceCard.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/pages/DictationCard.h"
#include "talvero/pages/HistoryCard.h"
#include "talvero/pages/LiveListeningCard.h"
#include "talvero/pages/ModelCard.h"
#include "talvero/pages/PermissionsCard.h"
#include "talvero/pages/PhoneCard.h"
#include "talvero/pages/QuickStartCard.h"
#include "talvero/pages/SoundCard.h"
#include "talvero/pages/StyleVocabularyCard.h"
#include "talvero/pages/VoiceCommandsCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace talvero::pages;

// Checks the functions that turn settings, states and stored values into the words and choices on
// the cards. Most checks are tables of an input beside its exact expected text, so a change of
// wording has to be made here too. The tests share no state and can run in any order. Besides
// ordinary values the tables hold unknown, empty and out-of-range ones, which fix the fallback for
// each function.
TEST(SettingsCardTextsTest, NumberLabels) {
    // The label drops the fraction and does not clamp: 0.999 gives 99% and 1.5 gives 150%. Values
    // with no usable whole number show a dash. For 1e17 the percentage would be 1e19, beyond a
    // signed 64-bit integer, and converting such a double to an integer is undefined.
    const std::vector<std::pair<double, std::string>> volumes{
        {0.7, "70%"}, {0.0, "0%"}, {1.0, "100%"}, {0.05, "5%"}, {0.999, "99%"}, {1.5, "150%"}, {12.0, "1200%"},
        {-0.25, "-25%"}, {std::nan(""), "\u2013%"}, {std::numeric_limits<double>::infinity(), "\u2013%"},
        {1e17, "\u2013%"}};
    for (const auto& [volume, label] : volumes) EXPECT_EQ(volumeLabel(volume), label) << volume;
    // Every slider position of the volume: 0 to 100 in steps of 5.
    for (int step = 0; step <= 20; ++step) EXPECT_EQ(volumeLabel(step / 20.0), std::to_string(step * 5) + "%");

    // 1.25 lies exactly between two one-decimal labels, and the lower one, 1.2, is expected. A
    // value that is not a number keeps the multiplication sign after the dash.
    const std::vector<std::pair<double, std::string>> sensitivities{
        {1.0, "1.0\u00D7"}, {0.5, "0.5\u00D7"}, {2.0, "2.0\u00D7"}, {1.25, "1.2\u00D7"}, {std::nan(""), "\u2013\u00D7"}};
    for (const auto& [value, label] : sensitivities) EXPECT_EQ(sensitivityLabel(value), label) << value;
    // The expected text is built from whole numbers, free of rounding: 7 tenths gives 0 and 7, so
    // "0.7", and 20 gives "2.0".
    for (int tenths = 5; tenths <= 20; ++tenths) {
        EXPECT_EQ(sensitivityLabel(tenths / 10.0),
                  std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "\u00D7");
    }

    EXPECT_EQ(idleMinutesText(10), "10 min");
    // Seven is not among the offered choices, but a stored value outside them still has to be
    // readable.
    EXPECT_EQ(idleMinutesText(7), "7 min");
    EXPECT_EQ(idleMinuteChoices(), (std::vector<int>{5, 10, 15, 30}));
    EXPECT_EQ(vocabularyButtonTitle(0, "en_US"), "0 words");
    EXPECT_EQ(vocabularyButtonTitle(1, "en_US"), "1 word");
    EXPECT_EQ(vocabularyButtonTitle(12, "en_US"), "12 words");
    // The locale is passed in, so the comma between thousands does not depend on the machine
    // running the test.
    EXPECT_EQ(vocabularyButtonTitle(1234, "en_US"), "1,234 words");
    // A missing vocabulary counts as an empty one.
    EXPECT_EQ(vocabularyEntryCount(nullptr), 0);
}

TEST(SettingsCardTextsTest, MenuFaces) {
    // Only certain values have words of their own: 0 means no limit and 365 reads as a year. The
    // others, even a negative one, fall through to the plain number of days.
    const std::vector<std::pair<int, std::string>> retention{
        {0, "Forever"}, {30, "30 days"}, {90, "90 days"}, {365, "1 year"}, {7, "7 days"}, {-1, "-1 days"}};
    for (const auto& [days, text] : retention) EXPECT_EQ(retentionText(days), text);

    EXPECT_EQ(defaultModelMenuText("no-such-model"), "Choose");
    EXPECT_EQ(defaultModelMenuText(""), "Choose");
    std::vector<std::string> runnable;
    // The items are pointers to catalogue rows; only their ids are collected, to compare both
    // membership and order.
    for (const auto* row : defaultModelItems()) runnable.push_back(row->id);
    // The rows with a model version, planned ones never, in catalogue order.
    std::vector<std::string> withVersion;
    for (const auto& row : talvero::ModelDescriptor::catalog()) {
        if (row.version) withVersion.push_back(row.id);
    }
    EXPECT_EQ(runnable, withVersion);
    // At least one catalogue row must have been left out; if every row had a version, the equality
    // above would not show that planned ones are filtered.
    EXPECT_LT(runnable.size(), talvero::ModelDescriptor::catalog().size());
    // The result of find is used without a check, so this id has to stay in the catalogue.
    EXPECT_EQ(defaultModelMenuText("parakeet-v3"), talvero::ModelDescriptor::find("parakeet-v3")->name);

    EXPECT_EQ(languageMenuText("auto"), "Automatic");
    EXPECT_EQ(languageMenuText("uk"), "Ukrainian");
    // Codes are matched with their case, so "EN" counts as unknown and falls back to the automatic
    // choice.
    EXPECT_EQ(languageMenuText("EN"), "Automatic");
    EXPECT_EQ(selectedCleanupMode("light"), talvero::CleanupMode::light);
    // Stored words are matched exactly too. Each setting has its own fallback: verbatim for
    // cleanup, system for appearance and cursor for the capsule.
    EXPECT_EQ(selectedCleanupMode("Light"), talvero::CleanupMode::verbatim);
    EXPECT_EQ(selectedAppearance("dark"), talvero::AppearanceMode::dark);
    EXPECT_EQ(selectedAppearance("midnight"), talvero::AppearanceMode::system);
    EXPECT_EQ(selectedCapsulePosition("top"), talvero::CapsulePosition::top);
    EXPECT_EQ(selectedCapsulePosition(""), talvero::CapsulePosition::cursor);

    std::vector<std::string> help;
    // The help texts are made from the row titles, so this fixes the order of the picker's rows
    // along with the wording.
    for (const auto& row : cuePickerRows()) help.push_back(previewHelpText(row.title));
    EXPECT_EQ(help, (std::vector<std::string>{"Preview start sound", "Preview finish sound", "Preview cancel sound",
                                              "Preview needs attention"}));
}

TEST(SettingsCardTextsTest, QuickStartSteps) {
    const auto tap = quickStartSteps(false);
    // An assertion rather than an expectation, because the lines below index the steps and must
    // not run on a shorter list.
    ASSERT_EQ(tap.size(), 3u);
    EXPECT_EQ(tap[0].title, "Microphone");
    EXPECT_EQ(tap[0].detail, "Pick the mic you actually speak into.");
    EXPECT_EQ(tap[1].title, "How does dictation start?");
    EXPECT_EQ(tap[1].detail, "Press once to start, again to stop");
    // The flag selects hold instead of tap, which changes how the second step is explained.
    EXPECT_EQ(quickStartSteps(true)[1].detail, "Press and hold, release to finish");
    EXPECT_EQ(tap[2].title, "Press your shortcut and speak");
    EXPECT_EQ(tap[2].detail, "The text appears in the app you are using.");

    // Two microphones share a name on purpose: the selection goes by the middle value, "a", "b" or
    // "c", not by the name shown. An empty or vanished selection reads as the system default, even
    // with no devices at all.
    const std::vector<talvero::AudioInputDevice> devices{{1, "a", "Desk Mic"}, {2, "b", "Desk Mic"}, {3, "c", "Headset"}};
    EXPECT_EQ(selectedMicrophoneName(devices, ""), "System Default");
    EXPECT_EQ(selectedMicrophoneName(devices, "c"), "Headset");
    EXPECT_EQ(selectedMicrophoneName(devices, "b"), "Desk Mic");
    EXPECT_EQ(selectedMicrophoneName(devices, "gone"), "System Default");
    EXPECT_EQ(selectedMicrophoneName({}, "a"), "System Default");
}

TEST(SettingsCardTextsTest, StatusRowsAndWords) {
    // When the first flag is set it decides alone, and the passed status text is ignored.
    // Otherwise the second flag shows that text as it is, and with neither flag there is no row.
    EXPECT_EQ(liveStatusRow(true, false, "Listening"), (LiveStatusRow{true, "Listening now"}));
    EXPECT_EQ(liveStatusRow(true, true, "Paused while audio plays"), (LiveStatusRow{true, "Listening now"}));
    EXPECT_EQ(liveStatusRow(false, true, "Off"), (LiveStatusRow{false, "Off"}));
    EXPECT_EQ(liveStatusRow(false, false, "Model missing"), std::nullopt);

    struct Phone {
        // authenticated phones, paired, locked, expired, pairing interrupted, devices refused, crowded,
        // refusal latest
        PhoneLinkState state;
        PhoneStatus status;  // word, connected, code usable
    };
    const std::string_view locked = "Too many wrong codes. Pairing is locked until you press New code.";
    const std::string_view expired = "Code expired. Press New code.";
    const std::string_view cutOff = "Connections from other devices may have cut off a phone that was pairing. If yours was, connect it again.";
    const std::string_view crowded =
        "Connections from other devices fill every place and may cut off a phone that is pairing until they stop.";
    const std::string_view refused = "Too many wrong codes from one device. Press New code to let it try again.";
    // The order of precedence is connected, locked, expired, a refusal that came latest, crowded,
    // cut off, an older refusal, paired, waiting. Crowding counts only with an interrupted
    // pairing, so alone it still reads "Waiting". The last value is judged separately: a connected
    // phone on a locked or expired link shows "Connected" with an unusable code. Rows that leave
    // out trailing values take the defaults for them.
    for (const auto& row : std::vector<Phone>{{{0, false, false, false}, {"Waiting", false, true}},
                                              {{0, true, false, false}, {"Paired", false, true}},
                                              {{1, false, false, false}, {"Connected", true, true}},
                                              {{3, true, false, false}, {"Connected", true, true}},
                                              {{0, false, true, false}, {locked, false, false}},
                                              {{0, true, true, false}, {locked, false, false}},
                                              {{0, false, false, true}, {expired, false, false}},
                                              {{0, true, false, true}, {expired, false, false}},
                                              {{0, false, true, true}, {locked, false, false}},
                                              {{1, true, true, false}, {"Connected", true, false}},
                                              {{1, false, false, true}, {"Connected", true, false}},
                                              {{0, false, false, false, true}, {cutOff, false, true}},
                                              {{0, true, false, false, true}, {cutOff, false, true}},
                                              {{1, true, false, false, true}, {"Connected", true, true}},
                                              {{0, false, true, false, true}, {locked, false, false}},
                                              {{0, false, false, true, true}, {expired, false, false}},
                                              {{0, false, false, false, true, 0, true}, {crowded, false, true}},
                                              {{0, true, false, false, true, 0, true}, {crowded, false, true}},
                                              {{0, false, false, false, false, 0, true}, {"Waiting", false, true}},
                                              {{1, true, false, false, true, 0, true}, {"Connected", true, true}},
                                              {{0, false, false, false, false, 1, false}, {refused, false, true}},
                                              {{0, true, false, false, true, 2, true}, {crowded, false, true}},
                                              {{0, true, false, false, true, 2, true, true}, {refused, false, true}},
                                              {{0, false, false, false, true, 1, false}, {cutOff, false, true}},
                                              {{0, false, false, false, true, 1, false, true}, {refused, false, true}},
                                              {{0, false, true, false, false, 1, false}, {locked, false, false}},
                                              // Nothing pairs before a new code, whatever the crowd does.
                                              {{0, false, true, false, true, 1, true}, {locked, false, false}},
                                              {{0, false, false, true, false, 1, false}, {expired, false, false}},
                                              {{2, true, false, false, false, 1, false}, {"Connected", true, true}}}) {
        EXPECT_EQ(phoneStatus(row.state), row.status) << row.status.word;
    }

    using talvero::PermissionsCenter;
    using Mic = PermissionsCenter::MicrophoneState;
    using Access = PermissionsCenter::KeyAccess;
    // Nothing is granted here: calendar access that can only write does not count as connected.
    // The denied microphone offers another check although a sound settings program exists, because
    // the refusal is not something that program is offered for.
    const auto none =
        permissionRows(Mic::denied, false, Access::desktopPortal, PermissionsCenter::calendarWriteOnly, true);
    // Whole rows are compared, so kind, icon, title, button and detail are all fixed, as is the
    // order microphone, typing, calendar. The calendar row leaves its detail at the default.
    const std::vector<PermissionRowContent> expectedNone{
        {PermissionKind::microphone, "mic.fill", "Microphone", false, "Check again",
         "The sound server refused this application\u2019s connection. Run Talvero Vurer as the user logged in to the "
         "desktop, whose sound server it is, then check again."},
        {PermissionKind::typing, "keyboard", "Typing into apps", false, "Allow",
         "Allow the desktop portal\u2019s remote keyboard; until then text is copied."},
        {PermissionKind::calendar, "calendar", "Calendar", false, "Connect"}};
    EXPECT_EQ(none, expectedNone);
    const auto all =
        permissionRows(Mic::granted, true, Access::desktopPortal, PermissionsCenter::calendarFullAccess, true);
    // The same desktop with everything allowed: full calendar access, unlike write-only, counts as
    // granted.
    for (const auto& row : all) EXPECT_TRUE(row.granted);
    EXPECT_EQ(all[0].actionLabel, "Settings");
    EXPECT_EQ(all[0].detail, "");
    EXPECT_EQ(all[2].actionLabel, "Settings");

    // The microphone row in every state: a button only where it shows
    // something (the sound settings program, or a check that says what it
    // found and when), and words for how the microphone is chosen here
    // wherever there is no program to open.
    struct MicrophoneRow {
        Mic state;
        bool soundSettings;
        std::string checkedAt;
        std::string_view action;
        // Fragments the detail must contain, not the whole text. An empty list means that the
        // detail itself has to be empty.
        std::vector<std::string> says;
    };
    // With no check made yet the text opens with "No sound server is running."; given the time
    // 9:42:31 AM, it opens with "Checked at 9:42:31 AM:" and the sentence goes on in lower case.
    for (const auto& row : std::vector<MicrophoneRow>{
             {Mic::granted, true, "", "Settings", {}},
             {Mic::granted, false, "", "", {"default input", "Settings \u203A Quick start", "no sound settings program"}},
             {Mic::notDetermined, true, "", "Check again", {"No sound server is running.", "Start PipeWire"}},
             {Mic::notDetermined, false, "", "Check again", {"No sound server is running.", "Settings \u203A Quick start"}},
             {Mic::notDetermined, false, "9:42:31 AM", "Check again",
              {"Checked at 9:42:31 AM: no sound server is running.", "Start PipeWire"}},
             {Mic::denied, false, "9:42:31 AM", "Check again",
              {"Checked at 9:42:31 AM: the sound server refused the connection.", "user logged in"}},
         }) {
        // Only the microphone's inputs vary; the typing and calendar arguments stay fixed, and
        // index 0 relies on the microphone being the first row.
        const auto microphone = permissionRows(row.state, true, Access::keyEvents, 0, row.soundSettings, PermissionsCenter::ClipboardReach::always, row.checkedAt)[0];
        SCOPED_TRACE(microphone.detail);
        EXPECT_EQ(microphone.actionLabel, row.action);
        // This catches a detail that appears where none is expected, which the loop over an empty
        // list of fragments would let through.
        EXPECT_EQ(microphone.detail.empty(), row.says.empty());
        for (const auto& words : row.says) EXPECT_NE(microphone.detail.find(words), std::string::npos) << words;
    }

    // The typing row offers a button only where asking does something: on
    // Wayland's portal until typing is allowed; never on X11 (nothing to
    // allow) or where the desktop has no way to type.
    struct TypingRow {
        Access access;
        bool granted;
        std::string_view action;
        std::string_view detail;
    };
    // The portal appears twice, since there the button depends on whether typing is already
    // allowed. With no way to type, the row is not granted and still has no button, because asking
    // could change nothing.
    for (const auto& row : std::vector<TypingRow>{
             {Access::keyEvents, true, "",
              "Nothing to allow on X11. Selection cleanup reads the selection through the accessibility bus."},
             {Access::desktopPortal, true, "", "Allowed through the desktop portal\u2019s remote keyboard."},
             {Access::desktopPortal, false, "Allow",
              "Allow the desktop portal\u2019s remote keyboard; until then text is copied."},
             {Access::none, false, "", "This desktop offers no way to type into apps, so text is copied."}}) {
        // Typing is the second row. The microphone is granted and the calendar value stays at 0,
        // so differences come from the typing inputs alone.
        const auto typing = permissionRows(Mic::granted, row.granted, row.access, 0, true)[1];
        EXPECT_EQ(typing.actionLabel, row.action) << row.detail;
        EXPECT_EQ(typing.detail, row.detail);
        // Only the title is searched, and with its case, so the detail for X11 may still mention
        // the accessibility bus.
        EXPECT_EQ(typing.title.find("Accessibility"), std::string_view::npos);
    }
}

TEST(SettingsCardTextsTest, FixedTables) {
    const auto& hints = voiceCommandHints();
    // The size is asserted first because the checks below read the entries at 0 and 4.
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints[0].first, "comma \u00B7 period \u00B7 question mark");
    EXPECT_EQ(hints[4], (std::pair<std::string_view, std::string_view>{"stop listening", "ends live listening"}));
    // Rows are read by position, so moving an option in the table fails these checks as a changed
    // text would.
    EXPECT_EQ(liveOptionRows()[2].title, "Require \u201CTalvero\u201D wake word");
    EXPECT_EQ(liveOptionRows()[3].detail,
              std::optional<std::string_view>(
                  "Stops listening while videos, calls or music are playing through this computer."));
    EXPECT_EQ(pasteFormattingRows(talvero::PermissionsCenter::KeyAccess::keyEvents).size(), 5u);
    // The first row's detail depends on how keys can reach other applications. It has to equal the
    // text of the separate function for each kind of access, so the two cannot drift apart.
    for (const auto access : {talvero::PermissionsCenter::KeyAccess::keyEvents,
                              talvero::PermissionsCenter::KeyAccess::desktopPortal,
                              talvero::PermissionsCenter::KeyAccess::none}) {
        const auto detail = *pasteFormattingRows(access).front().detail;
        EXPECT_EQ(detail, pasteIntoAppDetail(access));
        EXPECT_EQ(detail.find("Accessibility"), std::string_view::npos) << detail;
    }
    EXPECT_EQ(retentionItems().size(), 4u);
    // Following the system means there is no fixed pair of colours to preview, so the result is
    // empty. Cream has one, with channels given as fractions of 1: 0.949, 0.929 and 0.886 are
    // about 242, 237 and 226 of 255.
    EXPECT_EQ(fixedSwatchColors(talvero::AppearanceMode::system), std::nullopt);
    EXPECT_EQ(fixedSwatchColors(talvero::AppearanceMode::cream)->window, (SwatchRGB{0.949, 0.929, 0.886}));
}

// The application's own cues go by what they sound like, never by another
// desktop's sound names; the stored names stay what settings hold.
TEST(SettingsCardTextsTest, CueSoundsGoByWhatTheySoundLike) {
    // The left side is the name held in settings and the right side the one shown. A name without
    // a title of its own is passed through unchanged.
    const std::vector<std::pair<std::string, std::string>> titles{
        {"Tink", "Tick"}, {"Purr", "Hum"}, {"Bottle", "Knock"}, {"Basso", "Low tone"}, {"Sosumi", "Two-tone"},
        {"Gong", "Gong"},  // a sound theme's name, stored by hand: as it is
    };
    for (const auto& [stored, title] : titles) EXPECT_EQ(cueSoundTitle(stored), title) << stored;
    // These are stored names in alphabetical order, which differs from the order of their titles:
    // "Basso" comes first here but is shown as "Low tone", after "Hum" and "Knock".
    const std::vector<std::string> bundled{"Basso", "Blow", "Bottle", "Frog", "Funk", "Glass", "Hero",
                                           "Morse", "Ping",  "Pop",    "Purr", "Sosumi", "Submarine", "Tink"};
    std::vector<std::string> shown;
    // The sorting function returns stored names, which settings need, so each is turned into its
    // title before the order is checked.
    for (const auto& name : cueSoundsByTitle(bundled)) shown.push_back(cueSoundTitle(name));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    for (const auto& title : shown) {
        // A title may not equal any bundled stored name, not merely its own, or one sound could be
        // shown under the name of another.
        EXPECT_EQ(std::find(bundled.begin(), bundled.end(), title), bundled.end()) << title;
    }
    // A set drops repeats, so equal sizes mean that all 14 sounds are listed and no two share a
    // title; one shared title would leave 13.
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), bundled.size());
}

}  // namespace
