#pragma once
// The shortcut recorder control: the field showing one action's shortcut
// (press it, then the keys), the warning when the combination needs the
// permission to watch keys, and the reset button. While it records, an
// application-wide event filter swallows every key event aimed at its own
// window but Ctrl+Q (Quit), so neither the window's shortcuts nor other
// controls there see them, and the global shortcuts are off; another
// window (the tray menu) keeps its keys. Leaving the screen ends a recording. Main thread only.

#include "talvero/KeyCombo.h"
#include "talvero/ShortcutAction.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;

namespace talvero {
class HotkeyManager;
class TimerScheduler;
}

namespace talvero::pages {
class ShortcutRecorder;
class RecorderKeyTranslator;
}  // namespace talvero::pages

namespace talvero::uikit {
class SymbolView;
class KitButton;
}  // namespace talvero::uikit

namespace talvero::ui {

class RecorderFieldButton;

// What the control reads and writes, supplied by its host.
struct ShortcutRecorderBinding {
    std::function<KeyCombo()> read;
    std::function<void(const KeyCombo&)> write;
    std::function<void()> onChanged;  // after every write the control makes
};

struct ShortcutRecorderServices {
    std::weak_ptr<HotkeyManager> hotkeys;           // its capture flag is set while recording
    std::function<bool()> accessibilityTrusted;     // empty: trusted
    std::shared_ptr<TimerScheduler> scheduler;    // empty: the Qt event loop
};

class ShortcutRecorderField : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorderField(ShortcutAction action, ShortcutRecorderBinding binding, ShortcutRecorderServices services,
                          QWidget* parent = nullptr);
    ~ShortcutRecorderField() override;

    bool isRecording() const;
    const pages::ShortcutRecorder& recorder() const { return *recorder_; }
    QAbstractButton* fieldButton() const;
    uikit::KitButton* resetButton() const { return reset_; }
    bool showsWarning() const;

    // Reads the combination again (the host changed it).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // `watched` is this field's window or a widget in it.
    bool inThisWindow(QObject* watched) const;
    ShortcutRecorderServices services_;
    std::shared_ptr<TimerScheduler> scheduler_;
    std::unique_ptr<pages::RecorderKeyTranslator> translator_;
    std::unique_ptr<pages::ShortcutRecorder> recorder_;
    RecorderFieldButton* field_ = nullptr;
    uikit::SymbolView* warning_ = nullptr;
    uikit::KitButton* reset_ = nullptr;
};

}  // namespace talvero::ui
