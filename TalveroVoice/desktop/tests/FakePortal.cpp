/*
 * Plays the portal with two D-Bus objects on one QThread: one takes the portal calls, the other
 * stands for the backend under a bus name and connection of its own. Handlers read and change the
 * shared state_ under mutex_ and mostly send their answers after releasing it, while the test's
 * thread sets switches, copies results out or emits signals through the same state. Calls that
 * need consent are answered in two steps, first with the path of a request object and then with a
 * Response signal on that path, which can be held back. Sessions are kept in two sets, because the
 * portal's record of a session survives a backend restart and the backend's does not.
 */
#include "FakePortal.h"

#include "PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaObject>

#include <thread>

namespace desktoptest {

namespace portal = talvero::desktop::portal;

namespace {

const QString globalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
const QString remoteDesktop = "org.freedesktop.portal.RemoteDesktop";
const QString backendName = "org.freedesktop.impl.portal.desktop.fake";

// Turns the caller's unique bus name into a path element: ":1.42" loses its colon and becomes
// "1_42". A client can work out the same path from its own name and listen there before it calls.
QString senderPathPart(const QDBusMessage& message) {
    QString sender = message.service();
    sender.remove(0, 1);
    sender.replace('.', '_');
    return sender;
}

// Relies on the options map being the last argument, which holds for each call that uses this
// helper. The argument list must not be empty.
QVariantMap optionsOf(const QDBusMessage& message) { return qdbus_cast<QVariantMap>(message.arguments().last()); }

// Sender ":1.42" with handle_token "t1" gives the portal's object path followed by
// "/request/1_42/t1".
QString requestPath(const QDBusMessage& message) {
    return QString("%1/request/%2/%3")
        .arg(portal::objectPath, senderPathPart(message), optionsOf(message).value("handle_token").toString());
}

// The list comes out sorted by id, as the map is. An empty map gives an empty list of the right
// type, not a missing value.
QVariant shortcutList(const std::map<QString, QString>& keys) {
    portal::Shortcuts shortcuts;
    for (const auto& [id, trigger] : keys) shortcuts.append({id, {{"trigger_description", trigger}}});
    return QVariant::fromValue(shortcuts);
}

}  // namespace

class FakePortalObject final : public QDBusVirtualObject {
public:
    explicit FakePortalObject(FakePortal& owner) : owner_(owner) {}

    QString introspect(const QString&) const override { return {}; }

    // Runs on the portal's thread. It returns true even after an error reply, because the call has
    // then been answered and Qt must not answer it again.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == "org.freedesktop.DBus.Properties" && member == "Get") return version(message, connection);
        if (interface == portal::sessionInterface && member == "Close") {
            {
                // Closing forgets the session in both sets, so the same token can be used again. A
                // path in neither set is erased without effect and still gets a plain reply.
                std::lock_guard lock(owner_.mutex_);
                owner_.state_.liveSessions.erase(message.path());
                owner_.state_.portalSessions.erase(message.path());
            }
            connection.send(message.createReply());
            return true;
        }
        // An interface that the test switched off is answered just like one that does not exist.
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
        if (member == "NotifyKeyboardKeycode") return key(message, connection);
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
        return true;
    }

private:
    // Answers 1 for whichever property is asked of a known interface; the property name is not
    // looked at. A Get without arguments yields an empty interface name and so the error.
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

    // Answers the call with its request object, then (unless held) the request's Response.
    static void respond(const QDBusMessage& message, const QDBusConnection& connection, uint code,
                        const QVariantMap& results) {
        const QString path = requestPath(message);
        // The reply goes out before the signal on the same connection, so the caller has the
        // request path by the time the Response arrives.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        QDBusMessage response = QDBusMessage::createSignal(path, portal::requestInterface, "Response");
        response << code << results;
        connection.send(response);
    }

