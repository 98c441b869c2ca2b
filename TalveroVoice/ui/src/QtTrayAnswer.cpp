#include "QtTrayAnswer.h"

#include <QMetaObject>
#include <QSystemTrayIcon>

#include <mutex>

namespace talvero::ui {

// Who hears the answer: the object while it lives, nobody after.
struct QtTrayAnswer::Listener {
    std::mutex mutex;
    QtTrayAnswer* owner = nullptr;
    bool done = false;  // the question has ended
};

QtTrayAnswer::QtTrayAnswer(std::function<void()> answered, QObject* parent)
    : QObject(parent), answered_(std::move(answered)), listener_(std::make_shared<Listener>()) {
    listener_->owner = this;
}

QtTrayAnswer::~QtTrayAnswer() {
    bool done = false;
    {
        const std::lock_guard lock(listener_->mutex);
        listener_->owner = nullptr;
        done = listener_->done;
    }
    if (!thread_.joinable()) return;
    // Ended, or past the point of telling anyone: nothing to wait for.
    if (done) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

void QtTrayAnswer::ask() {
    if (asked_) return;
    asked_ = true;
    thread_ = std::thread([listener = listener_] {
        // Qt settles the bus's tray as it makes any tray icon; this question
        // makes one and asks nothing of the X server, whose tray Qt follows
        // on the main thread.
        QSystemTrayIcon::supportsMessages();
        const std::lock_guard lock(listener->mutex);
        listener->done = true;
        // Posted while the object cannot go (its destructor takes the lock);
        // a queued call to an object deleted before it runs is dropped.
        if (QtTrayAnswer* owner = listener->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner] {
                    owner->settled_ = true;
                    owner->answered_();
                },
                Qt::QueuedConnection);
        }
    });
}

}  // namespace talvero::ui
