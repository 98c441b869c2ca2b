#pragma once
// Which shortcuts the GlobalShortcuts portal reports down, heard on a thread
// of its own, so that the main thread can block until the user lets go:
// typing must not begin under a held shortcut, and the main thread's own
// event loop does not run while it types. Thread-safe. Private to the portal
// clients.

#include <QDBusConnection>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace talvero::desktop::portal {

class ShortcutReleaseWatch {
public:
    explicit ShortcutReleaseWatch(const QDBusConnection& bus);
    ~ShortcutReleaseWatch();
    ShortcutReleaseWatch(const ShortcutReleaseWatch&) = delete;
    ShortcutReleaseWatch& operator=(const ShortcutReleaseWatch&) = delete;

    // Blocks until no shortcut of `session` is down, at most `limit`; whether none is.
    bool waitForRelease(const QString& session, std::chrono::milliseconds limit);
    // The session is gone: releases it reported down will never come.
    void forget(const QString& session);

    // What the receiving thread shares with the waiters.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        // Activated and not yet deactivated: (session, shortcut id).
        std::set<std::pair<QString, QString>> down;
    };

private:
    std::shared_ptr<State> state_;
    QThread thread_;
};

}  // namespace talvero::desktop::portal
