#include "talvero/HotkeyManager.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/OnboardingModel.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/OnboardingView.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include "HotkeyTestDoubles.h"
#include "ScreenTexts.h"
#include "SeededOrders.h"
#include "ShellFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <random>

namespace onboarding_view_tests {

using talvero::KeyCombo;
using talvero::ShortcutAction;
namespace ui = talvero::ui;

// The guide as the main window opens it, over a real hot-key manager.
class OnboardingViewTest : public shelltest::ShellTest {
protected:
    OnboardingViewTest() {
        // Dictation's model is installed unless a test says otherwise.
        models().states.set({{"parakeet-v3", talvero::ModelInstallState::installed()}});
        // The backend below watches keys: the permission centre says the same.
        trusted_ = true;
        permissions_.refreshStatuses();
        hotkeys_->registerAll({});
        ui::ShellContext c = ui::shellContextOver(settings_, models(), permissions_, notifications_, scheduler_, state_,
                                                  listening_, liveStatus_, appearanceVersion_);
        c.operations = log_.operations();
        c.arguments = {"talvero-voice"};
        c.hotkeys = hotkeys_;
        window_ = std::make_unique<ui::MainWindow>(std::move(c));
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->show();
    }

    ui::OnboardingView& guide() { return *window_->onboarding(); }
    void toTriggerStep() {
        guide().primaryButton()->click();  // welcome
        guide().primaryButton()->click();  // microphone, granted
        ASSERT_EQ(guide().model().step(), 2);
    }
    // A key as the window system delivers it: X keycode and modifier state.
    void key(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode, quint32 nativeMods = 0) {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, nativeMods);
        QApplication::sendEvent(&guide(), &event);
    }
    long registrations() const { return std::count(log_.calls.begin(), log_.calls.end(), "registerHotkeys"); }

    std::shared_ptr<talvero::ManualTimerScheduler> scheduler_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::HotkeyManager> hotkeys_ = std::make_shared<talvero::HotkeyManager>(
        std::make_shared<uitest::AcceptingHotkeyBackend>(), std::make_shared<uitest::NoKeysHeld>(),
        std::make_shared<talvero::ManualTimerScheduler>());
    platform::Observable<talvero::RecordingState> state_;
    platform::Observable<bool> listening_{false};
    platform::Observable<std::string> liveStatus_{std::string("Off")};
    platform::Observable<int> appearanceVersion_{0};
    std::unique_ptr<ui::MainWindow> window_;
};

TEST_F(OnboardingViewTest, TheRecorderStoresTheDictationShortcutAndTheBadgeAndReadyStepFollow) {
    EXPECT_EQ(guide().recorderField(), nullptr);
    toTriggerStep();
    ui::ShortcutRecorderField* field = guide().recorderField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(guide().shortcutBadge()->keys(), QStringList{"Right Ctrl"});

    field->fieldButton()->click();
    EXPECT_TRUE(hotkeys_->isCapturingShortcut);
    // A change elsewhere while recording updates the card but keeps the recording.
    settings_.pushToTalk.set(true);
    EXPECT_EQ(guide().recorderField(), field);
    EXPECT_TRUE(field->isRecording());
    EXPECT_TRUE(hotkeys_->isCapturingShortcut);

    // X keycodes: Alt 64, Shift 50, D 40; the D key's code is 2 in KeyCombo's numbering.
    key(Qt::Key_Alt, Qt::NoModifier, 64);
    key(Qt::Key_Shift, Qt::AltModifier, 50, 0x8);
    key(Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier, 40, 0x9);
    const KeyCombo recorded{2, 0xA00, "Alt+Shift+D", false, false};
    EXPECT_FALSE(field->isRecording());
    EXPECT_FALSE(hotkeys_->isCapturingShortcut);
    EXPECT_EQ(settings_.keyCombo(ShortcutAction::dictation), recorded);
    EXPECT_EQ(registrations(), 1);
    EXPECT_EQ(guide().recorderField(), field);
    EXPECT_EQ(guide().shortcutBadge()->keys(), (QStringList{"Alt", "Shift", "D"}));
    EXPECT_EQ(field->fieldButton()->text(), "Alt+Shift+D");

    guide().primaryButton()->click();
    guide().primaryButton()->click();
    ASSERT_EQ(guide().model().step(), 4);
    EXPECT_EQ(guide().recorderField(), nullptr);
    EXPECT_NE(guide().model().stepText().subtitle.find("Press Alt+Shift+D in any app"), std::string::npos);
}

