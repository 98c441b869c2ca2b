/*
 * Tests the shortcut recorder row inside a live Qt window, checking what it records and what it
 * withholds from the rest of the application meanwhile. Each test builds a fixture whose field
 * reads and writes the fixture's combo through callbacks, starts recording by clicking the field
 * button, then sends keys to the neighbouring text edit. Results are read from the combo, the
 * counters, the edit's text and the capture flag on the shared hot-key manager. Time-based steps
 * run only when a test advances the manual scheduler.
 */
#include "talvero/ui/ShortcutRecorderField.h"

#include "talvero/HotkeyManager.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/ShortcutRecorder.h"
#include "talvero/uikit/KitButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "HotkeyTestDoubles.h"

#include <memory>

namespace {

using talvero::KeyCombo;
using talvero::ShortcutAction;

// A window with the recorder, a text field and a window shortcut, and a real
// hot-key manager with the default shortcuts registered.
struct RecorderWindow {
    explicit RecorderWindow(ShortcutAction action = ShortcutAction::cleanupSelection, bool trusted = true)
        : hotkeys(std::make_shared<talvero::HotkeyManager>(std::make_shared<uitest::AcceptingHotkeyBackend>(),
                                                           std::make_shared<uitest::NoKeysHeld>(),
                                                           std::make_shared<talvero::ManualTimerScheduler>())),
          scheduler(std::make_shared<talvero::ManualTimerScheduler>()),
          combo(KeyCombo::defaultCombo(action)) {
        // The manager has its own manual scheduler, separate from the member below, so advancing
        // scheduler in a test moves the field's timers and not the manager's.
        hotkeys->registerAll({});
        hotkeys->onPress = [this](ShortcutAction) { ++globalPresses; };
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        // The field keeps no reference to combo itself: it goes through the getter and setter, and
        // the third callback counts changes. The lambdas capture this, so a fixture must stay
        // where it was constructed.
        field = new talvero::ui::ShortcutRecorderField(
            action,
            {[this] { return combo; }, [this](const KeyCombo& value) { combo = value; }, [this] { ++changes; }},
            {hotkeys, [trusted] { return trusted; }, scheduler}, &window);
        layout->addWidget(edit);
        layout->addWidget(field);
        auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D), &window);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++windowShortcuts; });
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }

    // A key event as the window system delivers it: X keycode and modifier state.
    void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode, quint32 nativeMods = 0) {
        // The target is the edit, not the recorder, so a key is recorded only if the field
        // intercepts events meant for other widgets. As in X, modifiers describes the state before
        // this press: pressing Alt carries no modifier, and the Shift after it carries Alt.
        QKeyEvent event(type, qtKey, modifiers, scanCode, 0, nativeMods);
        QApplication::sendEvent(edit, &event);
    }

    // Members are destroyed in reverse order, so window and its child widgets go before the combo,
    // counters and manager that the field's callbacks use. Keep window declared after them.
    std::shared_ptr<talvero::HotkeyManager> hotkeys;
    std::shared_ptr<talvero::ManualTimerScheduler> scheduler;
    KeyCombo combo;
    int changes = 0;
    int globalPresses = 0;
    int windowShortcuts = 0;
    QWidget window;
    QLineEdit* edit = nullptr;
    talvero::ui::ShortcutRecorderField* field = nullptr;
};

TEST(ShortcutRecorderFieldTest, RecordsAPressedCombinationFromNativeKeys) {
    RecorderWindow fixture;
    fixture.field->fieldButton()->click();
    EXPECT_TRUE(fixture.field->isRecording());
    EXPECT_TRUE(fixture.hotkeys->isCapturingShortcut);
    EXPECT_EQ(fixture.field->fieldButton()->text(), "Press keys\u2026");

    // X keycodes: Alt 64, Shift 50, C 54, A 38.
    fixture.key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38);  // refused: a letter alone
    EXPECT_TRUE(fixture.field->isRecording());
    fixture.key(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, 64);
    fixture.key(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier, 50, 0x8);
    fixture.key(QEvent::KeyPress, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier, 54, 0x9);
    EXPECT_FALSE(fixture.field->isRecording());
    EXPECT_FALSE(fixture.hotkeys->isCapturingShortcut);
    // The stored key code is 8 although the event carried X keycode 54, so the recorder translates
    // native codes. The refused A left no trace: changes is 1, not 2.
    EXPECT_EQ(fixture.combo, (KeyCombo{8, 0xA00, "Alt+Shift+C", false, false}));
    EXPECT_EQ(fixture.changes, 1);
    EXPECT_EQ(fixture.field->fieldButton()->text(), "Alt+Shift+C");
    EXPECT_TRUE(fixture.edit->text().isEmpty());
    EXPECT_FALSE(fixture.field->resetButton()->isEnabled());  // Option+Shift+C is this action's default

    fixture.field->resetButton()->click();
    EXPECT_EQ(fixture.changes, 1);  // disabled: nothing happens
}

