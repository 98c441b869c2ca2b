#pragma once
// A stand-in for the desktop portal on a private session bus: the
// GlobalShortcuts and RemoteDesktop interfaces with the request/response
// pattern, restore tokens that a later start may reuse, and signals the test
// fires. It answers on a thread of its own, so the code under test may block
// on it. What it saw is read under a lock.

#include <QDBusConnection>
#include <QString>
#include <QThread>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace desktoptest {

class FakePortalObject;

class FakePortal {
public:
    struct Interfaces {
        bool globalShortcuts = true;
        bool remoteDesktop = true;
    };

    FakePortal(const std::string& busAddress, Interfaces interfaces);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ready() const { return ready_; }

    // ---- what the test sets ------------------------------------------------
    void refuseRemoteDesktop(bool refuse);
    // NotifyKeyboardKeysym fails from this many calls on (negative: never).
    void failKeysAfter(int calls);
    void refuseShortcut(const QString& id);
    void activate(const QString& shortcutID);
    void deactivate(const QString& shortcutID);
    // Ends the last RemoteDesktop session, as when the user revokes it.
    void closeRemoteSession();

    // ---- what it saw -------------------------------------------------------
    // The triggers of the last BindShortcuts, by shortcut id.
    std::map<QString, QString> boundTriggers() const;
    // The descriptions of the last BindShortcuts (what the desktop's dialog shows), by shortcut id.
    std::map<QString, QString> boundDescriptions() const;
    int bindCalls() const;
    // The restore token of every SelectDevices, empty when none was given.
    std::vector<QString> restoreTokensGiven() const;
    // Starts at which the user was asked (no valid restore token).
    int dialogs() const;
    // The token the last granted start handed out.
    QString currentToken() const;
    // Every key event: keysym and pressed.
    std::vector<std::pair<int, bool>> keys() const;

private:
    friend class FakePortalObject;
    struct State {
        bool refuseRemoteDesktop = false;
        int failKeysAfter = -1;
        std::set<QString> refusedShortcuts;
        std::map<QString, QString> boundTriggers;
        std::map<QString, QString> boundDescriptions;
        int bindCalls = 0;
        std::vector<QString> restoreTokensGiven;
        int dialogs = 0;
        int tokensIssued = 0;
        QString currentToken;
        QString shortcutsSession;
        QString remoteSession;
        std::vector<std::pair<int, bool>> keys;
    };
    void sendShortcutSignal(const char* member, const QString& shortcutID);

    mutable std::mutex mutex_;
    State state_;
    Interfaces interfaces_;
    QString connectionName_;
    QThread thread_;
    FakePortalObject* object_ = nullptr;
    bool ready_ = false;
};

}  // namespace desktoptest