// The steps' disc symbols show their icon white on the accent or green in
// both modes: in dark the icon must not show the dark canvas through the disc.
TEST_F(OnboardingViewTest, TheStepsDiscGlyphsAreWhiteInBothModes) {
    namespace kit = talvero::uikit;
    for (auto mode : {kit::AppearanceMode::light, kit::AppearanceMode::dark}) {
        kit::setCurrentAppearanceMode(mode);
        const QColor canvas = kit::Palette::canvas();
        int discs = 0;
        while (guide().model().step() > 0) guide().model().goBack();
        for (int step = 0; step < talvero::pages::OnboardingModel::stepCount; ++step) {
            // Each step is built anew in the mode set now.
            if (step == 0) {
                guide().model().advance();
                guide().model().goBack();
            } else {
                guide().model().advance();
            }
            const QString name = QString::fromStdString(guide().model().stepText().symbol);
            const kit::SymbolSpec* spec = kit::findSymbol(name);
            ASSERT_NE(spec, nullptr);
            if (!spec->disc) continue;
            ++discs;
            SCOPED_TRACE(name.toStdString() + (mode == kit::AppearanceMode::dark ? " (dark)" : " (light)"));
            kit::SymbolView* symbol = nullptr;
            for (auto* view : guide().findChildren<kit::SymbolView*>()) {
                if (view->symbol() == name) symbol = view;
            }
            ASSERT_NE(symbol, nullptr);
            const QImage image = symbol->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Inside the disc: the disc's colour or white, never the canvas.
            int white = 0;
            int canvasLike = 0;
            const QPointF centre(image.width() / 2.0, image.height() / 2.0);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (QLineF(centre, QPointF(x + 0.5, y + 0.5)).length() > image.width() * 0.38) continue;
                    const QColor pixel = image.pixelColor(x, y);
                    white += pixel.lightness() > 245;
                    canvasLike += std::abs(pixel.red() - canvas.red()) + std::abs(pixel.green() - canvas.green()) +
                                      std::abs(pixel.blue() - canvas.blue()) < 30;
                }
            }
            EXPECT_GT(white, 20);
            // (The light canvas is nearly white: only the dark one can be told apart.)
            if (mode == kit::AppearanceMode::dark) EXPECT_EQ(canvasLike, 0);
        }
        EXPECT_EQ(discs, 4);
    }
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
}

TEST_F(OnboardingViewTest, AStoredFnShowsAsRightCtrlOnTheTriggerAndReadySteps) {
    settings_.setShortcuts({{"dictation", KeyCombo{63, 0x800000, "Fn", true, true}}});  // as older versions stored it
    toTriggerStep();
    EXPECT_EQ(guide().shortcutBadge()->keys(), QStringList{"Right Ctrl"});
    EXPECT_EQ(guide().recorderField()->fieldButton()->text(), "Right Ctrl");
    QStringList buttons;
    for (const auto* button : guide().findChildren<talvero::uikit::KitButton*>()) buttons << button->text();
    EXPECT_TRUE(buttons.contains("Use Right Ctrl"));
    EXPECT_EQ(uitest::foreignTexts(guide()).join(" | ").toStdString(), "");

    guide().primaryButton()->click();
    guide().primaryButton()->click();
    ASSERT_EQ(guide().model().step(), 4);
    QApplication::processEvents();
    EXPECT_TRUE(uitest::shownTexts(guide()).contains(
        "Press Right Ctrl in any app and start talking. Press again or release to paste. Esc cancels."));
    EXPECT_EQ(uitest::foreignTexts(guide()).join(" | ").toStdString(), "");
}

