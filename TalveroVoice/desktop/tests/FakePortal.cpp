#include "FakePortal.h"

#include "PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaObject>

namespace desktoptest {

namespace portal = talvero::desktop::portal;

namespace {

const QString globalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
const QString remoteDesktop = "org.freedesktop.portal.RemoteDesktop";

QString senderPathPart(const QDBusMessage& message) {
    QString sender = message.service();
    sender.remove(0, 1);
    sender.replace('.', '_');
    return sender;
}

}  // namespace

class FakePortalObject final : public QDBusVirtualObject {
public:
    explicit FakePortalObject(FakePortal& owner) : owner_(owner) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == "org.freedesktop.DBus.Properties" && member == "Get") return version(message, connection);
        if (interface == portal::sessionInterface && member == "Close") {
            connection.send(message.createReply());
            return true;
        }
        const bool known = (interface == globalShortcuts && owner_.interfaces_.globalShortcuts) ||
                           (interface == remoteDesktop && owner_.interfaces_.remoteDesktop);
        if (!known) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }
        if (member == "CreateSession") return createSession(message, connection);
        if (member == "BindShortcuts") return bindShortcuts(message, connection);
        if (member == "SelectDevices") return selectDevices(message, connection);
        if (member == "Start") return start(message, connection);
        if (member == "NotifyKeyboardKeysym") return key(message, connection);
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
        return true;
    }

private:
    static QVariantMap optionsOf(const QDBusMessage& message) {
        return qdbus_cast<QVariantMap>(message.arguments().last());
    }

    bool version(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString asked = message.arguments().value(0).toString();
        const bool known = (asked == globalShortcuts && owner_.interfaces_.globalShortcuts) ||
                           (asked == remoteDesktop && owner_.interfaces_.remoteDesktop);
        if (!known) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, "no such interface"));
        } else {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        }
        return true;
    }

    // Answers the call with its request object, then the request's Response.
    void respond(const QDBusMessage& message, const QDBusConnection& connection, uint code, const QVariantMap& results) {
        const QString path = QString("%1/request/%2/%3")
                                 .arg(portal::objectPath, senderPathPart(message), optionsOf(message).value("handle_token").toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        QDBusMessage response = QDBusMessage::createSignal(path, portal::requestInterface, "Response");
        response << code << results;
        connection.send(response);
    }

    bool createSession(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString session = QString("%1/session/%2/%3")
                                    .arg(portal::objectPath, senderPathPart(message),
                                         optionsOf(message).value("session_handle_token").toString());
        {
            std::lock_guard lock(owner_.mutex_);
            (message.interface() == globalShortcuts ? owner_.state_.shortcutsSession : owner_.state_.remoteSession) =
                session;
        }
        respond(message, connection, portal::responseSuccess, {{"session_handle", session}});
        return true;
    }

    bool bindShortcuts(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto asked = qdbus_cast<portal::Shortcuts>(message.arguments().at(1));
        portal::Shortcuts granted;
        {
            std::lock_guard lock(owner_.mutex_);
            ++owner_.state_.bindCalls;
            owner_.state_.boundTriggers.clear();
            owner_.state_.boundDescriptions.clear();
            for (const auto& shortcut : asked) {
                if (owner_.state_.refusedShortcuts.count(shortcut.id)) continue;
                const QString trigger = shortcut.properties.value("preferred_trigger").toString();
                owner_.state_.boundTriggers[shortcut.id] = trigger;
                owner_.state_.boundDescriptions[shortcut.id] = shortcut.properties.value("description").toString();
                granted.append({shortcut.id,
                                {{"description", shortcut.properties.value("description")},
                                 {"trigger_description", trigger}}});
            }
        }
        respond(message, connection, portal::responseSuccess, {{"shortcuts", QVariant::fromValue(granted)}});
        return true;
    }

    bool selectDevices(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString token = optionsOf(message).value("restore_token").toString();
        {
            std::lock_guard lock(owner_.mutex_);
            owner_.state_.restoreTokensGiven.push_back(token);
            pendingRestore_ = !token.isEmpty() && token == owner_.state_.currentToken;
        }
        respond(message, connection, portal::responseSuccess, {});
        return true;
    }

    bool start(const QDBusMessage& message, const QDBusConnection& connection) {
        uint code = portal::responseSuccess;
        QVariantMap results;
        {
            std::lock_guard lock(owner_.mutex_);
            auto& state = owner_.state_;
            if (!pendingRestore_) ++state.dialogs;
            if (state.refuseRemoteDesktop && !pendingRestore_) {
                code = 1;
            } else {
                state.currentToken = QString("restore-%1").arg(++state.tokensIssued);
                results = {{"devices", uint(1)}, {"restore_token", state.currentToken}};
            }
        }
        respond(message, connection, code, results);
        return true;
    }

    bool key(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto arguments = message.arguments();
        bool fail = false;
        {
            std::lock_guard lock(owner_.mutex_);
            auto& state = owner_.state_;
            fail = state.failKeysAfter >= 0 && static_cast<int>(state.keys.size()) >= state.failKeysAfter;
            if (!fail) state.keys.emplace_back(arguments.at(2).toInt(), arguments.at(3).toUInt() == 1);
        }
        connection.send(fail ? message.createErrorReply(QDBusError::Failed, "the session is gone")
                             : message.createReply());
        return true;
    }

    FakePortal& owner_;
    bool pendingRestore_ = false;  // only touched on the portal's thread
};

