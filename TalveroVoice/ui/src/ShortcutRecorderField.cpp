/*
 * Records a keyboard shortcut in place. A click on the field toggles recording; while it runs, an
 * event filter on the whole application passes key events through the translator to the recorder,
 * which installs and removes that filter through its hooks. The recorder holds the state and
 * refresh copies it to the widgets, so a refresh has to follow each change.
 */
#include "talvero/ui/ShortcutRecorderField.h"

#include "talvero/HotkeyManager.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/pages/RecorderKeyTranslator.h"
#include "talvero/pages/ShortcutRecorder.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include "QuitKey.h"
#include "RecorderFieldButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

namespace talvero::ui {

ShortcutRecorderField::ShortcutRecorderField(ShortcutAction action, ShortcutRecorderBinding binding,
                                             ShortcutRecorderServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      scheduler_(services_.scheduler ? services_.scheduler : std::make_shared<desktop::QtTimerScheduler>()),
      translator_(std::make_unique<pages::RecorderKeyTranslator>()) {
    pages::RecorderHooks hooks;
    // The weak pointer is locked at each call, so the hook does not keep the manager alive and
    // does nothing once it is gone.
    hooks.setCapturing = [hotkeys = services_.hotkeys](bool on) {
        if (auto manager = hotkeys.lock()) manager->isCapturingShortcut = on;
    };
    hooks.installMonitor = [this] {
        // Clears what the translator kept from an earlier recording before new keys arrive.
        translator_->reset();
        qApp->installEventFilter(this);
        return true;
    };
    hooks.removeMonitor = [this] { qApp->removeEventFilter(this); };
    hooks.beep = [] { QApplication::beep(); };
    if (const auto hotkeys = services_.hotkeys.lock()) {
        hooks.rightCtrlWatched = !hotkeys->desktopBindsKeys() && !hotkeys->unavailableMessage();
    }
    auto onChanged = [this, changed = std::move(binding.onChanged)] {
        if (changed) changed();
        refresh();
    };
    // Made before the widgets, while its change callback ends in refresh, which uses them; nothing
    // may change the recorder until they exist. It also refers to the scheduler, which must
    // outlive it.
    recorder_ = std::make_unique<pages::ShortcutRecorder>(action, std::move(binding.read), std::move(binding.write),
                                                          std::move(onChanged), std::move(hooks), *scheduler_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    field_ = new RecorderFieldButton(this);
    warning_ = new uikit::SymbolView("exclamationmark.triangle", 9, uikit::Palette::warningText(), uikit::FontWeight::regular,
                                     this);
    reset_ = uikit::KitButton::icon("arrow.counterclockwise", 26, "Reset to default", this);
    row->addWidget(field_, 0, Qt::AlignVCenter);
    row->addWidget(warning_, 0, Qt::AlignVCenter);
    row->addWidget(reset_, 0, Qt::AlignVCenter);
    // The warning keeps its place while hidden, so the field never moves
    // when it comes and goes; the row grows past 190 to hold all three.
    QSizePolicy keepPlace = warning_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    warning_->setSizePolicy(keepPlace);
    // Three widgets have two gaps, 16 pixels at this spacing. Widths of 140, 12 and 26 would give
    // 194, while a field of 120 would give 174 and so be raised to 190.
    setFixedWidth(std::max(190, field_->minimumWidth() + warning_->sizeHint().width() + reset_->sizeHint().width() +
                                    2 * row->spacing()));

    connect(field_, &QAbstractButton::clicked, this, [this] {
        recorder_->toggleRecording();
        refresh();
    });
    connect(reset_, &QAbstractButton::clicked, this, [this] { recorder_->resetToDefault(); });
    refresh();
}

ShortcutRecorderField::~ShortcutRecorderField() {
    // The recorder's guard removes the filter and clears the capture flag.
    recorder_.reset();
}

bool ShortcutRecorderField::isRecording() const { return recorder_->isRecording(); }
QAbstractButton* ShortcutRecorderField::fieldButton() const { return field_; }
// Asks for the warning's own hidden flag, so the answer also holds while the window is not on
// screen.
bool ShortcutRecorderField::showsWarning() const { return !warning_->isHidden(); }

void ShortcutRecorderField::refresh() {
    const auto hotkeys = services_.hotkeys.lock();
    // Where the desktop binds the keys, the field shows what it bound.
    std::optional<std::string> desktopKeys;
    // Left empty during recording, so that the recorder's own text shows then.
    if (hotkeys && !recorder_->isRecording()) desktopKeys = pages::desktopShortcutText(recorder_->action(), *hotkeys);
    field_->setRecording(recorder_->isRecording());
    field_->setText(QString::fromStdString(desktopKeys.value_or(recorder_->fieldText())));
    field_->setToolTip(QString::fromStdString(recorder_->helpText()));
    // With no function to ask, access counts as given.
    const bool trusted = services_.accessibilityTrusted ? services_.accessibilityTrusted() : true;
    warning_->setVisible(recorder_->showsUnwatchedKeyWarning(trusted));
    warning_->setToolTip(QString::fromStdString(hotkeys ? hotkeys->unwatchedKeyMessage()
                                                        : HotkeyBackend::unwatchedKeyText));
    reset_->setEnabled(recorder_->canReset());
}

bool ShortcutRecorderField::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Quit still quits, and keys meant for another window (the tray menu, a
    // confirmation) work there.
    if (isQuitKey(*key) || !inThisWindow(watched)) return QWidget::eventFilter(watched, event);
    // An accepted override keeps the window's shortcuts from firing.
    event->accept();
    // Qt sends the same key again as a KeyPress, which is the one recorded; handling both would
    // count it twice.
    if (type == QEvent::ShortcutOverride) return true;
    pages::NativeKeyInput input;
    input.press = type == QEvent::KeyPress;
    input.autoRepeat = key->isAutoRepeat();
    input.nativeScanCode = key->nativeScanCode();
    input.nativeModifiers = key->nativeModifiers();
    input.qtModifiers = static_cast<std::uint32_t>(key->modifiers().toInt());
    input.qtKey = key->key();
    if (const auto translated = translator_->translate(input)) {
        recorder_->handleEvent(*translated);
        refresh();
    }
    // Swallowed even when the translator made nothing of it, so keys typed while recording do not
    // reach the focused widget.
    return true;
}

// The application's filter sees a key first at the QWindow and then at the widget, so both kinds
// are matched. Any other object counts as outside.
bool ShortcutRecorderField::inThisWindow(QObject* watched) const {
    if (const auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() == window();
    if (const auto* shown = qobject_cast<QWindow*>(watched)) return shown == window()->windowHandle();
    return false;
}

void ShortcutRecorderField::hideEvent(QHideEvent* event) {
    if (recorder_->isRecording()) {
        // Without this the filter would go on taking keys for a field that is no longer shown.
        recorder_->cancel();
        refresh();
    }
    QWidget::hideEvent(event);
}

}  // namespace talvero::ui
