#pragma once
// Ctrl+Q quits from wherever the keyboard is: the main window, a modal
// confirmation or the guide over it, the tray menu, a shortcut recorder
// capturing (which lets this key through). The window's own shortcut is
// blocked by a modal dialog and bound to the window, so an application-wide
// filter takes the key press no shortcut took. Main thread only.

#include <QObject>

#include <functional>

class QKeyEvent;

namespace talvero::ui {

bool isQuitKey(const QKeyEvent& key);

class QuitKey final : public QObject {
public:
    // `quit`: the Quit command. Installed on the application while this lives.
    explicit QuitKey(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> quit_;
};

}  // namespace talvero::ui