// A failed install says why on the engine card, next to Retry, and the
// last step says a model is still needed instead of "You're ready.".
TEST_F(OnboardingViewTest, TheEngineCardSaysWhyAnInstallFailedAndTheLastStepWhatIsStillNeeded) {
    const std::string why = "There is not enough free space on this computer for the model. Free up some disk space, "
                            "then press Retry.";
    models().states.set({{"parakeet-v3", talvero::ModelInstallState::failed(why)}});
    toTriggerStep();
    guide().primaryButton()->click();
    ASSERT_EQ(guide().model().step(), 3);
    QApplication::processEvents();
    QStringList buttons;
    for (const auto* button : guide().findChildren<talvero::uikit::KitButton*>()) {
        if (!button->isHidden()) buttons << button->text();
    }
    EXPECT_TRUE(buttons.contains("Retry"));
    EXPECT_TRUE(uitest::shownTexts(guide()).contains(QString::fromStdString(why)));

    guide().primaryButton()->click();
    ASSERT_EQ(guide().model().step(), 4);
    QApplication::processEvents();
    const QStringList shown = uitest::shownTexts(guide());
    EXPECT_TRUE(shown.contains("Almost ready."));
    EXPECT_FALSE(shown.contains("You\u2019re ready."));
    EXPECT_TRUE(shown.contains(QString::fromStdString("Parakeet TDT v3 did not install; Retry is on the Models page. " + why +
                                                      " Then press Right Ctrl in any app and start talking.")))
        << shown.join(" | ").toStdString();

    models().states.set({{"parakeet-v3", talvero::ModelInstallState::installed()}});
    QApplication::processEvents();
    EXPECT_TRUE(uitest::shownTexts(guide()).contains("You\u2019re ready."));
}

TEST_F(OnboardingViewTest, RightCtrlHeldOnTheShellsTimerRecordsFn) {
    settings_.setShortcuts({{"dictation", KeyCombo{2, 0xA00, "\u2325 \u21E7 D", false, false}}});
    toTriggerStep();
    ui::ShortcutRecorderField* field = guide().recorderField();
    ASSERT_NE(field, nullptr);
    field->fieldButton()->click();
    key(Qt::Key_Control, Qt::NoModifier, 105);  // Right Ctrl: the Fn key
    scheduler_->advance(std::chrono::milliseconds(319));
    EXPECT_TRUE(field->isRecording());
    scheduler_->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(field->isRecording());
    EXPECT_EQ(settings_.keyCombo(ShortcutAction::dictation), KeyCombo::defaultCombo(ShortcutAction::dictation));
    EXPECT_EQ(registrations(), 1);
    EXPECT_EQ(guide().shortcutBadge()->keys(), QStringList{"Right Ctrl"});
}

TEST_F(OnboardingViewTest, LeavingTheStepWhileRecordingTurnsTheGlobalShortcutsBackOn) {
    toTriggerStep();
    guide().recorderField()->fieldButton()->click();
    ASSERT_TRUE(hotkeys_->isCapturingShortcut);
    guide().backButton()->click();
    EXPECT_EQ(guide().model().step(), 1);
    EXPECT_EQ(guide().recorderField(), nullptr);
    EXPECT_FALSE(hotkeys_->isCapturingShortcut);
    EXPECT_EQ(settings_.keyCombo(ShortcutAction::dictation), KeyCombo::defaultCombo(ShortcutAction::dictation));
    EXPECT_EQ(registrations(), 0);
}

namespace {

// The texts the guide shows now, and the button with `text` (null: none).
QStringList shownTexts(QWidget& guide) {
    // A new step's widgets show, and the last step's go, on the next turns of the loop.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (const QLabel* label : guide.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&guide)) texts << label->text();
    }
    return texts;
}

talvero::uikit::KitButton* buttonNamed(QWidget& guide, const QString& text) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* button : guide.findChildren<talvero::uikit::KitButton*>()) {
        if (button->isVisibleTo(&guide) && button->text() == text) return button;
    }
    return nullptr;
}

}  // namespace

