/*
 * Drives the shortcut recorder, and the translator for its events, with hand-made key input and a
 * clock that moves when told to. The translator turns native keys into recorder events. Once
 * toggled on, the recorder takes such events and stores a combination and stops, beeps and goes
 * on, cancels, or waits for more. Hooks report capturing, monitoring and beeps, and a timer
 * decides when Right Ctrl, which plays the part of Fn here, was held alone long enough.
 */
#include "talvero/TimerScheduler.h"
#include "talvero/pages/RecorderKeyTranslator.h"
#include "talvero/pages/ShortcutRecorder.h"

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using talvero::KeyCombo;
using talvero::ShortcutAction;
using talvero::ManualTimerScheduler;
using talvero::pages::NativeKeyInput;
using talvero::pages::RecorderKeyEvent;
using talvero::pages::RecorderKeyTranslator;
using talvero::pages::ShortcutRecorder;
using Kind = RecorderKeyEvent::Kind;

constexpr std::uint64_t kShift = talvero::kEventFlagShift;
constexpr std::uint64_t kOption = talvero::kEventFlagOption;
constexpr std::uint64_t kControl = talvero::kEventFlagControl;
constexpr std::uint64_t kCaps = talvero::pages::kRecorderFlagCapsLock;
// Stands for Right Ctrl being down: the translator table turns X keycode 105 into key code 63 with
// this flag, and combinations that carry it are displayed as "Right Ctrl".
constexpr std::uint64_t kFn = talvero::pages::kRecorderFlagFunction;

// Left out, the characters stay nullopt, which the event comparison further down treats as
// different from a string, even an empty one.
RecorderKeyEvent keyDown(std::uint32_t code, std::uint64_t flags = 0, std::optional<std::string> chars = std::nullopt) {
    return {Kind::keyDown, code, flags, std::move(chars)};
}
RecorderKeyEvent flagsChanged(std::uint32_t code, std::uint64_t flags) { return {Kind::flagsChanged, code, flags, {}}; }

// A recorder on a combination held here, with hooks that count.
struct RecorderFixture {
    // The hooks capture this, so a fixture must stay where it was built; the recorder in a copy
    // would still write to the first one. The recorder reads the combination through a function,
    // so a test can change combo directly and the recorder sees it.
    explicit RecorderFixture(ShortcutAction action = ShortcutAction::cleanupSelection)
        : combo(KeyCombo::defaultCombo(action)),
          recorder(
              action, [this] { return combo; }, [this](const KeyCombo& value) { combo = value; },
              [this] { ++changes; },
              {[this](bool on) { capturing = on; },
               [this] {
                   // Counted up here and down in the next hook, so the value is 1 while recording
                   // and 0 afterwards; a second install without a removal would show as 2.
                   ++monitors;
                   return true;
               },
               [this] { --monitors; }, [this] { ++beeps; }},
              scheduler) {}

    // Declared before the recorder and so destroyed after it, since a hold may still be pending
    // when the recorder goes. The combination and the counters outlive it for the same reason: its
    // hooks write to them.
    ManualTimerScheduler scheduler;
    KeyCombo combo;
    int changes = 0;
    bool capturing = false;
    int monitors = 0;
    int beeps = 0;
    ShortcutRecorder recorder;
};

struct RecorderCase {
    const char* name;
    std::vector<RecorderKeyEvent> events;
    bool stillRecording;
    int beeps;
    std::optional<KeyCombo> recorded;  // nothing: the combination is unchanged and onChanged not called
};