    // Binds what is asked for as preferred, refused ids left out; under the lock.
    std::map<QString, QString> bindPreferred(const portal::Shortcuts& asked) {
        // The first pass gives keys only to ids that have none, so an earlier binding or a user's
        // own choice wins over the preferred trigger. The second reports whatever the asked ids
        // now have. With a on F5 already, asking for a on F9, b on F6 and a refused c returns a on
        // F5 and b on F6. The caller holds mutex_, which is not recursive, so this must not lock
        // it.
        auto& state = owner_.state_;
        for (const auto& shortcut : asked) {
            if (state.refusedShortcuts.count(shortcut.id) || state.desktopKeys.count(shortcut.id)) continue;
            state.desktopKeys[shortcut.id] = shortcut.properties.value("preferred_trigger").toString();
        }
        std::map<QString, QString> bound;
        for (const auto& shortcut : asked) {
            if (const auto keys = state.desktopKeys.find(shortcut.id); keys != state.desktopKeys.end()) {
                bound[shortcut.id] = keys->second;
            }
        }
        return bound;
    }

    bool createSession(const QDBusMessage& message, const QDBusConnection& connection) {
        const QVariantMap options = optionsOf(message);
        const QString session = QString("%1/session/%2/%3")
                                    .arg(portal::objectPath, senderPathPart(message),
                                         options.value("session_handle_token").toString());
        QVariantMap results{{"session_handle", session}};
        bool refused = false;
        {
            std::lock_guard lock(owner_.mutex_);
            auto& state = owner_.state_;
            // The portal keeps a session's object until it is closed, even when its backend restarted.
            if (!state.portalSessions.insert(session).second) {
                // The same caller reusing a session token gets the same path, so the insert fails.
                // This is a plain error reply, with no request object and no Response, and it uses
                // up none of the refusals counted below.
                connection.send(message.createErrorReply(QDBusError::Failed, "the session exists"));
                return true;
            }
            if (state.refuseSessions > 0) {
                --state.refuseSessions;
                ++state.sessionsRefused;
                // Takes back the insert above, so that a retry with the same token is not turned
                // away as a duplicate.
                state.portalSessions.erase(session);
                refused = true;
            } else if (message.interface() == globalShortcuts) {
                state.liveSessions.insert(session);
                state.shortcutsSession = session;
                const auto asked = qdbus_cast<portal::Shortcuts>(options.value("shortcuts"));
                std::vector<QString> ids;
                for (const auto& shortcut : asked) ids.push_back(shortcut.id);
                // The ids are recorded whether or not they get bound here; only
                // bindAtCreateSession puts a shortcuts list into the answer.
                state.shortcutSessions.emplace_back(options.value("session_handle_token").toString(), ids);
                if (state.bindAtCreateSession) results.insert("shortcuts", shortcutList(bindPreferred(asked)));
            } else {
                state.liveSessions.insert(session);
                // Only the newest session is remembered, and that is the one closeRemoteSession()
                // ends.
                state.remoteSession = session;
            }
        }
        if (refused) {
            respond(message, connection, portal::responseOther, {});
        } else {
            respond(message, connection, portal::responseSuccess, results);
        }
        return true;
    }

