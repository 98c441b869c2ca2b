#pragma once
// The user's hands on a Wayland desktop with the portal, for tests: a
// RemoteDesktop session of another client, pressing keys on the
// compositor's keyboard. Main thread only.

#include "PortalRequest.h"
#include "WaylandSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QTest>

#include <string>
#include <vector>

namespace desktoptest {

// The user's hands: a RemoteDesktop session of another client, pressing keys
// on the compositor's keyboard.
class UserKeyboard {
public:
    explicit UserKeyboard(const WaylandSession& session)
        : bus_(QDBusConnection::connectToBus(session.busAddress(), "the user's keyboard")) {
        talvero::desktop::portal::registerTypes();
        reopen();
    }
    // A new session (the backend that held the last one is gone).
    void reopen() {
        session_.clear();
        // KDE's backend refuses a session until it has seen the outputs.
        (void)QTest::qWaitFor(
            [this] {
                if (!starting_) open();
                return !session_.isEmpty();
            },
            30000);
    }
    ~UserKeyboard() { QDBusConnection::disconnectFromBus("the user's keyboard"); }

    bool ready() const { return !session_.isEmpty(); }

    // Strikes one key.
    void tap(int key) {
        send(key, true);
        send(key, false);
    }

    // Presses the keys in order, holds them a moment, lets go in reverse.
    void press(const std::vector<int>& keys) {
        for (const int key : keys) send(key, true);
        QTest::qWait(150);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) send(*it, false);
    }

private:
    static constexpr const char* remoteDesktop = "org.freedesktop.portal.RemoteDesktop";
    void open() {
        starting_ = true;
        const auto quiet = [](const std::string&) {};
        talvero::desktop::portal::Request::start(bus_, remoteDesktop, "CreateSession", {}, {{"session_handle_token", talvero::desktop::portal::newToken()}},
                               &context_, quiet, [this, quiet](const talvero::desktop::portal::Response& created) {
            const QString session = talvero::desktop::portal::sessionHandle(created.results);
            if (session.isEmpty()) {
                starting_ = false;
                return;
            }
            const QVariant path = QVariant::fromValue(QDBusObjectPath(session));
            talvero::desktop::portal::Request::start(bus_, remoteDesktop, "SelectDevices", {path}, {{"types", uint(1)}}, &context_, quiet,
                                   [this, session, path, quiet](const talvero::desktop::portal::Response&) {
                talvero::desktop::portal::Request::start(bus_, remoteDesktop, "Start", {path, QString()}, {}, &context_, quiet,
                                       [this, session](const talvero::desktop::portal::Response& started) {
                    if (started.code == talvero::desktop::portal::responseSuccess) session_ = session;
                    starting_ = false;
                });
            });
        });
    }
    void send(int key, bool pressed) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(talvero::desktop::portal::serviceName, talvero::desktop::portal::objectPath, remoteDesktop, "NotifyKeyboardKeycode");
        call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << key << uint(pressed ? 1 : 0);
        bus_.call(call);
    }

    QDBusConnection bus_;
    QObject context_;
    bool starting_ = false;
    QString session_;
};

}  // namespace desktoptest
