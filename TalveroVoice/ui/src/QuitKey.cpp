/*
 * An event filter on the application object compares key presses with Ctrl+Q, runs the callback
 * and swallows the press.
 */
#include "QuitKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace talvero::ui {

bool isQuitKey(const QKeyEvent& key) {
    // Only the keypad flag is ignored; the rest must equal Ctrl exactly, so Ctrl+Shift+Q does not
    // quit.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_Q && modifiers == Qt::ControlModifier;
}

QuitKey::QuitKey(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    QCoreApplication::instance()->installEventFilter(this);
}

QuitKey::~QuitKey() {
    // The application may already be gone, and instance() is then null.
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool QuitKey::eventFilter(QObject* watched, QEvent* event) {
    // Seen once per press: by the window it went to, before its widgets.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched) &&
        isQuitKey(*static_cast<QKeyEvent*>(event)) && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        if (quit_) quit_();
        // Consumed even when no callback was given.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace talvero::ui
