#include "QtTrayAnswer.h"

#include <QMetaObject>
#include <QSystemTrayIcon>

namespace talvero::ui {

QtTrayAnswer::QtTrayAnswer(std::function<void()> answered, QObject* parent)
    : QObject(parent), answered_(std::move(answered)) {}

QtTrayAnswer::~QtTrayAnswer() = default;

void QtTrayAnswer::ask() {
    if (asked_) return;
    asked_ = true;
    thread_ = std::jthread([this] {
        // Qt settles the bus's tray as it makes any tray icon; this question
        // makes one and asks nothing of the X server, whose tray Qt follows
        // on the main thread.
        QSystemTrayIcon::supportsMessages();
        // Queued to this object: dropped if it is gone by then (it joins this thread first).
        QMetaObject::invokeMethod(
            this,
            [this] {
                settled_ = true;
                answered_();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace talvero::ui