    bool bindShortcuts(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto asked = qdbus_cast<portal::Shortcuts>(message.arguments().at(1));
        // Stays empty only for a pending binding, which is how the code after the lock knows to
        // send the request path alone.
        std::optional<std::pair<uint, QVariantMap>> answer;
        {
            std::lock_guard lock(owner_.mutex_);
            auto& state = owner_.state_;
            ++state.bindCalls;
            // Cleared on each call, so both maps describe the last request only. They hold what
            // was asked for, whatever the binding mode then grants.
            state.boundTriggers.clear();
            state.boundDescriptions.clear();
            for (const auto& shortcut : asked) {
                state.boundTriggers[shortcut.id] = shortcut.properties.value("preferred_trigger").toString();
                state.boundDescriptions[shortcut.id] = shortcut.properties.value("description").toString();
            }
            switch (state.binding) {
            case FakePortal::Binding::preferred:
                answer = {portal::responseSuccess, {{"shortcuts", shortcutList(bindPreferred(asked))}}};
                break;
            case FakePortal::Binding::none: answer = {portal::responseSuccess, {{"shortcuts", shortcutList({})}}}; break;
            case FakePortal::Binding::cancelled: answer = {portal::responseCancelled, {}}; break;
            case FakePortal::Binding::pending:
                // The path is saved because the Response goes out later, when the message is gone.
                // The asked shortcuts are saved with it, since their triggers are bound only on
                // the answer. A second pending call replaces the first.
                state.pendingBind = FakePortal::Pending{requestPath(message), {}};
                pendingAsked_ = asked;
                break;
            }
        }
        if (answer) {
            respond(message, connection, answer->first, answer->second);
        } else {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath(message)))));
        }
        return true;
    }

    bool selectDevices(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString token = optionsOf(message).value("restore_token").toString();
        {
            std::lock_guard lock(owner_.mutex_);
            owner_.state_.restoreTokensGiven.push_back(token);
            // Only the token handed out last is valid, so issuing a new one ends the old. The
            // check for empty is needed because currentToken is empty until the first grant, and a
            // call without a token would otherwise match it.
            pendingRestore_ = !token.isEmpty() && token == owner_.state_.currentToken;
        }
        respond(message, connection, portal::responseSuccess, {});
        return true;
    }

    bool start(const QDBusMessage& message, const QDBusConnection& connection) {
        uint code = portal::responseSuccess;
        QVariantMap results;
        bool hold = false;
        {
            std::lock_guard lock(owner_.mutex_);
            auto& state = owner_.state_;
            // A valid restore token skips the dialog and also passes when refuseRemoteDesktop is
            // set. A refused start still counts as a dialog, because the user was asked.
            if (!pendingRestore_) ++state.dialogs;
            if (state.refuseRemoteDesktop && !pendingRestore_) {
                code = portal::responseCancelled;
            } else {
                ++state.remoteStarts;
                results = {{"devices", uint(1)}};
                if (!state.noTokens) {
                    // The counter goes up before it is used, so the first token is "restore-1".
                    // Each granted start makes a new one, even when it was itself restored from a
                    // token.
                    state.currentToken = QString("restore-%1").arg(++state.tokensIssued);
                    results.insert("restore_token", state.currentToken);
                }
            }
            hold = state.holdStart;
            // Keeps the finished results, token included, so that answerPendingStart() only has to
            // send them.
            if (hold) state.pendingStart = FakePortal::Pending{requestPath(message), results};
        }
        if (hold) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath(message)))));
        } else {
            respond(message, connection, code, results);
        }
        return true;
    }

    bool key(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto arguments = message.arguments();
        bool fail = false;
        bool dies = false;
        std::chrono::milliseconds late{};
        {
            std::lock_guard lock(owner_.mutex_);
            auto& state = owner_.state_;
            // With failKeysAfter at 2, two keys are taken and the third fails. Failed keys are not
            // added, so the count stays at 2 and all later ones fail too. Zero fails from the
            // first key on.
            fail = state.failKeysAfter >= 0 && static_cast<int>(state.keys.size()) >= state.failKeysAfter;
            // A restarted backend drops keys for sessions it never knew, and says nothing.
            const bool known = state.liveSessions.count(arguments.at(0).value<QDBusObjectPath>().path()) > 0;
            if (!fail && known) {
                state.keys.emplace_back(arguments.at(2).toInt(), arguments.at(3).toUInt() == 1);
                // Compared after the key is added, and for equality, so it is true for exactly one
                // key. The default of -1 never matches.
                dies = static_cast<int>(state.keys.size()) == state.restartAfterKeys;
                if (static_cast<int>(state.keys.size()) == state.lateAt) late = state.late;
            }
        }
        // Sleeps without the lock, so the test can still read state meanwhile. It does hold up the
        // portal's thread, so calls behind this one wait as well.
        std::this_thread::sleep_for(late);
        connection.send(fail ? message.createErrorReply(QDBusError::Failed, "the session is gone")
                             : message.createReply());
        // The key was passed on and answered; the keys after it vanish.
        if (dies) owner_.restartBackend();
        return true;
    }

public:
    portal::Shortcuts pendingAsked_;  // what a pending BindShortcuts asked for (under the lock)