// The microphone step's buttons each do something the user sees: while no
// sound server answers, "Check microphone" says what each check found and
// when, and no sound settings are offered (they cannot help); once it
// answers, "Open Sound settings" opens them.
TEST_F(OnboardingViewTest, TheMicrophoneStepsButtonsEachShowSomething) {
    access_ = platform::audio::CaptureAccess::noServer;
    permissions_.refreshStatuses();
    guide().model().setDateEnvironment({"en_US", "UTC", [] { return talvero::pages::TimePoint(std::chrono::hours(10)); }});
    guide().primaryButton()->click();  // welcome
    ASSERT_EQ(guide().model().step(), 1);
    EXPECT_TRUE(shownTexts(guide()).contains("No sound server is running."));
    EXPECT_EQ(buttonNamed(guide(), "Open Sound settings"), nullptr);
    guide().primaryButton()->click();
    EXPECT_EQ(guide().model().step(), 1);
    EXPECT_TRUE(shownTexts(guide()).contains("Checked at 10:00:00\u202FAM: no sound server is running."))
        << shownTexts(guide()).join(" | ").toStdString();
    EXPECT_TRUE(settingsOpened_.empty());

    access_ = platform::audio::CaptureAccess::granted;
    permissions_.refreshStatuses();
    auto* open = buttonNamed(guide(), "Open Sound settings");
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(settingsOpened_, std::vector<std::string>{"sound"});
}

// A press on the guide's step buttons, by the pointer, by Space or as an
// accessibility press (held down a moment, then clicked), while the model
// changes under it 0-3 times at any moment (as the microphone's state does
// every second while the sound server is stuck): the press does what its
// button says, and the step shown is then the model's.
// TV_GUIDE_PRESS_SEED and TV_GUIDE_PRESS_ORDERS pick the presses.
TEST_F(OnboardingViewTest, APressDoesWhatItsButtonSaysWhileTheGuideChangesUnderIt) {
    guide().show();
    auto& model = guide().model();
    const auto settle = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const tvtest::SeededOrders orders("TV_GUIDE_PRESS", 24);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937 draw(static_cast<std::mt19937::result_type>(seed));
        while (model.step() > 0) model.goBack();
        const int from = static_cast<int>(draw() % 4);
        for (int i = 0; i < from; ++i) model.advance();
        settle();
        const bool back = from > 0 && draw() % 2 == 0;
        QAbstractButton* button = back ? static_cast<QAbstractButton*>(buttonNamed(guide(), "Back"))
                                       : guide().primaryButton();
        const int changes = static_cast<int>(draw() % 4);
        enum class Press { pointer, space, accessibility } const how = static_cast<Press>(draw() % 3);
        const char* const hows[] = {"pointer", "Space", "accessibility"};
        SCOPED_TRACE("TV_GUIDE_PRESS_SEED=" + std::to_string(seed) + ": step " + std::to_string(from) +
                     (back ? " Back" : " primary") + " by " + hows[static_cast<int>(how)] + ", " +
                     std::to_string(changes) + " change(s) under it");
        ASSERT_NE(button, nullptr);
        const int expected = back ? from - 1 : from + 1;
        const QPoint at = button->mapTo(&guide(), button->rect().center());
        const auto changeUnderIt = [&] {
            for (int i = 0; i < changes; ++i) {
                Q_EMIT model.changed();
                settle();
            }
        };
        switch (how) {
            case Press::pointer: {
                QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
                changeUnderIt();
                // The release lands on whatever is under the pointer now.
                QWidget* under = guide().childAt(at);
                while (under && !qobject_cast<QAbstractButton*>(under)) under = under->parentWidget();
                ASSERT_NE(under, nullptr);
                QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(&guide(), at));
                break;
            }
            case Press::space: {
                button->setFocus();
                QTest::keyPress(button, Qt::Key_Space);
                changeUnderIt();
                QWidget* focused = guide().focusWidget();
                QTest::keyRelease(focused ? focused : &guide(), Qt::Key_Space);
                break;
            }
            case Press::accessibility:
                button->animateClick();
                changeUnderIt();
                break;
        }
        EXPECT_TRUE(tvtest::eventually(
            [&] {
                settle();
                return model.step() == expected;
            },
            std::chrono::seconds(5)))
            << "at step " << model.step();
        settle();
        EXPECT_EQ(guide().primaryButton()->text().toStdString(), model.primaryButtonTitle());
        if (HasFailure()) return;
    }
}

}  // namespace onboarding_view_tests