TEST(ShortcutRecorderTest, KeyEventsRecordRefuseOrCancelAsTheTableSays) {
    // In the expected combinations the modifiers are added up as bits: Shift is 0x200, Option
    // 0x800 and Control 0x1000, so Option+Shift gives 0xA00 and Control+Option 0x1800. The
    // function flag is 0x800000. A letter needs a modifier, while an F-key may stand alone. Escape
    // cancels if no flag at all is set; even Caps Lock takes that meaning away, though it does not
    // make the key recordable.
    const std::vector<RecorderCase> cases{
        {"Escape alone cancels", {keyDown(53)}, false, 0, std::nullopt},
        {"Escape with Caps Lock beeps and goes on", {keyDown(53, kCaps)}, true, 1, std::nullopt},
        {"Shift+Escape", {keyDown(53, kShift)}, false, 0, KeyCombo{53, 0x200, "Shift+Esc", false, false}},
        {"F5 alone", {keyDown(96)}, false, 0, KeyCombo{96, 0, "F5", false, false}},
        {"a letter alone beeps and goes on", {keyDown(0, 0, "a")}, true, 1, std::nullopt},
        {"a modifier key-down does nothing", {keyDown(58, kOption)}, true, 0, std::nullopt},
        {"Option held alone does nothing", {flagsChanged(58, kOption)}, true, 0, std::nullopt},
        {"Option+Shift+C", {keyDown(8, kOption | kShift, "c")}, false, 0,
         KeyCombo{8, 0xA00, "Alt+Shift+C", false, false}},
        {"Fn with a letter records the letter with the function flag",
         {flagsChanged(63, kFn), keyDown(0, kFn, "a")}, false, 0, KeyCombo{0, 0x800000, "Right Ctrl+A", true, false}},
        {"Ctrl+Option+Space", {keyDown(49, kControl | kOption)}, false, 0,
         KeyCombo{49, 0x1800, "Ctrl+Alt+Space", false, false}},
        {"a beep and then a good key", {keyDown(0, 0, "a"), keyDown(122)}, false, 1, KeyCombo{122, 0, "F1", false, false}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        RecorderFixture fixture;
        const KeyCombo before = fixture.combo;
        fixture.recorder.toggleRecording();
        ASSERT_TRUE(fixture.capturing);
        // The recorder claims each event while it is recording, including those it answers with a
        // beep or ignores, so that they do not act elsewhere.
        for (const auto& event : row.events) EXPECT_TRUE(fixture.recorder.handleEvent(event));
        // Far longer than a hold needs. In the row with Fn and a letter, a hold left running after
        // the letter would show up below as a second change.
        fixture.scheduler.advance(std::chrono::seconds(1));
        EXPECT_EQ(fixture.recorder.isRecording(), row.stillRecording);
        EXPECT_EQ(fixture.capturing, row.stillRecording);
        EXPECT_EQ(fixture.monitors, row.stillRecording ? 1 : 0);
        EXPECT_EQ(fixture.beeps, row.beeps);
        EXPECT_EQ(fixture.combo, row.recorded.value_or(before));
        // The counter tells a refused key from one that was written but happened to equal the old
        // combination.
        EXPECT_EQ(fixture.changes, row.recorded ? 1 : 0);
    }
}

// The hold lasts 320 ms, tested from both sides: at 319 ms recording still goes on, and one more
// millisecond ends it. The action here is cancel, yet the result equals the default of dictation,
// because that default is the Fn key by itself.
TEST(ShortcutRecorderTest, FnHeldAloneRecordsFnAfterTheHoldOnly) {
    RecorderFixture fixture(ShortcutAction::cancel);
    fixture.recorder.toggleRecording();
    fixture.recorder.handleEvent(flagsChanged(63, kFn));
    fixture.scheduler.advance(std::chrono::milliseconds(319));
    EXPECT_TRUE(fixture.recorder.isRecording());
    fixture.scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(fixture.recorder.isRecording());
    EXPECT_EQ(fixture.combo, KeyCombo::defaultCombo(ShortcutAction::dictation));
    EXPECT_EQ(fixture.changes, 1);
    EXPECT_FALSE(fixture.capturing);

    // Released early: nothing, and recording goes on; a later press starts a new hold.
    RecorderFixture early;
    early.recorder.toggleRecording();
    early.recorder.handleEvent(flagsChanged(63, kFn));
    early.scheduler.advance(std::chrono::milliseconds(200));
    // Flags of 0 with key code 63 mean the key was let go, 120 ms before the hold would have been
    // complete.
    early.recorder.handleEvent(flagsChanged(63, 0));
    early.scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(early.recorder.isRecording());
    EXPECT_EQ(early.changes, 0);
    early.recorder.handleEvent(flagsChanged(63, kFn));
    early.scheduler.advance(std::chrono::milliseconds(200));
    early.recorder.handleEvent(flagsChanged(56, kFn | kShift));  // another modifier with Fn: the hold restarts
    early.scheduler.advance(std::chrono::milliseconds(200));
    // By now Fn has been down for 400 ms, but just 200 ms have passed since Shift joined it. The
    // next 120 ms complete the restarted hold.
    EXPECT_TRUE(early.recorder.isRecording());
    early.scheduler.advance(std::chrono::milliseconds(120));
    EXPECT_FALSE(early.recorder.isRecording());
    EXPECT_EQ(early.combo, KeyCombo::defaultCombo(ShortcutAction::dictation));

    // A hold pending when recording is toggled off writes nothing later.
    RecorderFixture toggled;
    toggled.recorder.toggleRecording();
    toggled.recorder.handleEvent(flagsChanged(63, kFn));
    toggled.recorder.toggleRecording();
    // Recording is switched on again so that a leftover timer would find a recorder willing to
    // record; one that was merely off would hide the mistake.
    toggled.recorder.toggleRecording();
    toggled.scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(toggled.recorder.isRecording());
    EXPECT_EQ(toggled.changes, 0);
}

TEST(ShortcutRecorderTest, APendingHoldOutlivingTheRecorderDoesNothing) {
    ManualTimerScheduler scheduler;
    bool capturing = false;
    {
        // The functions for reading, writing and reporting a change are null, as are three of the
        // hooks, so toggling, starting a hold and destruction must all work without them.
        ShortcutRecorder recorder(ShortcutAction::dictation, nullptr, nullptr, nullptr,
                                  {[&](bool on) { capturing = on; }, nullptr, nullptr, nullptr}, scheduler);
        recorder.toggleRecording();
        EXPECT_TRUE(capturing);
        recorder.handleEvent(flagsChanged(63, kFn));
    }
    // The destructor ends the capture itself; otherwise the keys would stay captured with no
    // recorder left to release them.
    EXPECT_FALSE(capturing);
    // Moves past the 320 ms of the hold. The timer must have been cancelled or must do nothing,
    // because its recorder no longer exists.
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(scheduler.activeCount(), 0u);
}

TEST(ShortcutRecorderTest, ResetWritesTheDefaultAndLeavesRecordingAlone) {
    RecorderFixture fixture(ShortcutAction::dictateFormat);
    EXPECT_FALSE(fixture.recorder.canReset());
    // The display text alone is enough to make the combination differ from the default, so it
    // takes part in the comparison behind canReset.
    fixture.combo.display = "something else";
    EXPECT_TRUE(fixture.recorder.canReset());
    fixture.recorder.toggleRecording();
    // Reset writes through the same function as a recording and reports one change, but it does
    // not end the recording under way.
    fixture.recorder.resetToDefault();
    EXPECT_EQ(fixture.combo, KeyCombo::defaultCombo(ShortcutAction::dictateFormat));
    EXPECT_EQ(fixture.changes, 1);
    EXPECT_TRUE(fixture.recorder.isRecording());
    EXPECT_TRUE(fixture.capturing);
    EXPECT_FALSE(fixture.recorder.canReset());
}

TEST(ShortcutRecorderTest, TextsAndWarningFollowTheState) {
    RecorderFixture dictation(ShortcutAction::dictation);
    EXPECT_EQ(dictation.recorder.fieldText(), "Right Ctrl");
    EXPECT_EQ(dictation.recorder.helpText(),
              "Record a shortcut. Right Ctrl, F-keys and modifier combinations are supported.");
    // The argument says whether the key can be watched: the warning needs both a false here and a
    // shortcut that depends on it. Dictation, with Right Ctrl as default, shows it; cancel further
    // down does not.
    EXPECT_TRUE(dictation.recorder.showsUnwatchedKeyWarning(false));
    EXPECT_FALSE(dictation.recorder.showsUnwatchedKeyWarning(true));
    dictation.recorder.toggleRecording();
    EXPECT_EQ(dictation.recorder.fieldText(), "Press keys\u2026");
    EXPECT_EQ(dictation.recorder.helpText(), "Press a key combination. Esc cancels.");
    dictation.recorder.cancel();
    EXPECT_FALSE(dictation.capturing);
    EXPECT_FALSE(dictation.recorder.isRecording());

    RecorderFixture cancel(ShortcutAction::cancel);
    EXPECT_FALSE(cancel.recorder.showsUnwatchedKeyWarning(false));
}

TEST(ShortcutRecorderTest, WhereRightCtrlCannotBeBoundItIsNotRecorded) {
    RecorderFixture fixture(ShortcutAction::dictateFormat);
    // The last value, false, says that Right Ctrl cannot be bound. It changes the help text and
    // makes the recorder refuse that key both alone and with a letter. The recorder built here
    // borrows the combination, clock and beep counter of the fixture, whose own recorder stays
    // idle.
    RecorderHooks hooks{[](bool) {}, [] { return true; }, [] {}, [&fixture] { ++fixture.beeps; }, false};
    ShortcutRecorder recorder(
        ShortcutAction::dictateFormat, [&fixture] { return fixture.combo; },
        [&fixture](const KeyCombo& value) { fixture.combo = value; }, [] {}, hooks, fixture.scheduler);
    EXPECT_EQ(recorder.helpText(), "Record a shortcut. F-keys and modifier combinations are supported.");
    const KeyCombo before = fixture.combo;
    recorder.toggleRecording();
    recorder.handleEvent(flagsChanged(63, kFn));  // Right Ctrl held alone
    fixture.scheduler.advance(std::chrono::milliseconds(1000));
    recorder.handleEvent(keyDown(0, kFn, "a"));  // Right Ctrl+A
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(fixture.combo, before);
    // The single beep comes from Right Ctrl+A; holding the key alone for a whole second is passed
    // over in silence.
    EXPECT_EQ(fixture.beeps, 1);
    recorder.handleEvent(keyDown(96));  // F5 still records
    EXPECT_EQ(fixture.combo.keyCode, 96u);
}

// A false return leaves the event to the caller, so ordinary typing is not swallowed while nothing
// is being recorded.
TEST(ShortcutRecorderTest, EventsAreLeftAloneWhileIdle) {
    RecorderFixture fixture;
    EXPECT_FALSE(fixture.recorder.handleEvent(keyDown(96)));
    EXPECT_EQ(fixture.changes, 0);
}

struct TranslationCase {
    const char* name;
    // The rows give, in this order: pressed, repeated, X keycode, native modifier state, Qt
    // modifiers and Qt key.
    NativeKeyInput input;
    std::optional<RecorderKeyEvent> expected;
};

// Found by the direct comparison in the test below but not by EXPECT_EQ, whose templates look in
// the namespace of the event type and not in this unnamed one.
bool operator==(const RecorderKeyEvent& a, const RecorderKeyEvent& b) {
    return a.kind == b.kind && a.keyCode == b.keyCode && a.modifierFlags == b.modifierFlags &&
           a.characters == b.characters;
}

// X reports the modifier state from before the event, so pressing Shift arrives with 0 and must
// yield the Shift flag, while its release arrives with 0x1 and must yield 0. Both Ctrl keys set
// the same bit, 0x4; the translator has to remember which one went down. That is why the letter
// after Right Ctrl gets the function flag, the one after Left Ctrl the control flag, and why the
// rows must keep their order.
TEST(RecorderKeyTranslatorTest, NativeKeysBecomeRecorderEvents) {
    const auto shift = static_cast<std::uint32_t>(Qt::ShiftModifier);
    const auto control = static_cast<std::uint32_t>(Qt::ControlModifier);
    const auto alt = static_cast<std::uint32_t>(Qt::AltModifier);
    const auto meta = static_cast<std::uint32_t>(Qt::MetaModifier);
    // X keycodes: Escape 9, A 38, C 54, F5 71, Left Ctrl 37, Right Ctrl 105, Shift 50, Super 133.
    const std::vector<TranslationCase> cases{
        {"Escape", {true, false, 9, 0, 0, Qt::Key_Escape}, keyDown(53)},
        {"Escape with Caps Lock", {true, false, 9, 0x2, 0, Qt::Key_Escape}, keyDown(53, kCaps)},
        {"Shift+Escape", {true, false, 9, 0x1, shift, Qt::Key_Escape}, keyDown(53, kShift)},
        {"Alt+Shift+C", {true, false, 54, 0x9, alt | shift, Qt::Key_C}, keyDown(8, kOption | kShift, "c")},
        {"Super+A", {true, false, 38, 0x40, meta, Qt::Key_A}, keyDown(0, talvero::kEventFlagCommand, "a")},
        {"F5", {true, false, 71, 0, 0, Qt::Key_F5}, keyDown(96)},
        {"release of a letter", {false, false, 38, 0, 0, Qt::Key_A}, std::nullopt},
        {"Shift pressed", {true, false, 50, 0, 0, Qt::Key_Shift}, flagsChanged(56, kShift)},
        {"Shift released", {false, false, 50, 0x1, shift, Qt::Key_Shift}, flagsChanged(56, 0)},
        {"Right Ctrl pressed is Fn", {true, false, 105, 0, control, Qt::Key_Control}, flagsChanged(63, kFn)},
        {"repeated Right Ctrl", {true, true, 105, 0x4, control, Qt::Key_Control}, std::nullopt},
        {"a letter with Right Ctrl", {true, false, 38, 0x4, control, Qt::Key_A}, keyDown(0, kFn, "a")},
        {"Right Ctrl released", {false, false, 105, 0x4, control, Qt::Key_Control}, flagsChanged(63, 0)},
        {"Left Ctrl pressed", {true, false, 37, 0, 0, Qt::Key_Control}, flagsChanged(59, kControl)},
        {"Left Ctrl+C", {true, false, 54, 0x4, control, Qt::Key_C}, keyDown(8, kControl, "c")},
        {"Left Ctrl released", {false, false, 37, 0x4, control, Qt::Key_Control}, flagsChanged(59, 0)},
        {"a scan code outside the table", {true, false, 255, 0, 0, 0}, std::nullopt},
        {"no scan code", {true, false, 0, 0, 0, Qt::Key_A}, std::nullopt},
    };
    RecorderKeyTranslator translator;  // one translator: the Ctrl keys carry over from row to row
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto event = translator.translate(row.input);
        // Stops the whole test at a mismatch, which protects the dereference below and avoids
        // misleading failures in later rows that depend on the remembered Ctrl keys.
        ASSERT_EQ(event.has_value(), row.expected.has_value());
        if (event) {
            EXPECT_TRUE(*event == *row.expected);
        }
    }
}

}  // namespace