TEST(ShortcutRecorderFieldTest, TheFieldKeepsItsPlaceWhenTheWarningComes) {
    RecorderWindow fixture(ShortcutAction::cancel, /*trusted=*/false);
    // Lets the layout settle first; otherwise the rectangle taken below could differ for reasons
    // unrelated to the warning.
    QApplication::processEvents();
    QWidget* button = fixture.field->fieldButton();
    const QRect before(button->mapTo(&fixture.window, QPoint()), button->size());
    EXPECT_FALSE(fixture.field->showsWarning());
    fixture.field->fieldButton()->click();
    fixture.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 105);  // Right Ctrl alone needs trust
    // Nothing waits in real time: the hold completes because the field's timer falls due within
    // these 320 ms.
    fixture.scheduler->advance(std::chrono::milliseconds(320));
    // An assertion, because comparing positions proves nothing unless the warning has really
    // appeared.
    ASSERT_TRUE(fixture.field->showsWarning());
    QApplication::processEvents();
    EXPECT_EQ(QRect(button->mapTo(&fixture.window, QPoint()), button->size()), before);
    // All three stay inside the row.
    for (QWidget* part : {button, static_cast<QWidget*>(fixture.field->resetButton())}) {
        // geometry() is in the parent's coordinates, so comparing it with the field's rect()
        // relies on the buttons being direct children of the field.
        EXPECT_TRUE(fixture.field->rect().contains(part->geometry())) << part->metaObject()->className();
    }
}

TEST(ShortcutRecorderFieldTest, RightCtrlHeldRecordsFnOnTheScheduler) {
    RecorderWindow fixture(ShortcutAction::cancel, /*trusted=*/false);
    EXPECT_FALSE(fixture.field->showsWarning());
    fixture.field->fieldButton()->click();
    fixture.key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 105);
    fixture.scheduler->advance(std::chrono::milliseconds(320));
    EXPECT_FALSE(fixture.field->isRecording());
    // The action is cancel, yet the held key yields the combination that dictation has by default.
    EXPECT_EQ(fixture.combo, KeyCombo::defaultCombo(ShortcutAction::dictation));
    EXPECT_TRUE(fixture.field->showsWarning());
    EXPECT_TRUE(fixture.field->resetButton()->isEnabled());
    fixture.field->resetButton()->click();
    EXPECT_EQ(fixture.combo, KeyCombo::defaultCombo(ShortcutAction::cancel));
    // One change from recording and one from the reset, which also notifies.
    EXPECT_EQ(fixture.changes, 2);
}

TEST(ShortcutRecorderFieldTest, WhileRecordingNoShortcutOrControlSeesKeys) {
    RecorderWindow fixture;
    // A window shortcut fires only in the active window, so the baseline below depends on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.window));
    // Before: the window shortcut, typing and the global shortcuts all work.
    QTest::keyClick(fixture.edit, Qt::Key_D, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(fixture.edit, Qt::Key_X);
    // Any registered id will do, since onPress counts presses without looking at the action.
    const auto cancelID = fixture.hotkeys->registeredHotKeys().begin()->first;
    fixture.hotkeys->handleHotKey(cancelID, true);
    ASSERT_EQ(fixture.windowShortcuts, 1);
    ASSERT_EQ(fixture.edit->text(), "x");
    ASSERT_EQ(fixture.globalPresses, 1);

    fixture.field->fieldButton()->click();
    // QTest key clicks carry no native scan code, so this combination is swallowed without being
    // recorded, and recording is still on at the end.
    QTest::keyClick(fixture.edit, Qt::Key_D, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(fixture.edit, Qt::Key_X);
    // The release comes first so that the next call is a new press, not a repeat of the one still
    // held from the baseline.
    fixture.hotkeys->handleHotKey(cancelID, false);
    fixture.hotkeys->handleHotKey(cancelID, true);
    EXPECT_EQ(fixture.windowShortcuts, 1);
    EXPECT_EQ(fixture.edit->text(), "x");
    EXPECT_EQ(fixture.globalPresses, 1);
    EXPECT_TRUE(fixture.field->isRecording());

    // Escape (X keycode 9) ends it without a change; keys reach the window again.
    fixture.key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9);
    EXPECT_FALSE(fixture.field->isRecording());
    EXPECT_EQ(fixture.changes, 0);
    QTest::keyClick(fixture.edit, Qt::Key_Y);
    EXPECT_EQ(fixture.edit->text(), "xy");
}

TEST(ShortcutRecorderFieldTest, EveryWayOutClearsTheCaptureFlag) {
    {
        // Each of the first two cases has its own scope, so its window and field are gone before
        // the next fixture starts.
        RecorderWindow hidden;
        hidden.field->fieldButton()->click();
        hidden.window.hide();
        EXPECT_FALSE(hidden.field->isRecording());
        EXPECT_FALSE(hidden.hotkeys->isCapturingShortcut);
    }
    {
        RecorderWindow toggled;
        toggled.field->fieldButton()->click();
        toggled.field->fieldButton()->click();
        EXPECT_FALSE(toggled.hotkeys->isCapturingShortcut);
    }
    RecorderWindow destroyed;
    destroyed.field->fieldButton()->click();
    // Deleting a child detaches it from its parent, so window will not delete it again. The field
    // pointer dangles from here on, while hotkeys stays valid through the fixture's own shared
    // pointer.
    delete destroyed.field;
    EXPECT_FALSE(destroyed.hotkeys->isCapturingShortcut);
    QTest::keyClick(destroyed.edit, Qt::Key_Z);  // the filter went with it
    EXPECT_EQ(destroyed.edit->text(), "z");
}

}  // namespace