FakePortal::FakePortal(const std::string& busAddress, Interfaces interfaces)
    : interfaces_(interfaces), connectionName_(QString("fake-portal-%1").arg(reinterpret_cast<quintptr>(this))) {
    portal::registerTypes();
    thread_.start();
    object_ = new FakePortalObject(*this);
    object_->moveToThread(&thread_);
    QMetaObject::invokeMethod(
        object_,
        [this, address = QString::fromStdString(busAddress)] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
            ready_ = bus.isConnected() && bus.registerService(portal::serviceName) &&
                     bus.registerVirtualObject(portal::objectPath, object_, QDBusConnection::SubPath);
        },
        Qt::BlockingQueuedConnection);
}

FakePortal::~FakePortal() {
    QMetaObject::invokeMethod(
        object_,
        [this] {
            QDBusConnection(connectionName_).unregisterObject(portal::objectPath, QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(connectionName_);
            delete object_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void FakePortal::refuseRemoteDesktop(bool refuse) {
    std::lock_guard lock(mutex_);
    state_.refuseRemoteDesktop = refuse;
}

void FakePortal::failKeysAfter(int calls) {
    std::lock_guard lock(mutex_);
    state_.failKeysAfter = calls;
}

void FakePortal::refuseShortcut(const QString& id) {
    std::lock_guard lock(mutex_);
    state_.refusedShortcuts.insert(id);
}

void FakePortal::sendShortcutSignal(const char* member, const QString& shortcutID) {
    QString session;
    {
        std::lock_guard lock(mutex_);
        session = state_.shortcutsSession;
    }
    QDBusMessage signal = QDBusMessage::createSignal(portal::objectPath, globalShortcuts, member);
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutID << qulonglong(0) << QVariantMap();
    QDBusConnection(connectionName_).send(signal);
}

void FakePortal::closeRemoteSession() {
    QString session;
    {
        std::lock_guard lock(mutex_);
        session = state_.remoteSession;
    }
    QDBusMessage closed = QDBusMessage::createSignal(session, portal::sessionInterface, "Closed");
    closed << QVariantMap();
    QDBusConnection(connectionName_).send(closed);
}

void FakePortal::activate(const QString& shortcutID) { sendShortcutSignal("Activated", shortcutID); }

void FakePortal::deactivate(const QString& shortcutID) { sendShortcutSignal("Deactivated", shortcutID); }

std::map<QString, QString> FakePortal::boundDescriptions() const {
    std::lock_guard lock(mutex_);
    return state_.boundDescriptions;
}

std::map<QString, QString> FakePortal::boundTriggers() const {
    std::lock_guard lock(mutex_);
    return state_.boundTriggers;
}

int FakePortal::bindCalls() const {
    std::lock_guard lock(mutex_);
    return state_.bindCalls;
}

std::vector<QString> FakePortal::restoreTokensGiven() const {
    std::lock_guard lock(mutex_);
    return state_.restoreTokensGiven;
}

int FakePortal::dialogs() const {
    std::lock_guard lock(mutex_);
    return state_.dialogs;
}

QString FakePortal::currentToken() const {
    std::lock_guard lock(mutex_);
    return state_.currentToken;
}

std::vector<std::pair<int, bool>> FakePortal::keys() const {
    std::lock_guard lock(mutex_);
    return state_.keys;
}

}  // namespace desktoptest