private:
    FakePortal& owner_;
    // Set by SelectDevices and read by the Start that follows it.
    bool pendingRestore_ = false;  // only touched on the portal's thread
};

// The backend's own portal object: it answers a read of its property once it
// has passed on every key the portal handed it (some of them late).
class FakeBackendObject final : public QDBusVirtualObject {
public:
    explicit FakeBackendObject(FakePortal& owner) : owner_(owner) {}

    QString introspect(const QString&) const override { return {}; }

    // Answers any property read with 1, without looking at the name asked for. What matters to a
    // caller is when the answer comes.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.DBus.Properties" || message.member() != "Get") {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }
        std::chrono::milliseconds late{};
        {
            std::lock_guard lock(owner_.mutex_);
            auto& state = owner_.state_;
            // With passOnLateAt at 3, reads made after two keys are answered at once, and the
            // first read after the third key is delayed. The reset to -1 makes the delay happen
            // once.
            if (state.passOnLateAt >= 0 && static_cast<int>(state.keys.size()) >= state.passOnLateAt) {
                late = state.passOnLate;
                state.passOnLateAt = -1;
            }
        }
        // Both objects live on the same thread, so portal calls that arrive during this sleep wait
        // too.
        std::this_thread::sleep_for(late);
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
        return true;
    }

private:
    FakePortal& owner_;
};

// The object's address goes into the connection name, so several portals in one process do not
// share a Qt connection. The backend's name is built from connectionName_, which therefore has to
// be declared before it.
FakePortal::FakePortal(const std::string& busAddress, Interfaces interfaces)
    : interfaces_(interfaces),
      address_(QString::fromStdString(busAddress)),
      connectionName_(QString("fake-portal-%1").arg(reinterpret_cast<quintptr>(this))),
      backendConnectionName_(connectionName_ + "-backend") {
    portal::registerTypes();
    // The thread must be running before the blocking call below, which waits for that thread's
    // event loop to run the lambda.
    thread_.start();
    object_ = new FakePortalObject(*this);
    object_->moveToThread(&thread_);
    backendObject_ = new FakeBackendObject(*this);
    backendObject_->moveToThread(&thread_);
    // Registers on the portal's thread and waits for it, so ready_ is settled before it is read
    // below. SubPath sends calls for the session objects under the portal's path to the same
    // handler. Blocking like this from the portal's own thread would deadlock.
    QMetaObject::invokeMethod(
        object_,
        [this] {
            QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
            ready_ = bus.isConnected() && bus.registerService(portal::serviceName) &&
                     bus.registerVirtualObject(portal::objectPath, object_, QDBusConnection::SubPath);
        },
        Qt::BlockingQueuedConnection);
    if (ready_) ownBackendName();
}

