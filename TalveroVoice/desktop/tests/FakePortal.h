#pragma once
// A stand-in for the desktop portal on a private session bus: the
// GlobalShortcuts and RemoteDesktop interfaces with the request/response
// pattern, and the answers a real backend gives but a headless desktop will
// not: a refusal, a consent still pending, a backend that restarts. It
// answers on a thread of its own, so the code under test may block on it.
// What it saw is read under a lock.

#include <QDBusConnection>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace desktoptest {

class FakePortalObject;
class FakeBackendObject;

class FakePortal {
public:
    struct Interfaces {
        bool globalShortcuts = true;
        bool remoteDesktop = true;
    };

    // How BindShortcuts answers.
    enum class Binding {
        preferred,  // binds each preferred trigger (unless refused by id)
        none,       // success with an empty list, as KDE answers
        cancelled,  // the user cancelled the desktop's dialog
        pending,    // the dialog stays open until answerPendingBind()
    };

    FakePortal(const std::string& busAddress, Interfaces interfaces);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ready() const { return ready_; }

    // ---- what the test sets ------------------------------------------------
    void setBinding(Binding binding);
    // As KDE: CreateSession binds the shortcuts its options carry and answers with them.
    void bindAtCreateSession(bool bind);
    void refuseShortcut(const QString& id);
    // Answers a pending BindShortcuts with the preferred triggers.
    void answerPendingBind();
    // The user assigns `keys` to `id` in the desktop's settings (ShortcutsChanged).
    void assignKeys(const QString& id, const QString& keys);
    // `stamp`: the desktop's time of the key event in ms (0: none given).
    void activate(const QString& shortcutID, std::uint64_t stamp = 0);
    void deactivate(const QString& shortcutID, std::uint64_t stamp = 0);
    void closeShortcutSession();

    void refuseRemoteDesktop(bool refuse);
    // Start hands out no restore token (a RemoteDesktop of version 1).
    void giveNoTokens(bool none);
    // Start waits until answerPendingStart().
    void holdStart(bool hold);
    void answerPendingStart();
    // Key calls fail from this many on (negative: never).
    void failKeysAfter(int calls);
    // The backend dies (restartBackend) once it has passed on this many more
    // keys: a press may have reached the compositor and its release not.
    void restartBackendAfterKeys(int keys);
    // The key call that makes `keys` keys taken is answered `late` later.
    void answerLateAt(int keys, std::chrono::milliseconds late);
    // The backend passes on the key that makes `keys` keys taken `late` after
    // the portal answered it: its first answer after that key comes then.
    void passOnLateAt(int keys, std::chrono::milliseconds late);
    // Ends the last RemoteDesktop session, as when the user revokes it.
    void closeRemoteSession();
    // The portal's backend leaves the bus and comes back: every session is
    // gone without a Closed signal, and keys for them are dropped unseen.
    void restartBackend();
    // The next `count` CreateSession calls (either interface) fail with
    // code 2, as a backend just started answers until it is ready.
    void refuseSessions(int count);
    // CreateSession calls that failed so.
    int sessionsRefused() const;

    // ---- what it saw -------------------------------------------------------
    // The triggers of the last BindShortcuts, by shortcut id.
    std::map<QString, QString> boundTriggers() const;
    // The descriptions of the last BindShortcuts (what the desktop's dialog shows), by shortcut id.
    std::map<QString, QString> boundDescriptions() const;
    int bindCalls() const;
    // Every GlobalShortcuts CreateSession: its session_handle_token and the shortcut ids its options carried.
    std::vector<std::pair<QString, std::vector<QString>>> shortcutSessions() const;
    // The restore token of every SelectDevices, empty when none was given.
    std::vector<QString> restoreTokensGiven() const;
    // Starts at which the user was asked (no valid restore token).
    int dialogs() const;
    // RemoteDesktop sessions started.
    int remoteStarts() const;
    // The token the last granted start handed out.
    QString currentToken() const;
    // Every key event taken: evdev code and pressed.
    std::vector<std::pair<int, bool>> keys() const;

private:
    friend class FakePortalObject;
    friend class FakeBackendObject;
    struct Pending {
        QString path;          // the request object
        QVariantMap results;   // what it will answer
    };
    struct State {
        Binding binding = Binding::preferred;
        bool bindAtCreateSession = false;
        std::set<QString> refusedShortcuts;
        std::map<QString, QString> boundTriggers;
        std::map<QString, QString> boundDescriptions;
        std::map<QString, QString> desktopKeys;  // what the desktop has bound now
        int bindCalls = 0;
        std::vector<std::pair<QString, std::vector<QString>>> shortcutSessions;
        std::optional<Pending> pendingBind;
        bool refuseRemoteDesktop = false;
        int refuseSessions = 0;
        int sessionsRefused = 0;
        bool noTokens = false;
        bool holdStart = false;
        std::optional<Pending> pendingStart;
        int failKeysAfter = -1;
        int restartAfterKeys = -1;  // the number of keys taken at which the backend dies
        int lateAt = -1;            // the number of keys taken whose answer is late
        std::chrono::milliseconds late{};
        int passOnLateAt = -1;      // the number of keys taken that the backend passes on late
        std::chrono::milliseconds passOnLate{};
        std::vector<QString> restoreTokensGiven;
        int dialogs = 0;
        int remoteStarts = 0;
        int tokensIssued = 0;
        QString currentToken;
        QString shortcutsSession;
        QString remoteSession;
        std::set<QString> portalSessions;  // session objects the portal holds (until closed)
        std::set<QString> liveSessions;    // what the backend knows
        std::vector<std::pair<int, bool>> keys;
    };
    void sendShortcutSignal(const char* member, const QString& shortcutID, std::uint64_t stamp);
    void sendResponse(const Pending& pending);
    void ownBackendName();
    void dropBackend();

    mutable std::mutex mutex_;
    State state_;
    Interfaces interfaces_;
    QString address_;
    QString connectionName_;
    QString backendConnectionName_;
    int backendGeneration_ = 0;
    QThread thread_;
    FakePortalObject* object_ = nullptr;
    FakeBackendObject* backendObject_ = nullptr;  // the backend's portal object, on the same thread
    bool ready_ = false;
};

}  // namespace desktoptest
