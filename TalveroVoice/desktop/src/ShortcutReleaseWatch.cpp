/*
 * Keeps the set of shortcuts reported down and lets a caller wait until the current session has
 * none. The bus signals reach a receiver object living on the watch's own thread; it edits the set
 * under the mutex and wakes the waiters, which test the set again. The receiver and the waiters
 * share the state through a shared_ptr, so neither depends on the watch object still existing.
 */
#include "ShortcutReleaseWatch.h"

#include "PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>

#include <algorithm>

namespace talvero::desktop::portal {

namespace {

constexpr const char* globalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// Lives on the watch's thread, where the bus delivers the signals.
class ReleaseReceiver final : public QObject {
    Q_OBJECT
public:
    explicit ReleaseReceiver(std::shared_ptr<ShortcutReleaseWatch::State> state) : state_(std::move(state)) {}

public Q_SLOTS:
    void onActivated(const QDBusMessage& message) { note(message, true); }
    void onDeactivated(const QDBusMessage& message) { note(message, false); }
    // A backend that leaves takes its sessions along: no release will come
    // for what they reported down. Heard here, in order with the signals.
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString&) {
        // An empty old owner means the name was just taken, so no earlier backend left presses
        // behind.
        if (oldOwner.isEmpty() || !servesThePortal(name)) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->down.clear();
        }
        state_->changed.notify_all();
    }

private:
    // The key is the session path with the shortcut id, so equal ids in two sessions stay apart. A
    // message with fewer than two arguments is dropped.
    void note(const QDBusMessage& message, bool pressed) {
        const auto arguments = message.arguments();
        if (arguments.size() < 2) return;
        const std::pair key{arguments.at(0).value<QDBusObjectPath>().path(), arguments.at(1).toString()};
        {
            std::lock_guard lock(state_->mutex);
            // One release ends any number of presses (a desktop may repeat Activated).
            if (pressed) {
                state_->down.insert(key);
            } else {
                state_->down.erase(key);
            }
        }
        state_->changed.notify_all();
    }

    std::shared_ptr<ShortcutReleaseWatch::State> state_;
};

}  // namespace

ShortcutReleaseWatch::ShortcutReleaseWatch(const QDBusConnection& bus) : state_(std::make_shared<State>()) {
    thread_.setObjectName("shortcut releases");
    auto* receiver = new ReleaseReceiver(state_);
    // Must come before the connects, so that the slots run on the watch's thread; an object with a
    // parent could not be moved.
    receiver->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, receiver, &QObject::deleteLater);
    thread_.start();
    QDBusConnection connection(bus);
    connection.connect(serviceName, objectPath, globalShortcutsInterface, "Activated", receiver,
                       SLOT(onActivated(QDBusMessage)));
    connection.connect(serviceName, objectPath, globalShortcutsInterface, "Deactivated", receiver,
                       SLOT(onDeactivated(QDBusMessage)));
    connection.connect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                       receiver, SLOT(onOwnerChanged(QString, QString, QString)));
}

ShortcutReleaseWatch::~ShortcutReleaseWatch() {
    // Ending the event loop emits finished, which deletes the receiver; the wait is needed because
    // a QThread must not be destroyed while it runs.
    thread_.quit();
    thread_.wait();
}

bool ShortcutReleaseWatch::waitForRelease(const std::shared_ptr<State>& state, std::chrono::milliseconds limit) {
    // Reads the session afresh at each wake, so setSession, forget or a vanished backend can all
    // end a wait that is under way.
    const auto noneDown = [&] {
        return state->session.isEmpty() ||
               std::none_of(state->down.begin(), state->down.end(),
                            [&](const auto& entry) { return entry.first == state->session; });
    };
    std::unique_lock lock(state->mutex);
    // Yields the condition's value when time runs out: false if a shortcut is still down after the
    // limit.
    return state->changed.wait_for(lock, limit, noneDown);
}

void ShortcutReleaseWatch::setSession(const QString& session) {
    {
        std::lock_guard lock(state_->mutex);
        state_->session = session;
    }
    state_->changed.notify_all();
}

void ShortcutReleaseWatch::forget(const QString& session) {
    {
        std::lock_guard lock(state_->mutex);
        std::erase_if(state_->down, [&](const auto& entry) { return entry.first == session; });
    }
    state_->changed.notify_all();
}

}  // namespace talvero::desktop::portal

#include "ShortcutReleaseWatch.moc"
