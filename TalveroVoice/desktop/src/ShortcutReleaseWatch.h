#pragma once
// Which shortcuts the GlobalShortcuts portal reports down, heard on a thread
// of its own, so that the main thread can block until the user lets go:
// typing must not begin under a held shortcut, and the wait runs on a worker
// while the main thread goes on. Thread-safe. Private to the portal clients.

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

    // The session whose shortcuts are waited for (empty: none, nothing is waited for).
    void setSession(const QString& session);
    // The session is gone: releases it reported down will never come.
    void forget(const QString& session);

    // What the receiving thread shares with the waiters.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        // Activated and not yet deactivated: (session, shortcut id).
        std::set<std::pair<QString, QString>> down;
        QString session;
    };
    // Blocks until no shortcut of the session is down, at most `limit`;
    // whether none is. Any thread; holds only `state`, so it may outlive the watch.
    static bool waitForRelease(const std::shared_ptr<State>& state, std::chrono::milliseconds limit);
    std::shared_ptr<State> state() const { return state_; }

private:
    std::shared_ptr<State> state_;
    QThread thread_;
};

}  // namespace talvero::desktop::portal