// The order matters: the objects are unregistered and deleted on their own thread, where no
// handler of theirs can be running at that moment, and only then is the loop stopped. Stopped
// earlier, it would never run the blocking call.
FakePortal::~FakePortal() {
    dropBackend();
    QMetaObject::invokeMethod(
        object_,
        [this] {
            QDBusConnection(connectionName_).unregisterObject(portal::objectPath, QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(connectionName_);
            delete object_;
            delete backendObject_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

// The backend is a connection of its own, so that it can leave the bus.
void FakePortal::ownBackendName() {
    // The generation number makes each name new, ending in "-backend0" and then "-backend1".
    // connectToBus returns the existing connection for a name it knows, so a fresh name gives a
    // truly new one.
    QDBusConnection backend =
        QDBusConnection::connectToBus(address_, backendConnectionName_ + QString::number(backendGeneration_));
    backend.registerService(backendName);
    backend.registerVirtualObject(portal::objectPath, backendObject_);
}

void FakePortal::dropBackend() {
    const QString name = backendConnectionName_ + QString::number(backendGeneration_);
    {
        // The inner block destroys this handle before the disconnect below; Qt closes a connection
        // only when the last handle to it is gone.
        QDBusConnection backend(name);
        backend.unregisterObject(portal::objectPath, QDBusConnection::UnregisterTree);
        backend.unregisterService(backendName);
    }
    QDBusConnection::disconnectFromBus(name);
}

void FakePortal::setBinding(Binding binding) {
    std::lock_guard lock(mutex_);
    state_.binding = binding;
}

void FakePortal::bindAtCreateSession(bool bind) {
    std::lock_guard lock(mutex_);
    state_.bindAtCreateSession = bind;
}

void FakePortal::refuseShortcut(const QString& id) {
    std::lock_guard lock(mutex_);
    state_.refusedShortcuts.insert(id);
}

// Always reports success, so it suits granted requests. It finds the connection by name and does
// not lock, so callers pass in a request they have already taken out of state_.
void FakePortal::sendResponse(const Pending& pending) {
    QDBusMessage response = QDBusMessage::createSignal(pending.path, portal::requestInterface, "Response");
    response << uint(portal::responseSuccess) << pending.results;
    QDBusConnection(connectionName_).send(response);
}

void FakePortal::answerPendingBind() {
    std::optional<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        // Takes the request out and clears it in one step, so a second call finds nothing and
        // sends no second Response.
        pending = std::exchange(state_.pendingBind, std::nullopt);
        if (!pending) return;
        for (const auto& shortcut : object_->pendingAsked_) {
            if (!state_.refusedShortcuts.count(shortcut.id)) {
                // Overwrites a key the id already had, unlike bindPreferred().
                state_.desktopKeys[shortcut.id] = shortcut.properties.value("preferred_trigger").toString();
            }
        }
        // Lists everything the desktop has bound, not just the ids this request asked for.
        pending->results = {{"shortcuts", shortcutList(state_.desktopKeys)}};
    }
    sendResponse(*pending);
}

// Sets the key even for an id that refuseShortcut() named. The signal carries the whole list: with
// a on F5, assigning F6 to b announces both.
void FakePortal::assignKeys(const QString& id, const QString& keys) {
    QString session;
    std::map<QString, QString> bound;
    {
        std::lock_guard lock(mutex_);
        state_.desktopKeys[id] = keys;
        session = state_.shortcutsSession;
        bound = state_.desktopKeys;
    }
    QDBusMessage signal = QDBusMessage::createSignal(portal::objectPath, globalShortcuts, "ShortcutsChanged");
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutList(bound);
    QDBusConnection(connectionName_).send(signal);
}

// Always speaks for the newest shortcuts session and does not check that the id is bound. The
// casts fix the D-Bus argument types, here an unsigned 64-bit time.
void FakePortal::sendShortcutSignal(const char* member, const QString& shortcutID, std::uint64_t stamp) {
    QString session;
    {
        std::lock_guard lock(mutex_);
        session = state_.shortcutsSession;
    }
    QDBusMessage signal = QDBusMessage::createSignal(portal::objectPath, globalShortcuts, member);
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutID << qulonglong(stamp) << QVariantMap();
    QDBusConnection(connectionName_).send(signal);
}

void FakePortal::activate(const QString& shortcutID, std::uint64_t stamp) {
    sendShortcutSignal("Activated", shortcutID, stamp);
}

void FakePortal::deactivate(const QString& shortcutID, std::uint64_t stamp) {
    sendShortcutSignal("Deactivated", shortcutID, stamp);
}

namespace {

// The signal comes from the session's own path, so the client has to be listening on that object.
void sendClosed(const QString& connectionName, const QString& session) {
    QDBusMessage closed = QDBusMessage::createSignal(session, portal::sessionInterface, "Closed");
    closed << QVariantMap();
    QDBusConnection(connectionName).send(closed);
}

}  // namespace

// Both sets forget the session before Closed goes out, so a client that reacts by creating it
// again with the same token is accepted.
void FakePortal::closeShortcutSession() {
    QString session;
    {
        std::lock_guard lock(mutex_);
        session = state_.shortcutsSession;
        state_.liveSessions.erase(session);
        state_.portalSessions.erase(session);
    }
    sendClosed(connectionName_, session);
}

void FakePortal::refuseRemoteDesktop(bool refuse) {
    std::lock_guard lock(mutex_);
    state_.refuseRemoteDesktop = refuse;
}

void FakePortal::giveNoTokens(bool none) {
    std::lock_guard lock(mutex_);
    state_.noTokens = none;
}

// Affects later Start calls only. Switching it off does not answer a Start already held; that
// takes answerPendingStart().
void FakePortal::holdStart(bool hold) {
    std::lock_guard lock(mutex_);
    state_.holdStart = hold;
}

// Does nothing when no Start is waiting.
void FakePortal::answerPendingStart() {
    std::optional<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        pending = std::exchange(state_.pendingStart, std::nullopt);
    }
    if (pending) sendResponse(*pending);
}

// Turns a relative count into a total: with 3 keys taken and keys at 2, the restart follows the
// fifth key. Zero never triggers it, because the total is checked only after another key has been
// added.
void FakePortal::restartBackendAfterKeys(int keys) {
    std::lock_guard lock(mutex_);
    state_.restartAfterKeys = static_cast<int>(state_.keys.size()) + keys;
}

// Counts from the portal's creation, not from this call, so a total that has already been reached
// has no effect.
void FakePortal::answerLateAt(int keys, std::chrono::milliseconds late) {
    std::lock_guard lock(mutex_);
    state_.lateAt = keys;
    state_.late = late;
}

// Also a total since creation, but one already reached does count: the next read of the backend's
// property is then delayed.
void FakePortal::passOnLateAt(int keys, std::chrono::milliseconds late) {
    std::lock_guard lock(mutex_);
    state_.passOnLateAt = keys;
    state_.passOnLate = late;
}

void FakePortal::failKeysAfter(int calls) {
    std::lock_guard lock(mutex_);
    state_.failKeysAfter = calls;
}

void FakePortal::closeRemoteSession() {
    QString session;
    {
        std::lock_guard lock(mutex_);
        session = state_.remoteSession;
        state_.liveSessions.erase(session);
        state_.portalSessions.erase(session);
    }
    sendClosed(connectionName_, session);
}

// Replaces what is left of an earlier count, while sessionsRefused() goes on adding up across
// calls.
void FakePortal::refuseSessions(int count) {
    std::lock_guard lock(mutex_);
    state_.refuseSessions = count;
}

int FakePortal::sessionsRefused() const {
    std::lock_guard lock(mutex_);
    return state_.sessionsRefused;
}

// Runs on the test's thread or, from key(), on the portal's. portalSessions is left alone, so an
// old session token is still rejected as existing, while keys for old sessions get a success reply
// and are not recorded. The lock is taken here, so the caller must not hold it.
void FakePortal::restartBackend() {
    {
        std::lock_guard lock(mutex_);
        state_.liveSessions.clear();
    }
    // The bus has dropped the name when this returns, as a crash would leave it.
    dropBackend();
    // dropBackend() needs the old number to find its connection and ownBackendName() the new one,
    // so the step sits between them.
    ++backendGeneration_;
    ownBackendName();
}

// Returns a copy made under the lock, as the readers below do, so the test can keep it while the
// portal's thread goes on writing.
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

std::vector<std::pair<QString, std::vector<QString>>> FakePortal::shortcutSessions() const {
    std::lock_guard lock(mutex_);
    return state_.shortcutSessions;
}

std::vector<QString> FakePortal::restoreTokensGiven() const {
    std::lock_guard lock(mutex_);
    return state_.restoreTokensGiven;
}

int FakePortal::dialogs() const {
    std::lock_guard lock(mutex_);
    return state_.dialogs;
}

int FakePortal::remoteStarts() const {
    std::lock_guard lock(mutex_);
    return state_.remoteStarts;
}

// Empty until the first token is issued. A refused start leaves the previous token in place, still
// valid.
QString FakePortal::currentToken() const {
    std::lock_guard lock(mutex_);
    return state_.currentToken;
}

// Holds only keys taken for live sessions, in order of arrival. Failed and dropped ones are
// absent, and a backend restart does not clear the list.
std::vector<std::pair<int, bool>> FakePortal::keys() const {
    std::lock_guard lock(mutex_);
    return state_.keys;
}

}  // namespace desktoptest
