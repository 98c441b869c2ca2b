/*
 * Carries asynchronous calls to the desktop portal and tells which processes on the bus serve it.
 * A request subscribes to its Response signal before making the call; that signal or an error
 * reply, whichever comes first, ends it, hands one result to the callback and deletes the object.
 * The session helpers work out object paths from the client's bus name and a token, so a session
 * can be named before the portal has answered. The owner helpers take a snapshot of who holds the
 * portal's names and compare it later, which shows whether a process was replaced in between.
 */
#include "PortalRequest.h"

#include "platform/log/SystemLog.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QStringList>

#include <iterator>
#include <memory>
#include <utility>

namespace talvero::desktop::portal {

namespace {

constexpr int versionQueryTimeoutMs = 5000;

// The trailing dot keeps the match to names with a further element after the prefix.
constexpr const char* backendPrefix = "org.freedesktop.impl.portal.desktop.";

QString answerWord(std::uint32_t code) {
    switch (code) {
    case responseSuccess: return "granted";
    case responseCancelled: return "cancelled by the user";
    default: return "failed";
    }
}

// Hears NameOwnerChanged for the portal and its backends.
class BackendWatch final : public QObject {
    Q_OBJECT
public:
    // As a child of the context, the watch ends with it, so the callback may use the context
    // freely.
    BackendWatch(QObject* context, std::function<void()> lost) : QObject(context), lost_(std::move(lost)) {}

public Q_SLOTS:
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString&) {
        // An empty old owner means the name was just taken, so a starting service is no loss. A
        // direct handover to a new owner does count as one.
        if (oldOwner.isEmpty()) return;
        if (servesThePortal(name)) lost_();
    }

private:
    std::function<void()> lost_;
};

}  // namespace

// Attempts count from 0: attempt 0 waits 250 ms, attempt 8 waits 2000 ms, and attempt 9 gives
// nullopt, which tells the caller to give up. Used in full, the waits add up to 11.75 seconds.
std::optional<int> retryDelayMs(int attempt) {
    static constexpr int delays[] = {250, 500, 1000, 1000, 1000, 2000, 2000, 2000, 2000};
    if (attempt < 0 || attempt >= static_cast<int>(std::size(delays))) return std::nullopt;
    return delays[attempt];
}

bool servesThePortal(const QString& name) { return name == serviceName || name.startsWith(backendPrefix); }

// The field order is the wire format and must stay the same as in operator>> below.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void registerTypes() {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
}

// Blocks the calling thread until the answer or the timeout. A lost connection, an error reply and
// a value that is no number all give nullopt, which the hotkey backend takes as the interface
// being absent.
std::optional<std::uint32_t> interfaceVersion(const QDBusConnection& bus, const QString& interface) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(serviceName, objectPath, "org.freedesktop.DBus.Properties", "Get");
    get << interface << QString("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, versionQueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    bool ok = false;
    const uint version = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return version;
}

QString newToken() {
    // The token becomes an element of an object path, where only letters, digits and underscores
    // are allowed. Zero padding keeps its length fixed: 255 ends in 00000000000000ff.
    return QString("talvero_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
}

// Accepts the handle as an object path or as a string. A missing entry gives an empty string,
// which callers must treat as no session.
QString sessionHandle(const QVariantMap& results) {
    const QVariant handle = results.value("session_handle");
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return handle.value<QDBusObjectPath>().path();
    }
    return handle.toString();
}

// With an empty session nothing is sent and closed does not run, so a caller waiting for it has to
// handle that case itself. Otherwise closed runs on an error reply too, since the watcher finishes
// either way. Without a context or callback the call is sent and its reply ignored.
void closeSession(const QDBusConnection& bus, const QString& session, QObject* context, std::function<void()> closed) {
    if (session.isEmpty()) return;
    const QDBusPendingCall call =
        bus.asyncCall(QDBusMessage::createMethodCall(serviceName, session, sessionInterface, "Close"));
    if (!context || !closed) return;
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, closed = std::move(closed)] {
        watcher->deleteLater();
        closed();
    });
}

namespace {

// This client's part of request and session handles: its unique name without the ':', dots as '_'.
QString senderPart(const QDBusConnection& bus) {
    // For example, ":1.42" becomes "1_42".
    QString sender = bus.baseService();
    sender.remove(0, 1);
    sender.replace('.', '_');
    return sender;
}

}  // namespace

QString sessionPathFor(const QDBusConnection& bus, const QString& token) {
    return QString("%1/session/%2/%3").arg(objectPath, senderPart(bus), token);
}

// Asks the backends directly, past the portal, which may no longer know the session. The shared
// counter goes up per call and down per answer, errors included: with two backends it runs 2, 1,
// 0, and closed runs once, at 0. Answers are delivered through the event loop, so it cannot reach
// 0 while calls are still being added.
void closeBackendSessions(const QDBusConnection& bus, const QString& session, QObject* context,
                          std::function<void()> closed) {
    auto waiting = std::make_shared<int>(0);
    auto done = std::make_shared<std::function<void()>>(std::move(closed));
    const Owners owners = currentOwners(bus);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (!it.key().startsWith(backendPrefix)) continue;
        const QDBusPendingCall call = bus.asyncCall(
            QDBusMessage::createMethodCall(it.value(), session, "org.freedesktop.impl.portal.Session", "Close"));
        ++*waiting;
        auto* watcher = new QDBusPendingCallWatcher(call, context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, waiting, done] {
            watcher->deleteLater();
            if (--*waiting == 0 && *done) (*done)();
        });
    }
    // With no backend to ask, the callback is still queued, so it runs after this function has
    // returned, as in the other case.
    if (*waiting == 0 && *done) QMetaObject::invokeMethod(context, [done] { (*done)(); }, Qt::QueuedConnection);
}

void watchBackends(const QDBusConnection& bus, QObject* context, std::function<void()> lost) {
    auto* watch = new BackendWatch(context, std::move(lost));
    // connect is not const, so it is called on a copy, which shares the same underlying
    // connection.
    QDBusConnection(bus).connect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "NameOwnerChanged", watch, SLOT(onOwnerChanged(QString, QString, QString)));
}

Owners currentOwners(const QDBusConnection& bus) {
    Owners owners;
    const QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return owners;
    for (const QString& name : daemon->registeredServiceNames().value()) {
        if (!servesThePortal(name)) continue;
        const QString owner = daemon->serviceOwner(name).value();
        // A name may lose its owner between the listing and this lookup; it is then left out.
        if (!owner.isEmpty()) owners.insert(name, owner);
    }
    return owners;
}

// Checks just the names in the snapshot, so a backend started since then makes no difference. A
// restarted process gets a new unique name and therefore shows up as a change.
bool sameOwners(const QDBusConnection& bus, const Owners& owners) {
    const QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) return owners.isEmpty();
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (daemon->serviceOwner(it.key()).value() != it.value()) return false;
    }
    return true;
}

// Asks the owners one after another, each for up to timeoutMs: two owners at 500 ms can block for
// a second, besides the bus lookups.
bool servedUpToNow(const QDBusConnection& bus, const Owners& owners, int timeoutMs) {
    // Not a Peer ping: the bus libraries answer those on their own I/O
    // thread, ahead of calls still queued for the portal's objects. A
    // property of the portal's object is read where its calls are handled,
    // after them; an error about the property comes from there too.
    static const QStringList gone = {"org.freedesktop.DBus.Error.ServiceUnknown",
                                     "org.freedesktop.DBus.Error.NameHasNoOwner", "org.freedesktop.DBus.Error.NoReply",
                                     "org.freedesktop.DBus.Error.Disconnected", "org.freedesktop.DBus.Error.Timeout",
                                     "org.freedesktop.DBus.Error.TimedOut"};
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        const QString interface = it.key() == serviceName ? "org.freedesktop.portal.RemoteDesktop"
                                                          : "org.freedesktop.impl.portal.RemoteDesktop";
        // Addressed to the unique name from the snapshot, so that a successor under the same
        // well-known name cannot answer in its place.
        QDBusMessage get = QDBusMessage::createMethodCall(it.value(), objectPath, "org.freedesktop.DBus.Properties", "Get");
        get << interface << QString("version");
        const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
        // Any answer from the process counts; none, or the bus's word that it is gone, does not.
        const bool answered = reply.type() == QDBusMessage::ReplyMessage ||
                              (reply.type() == QDBusMessage::ErrorMessage && !gone.contains(reply.errorName()));
        if (!answered) return false;
    }
    // An owner may have answered and then been replaced while the others were asked.
    return sameOwners(bus, owners);
}

Request::Request(const QDBusConnection& bus, QString what, PortalLog log, QObject* context, Done done)
    : QObject(context), bus_(bus), what_(std::move(what)), log_(std::move(log)), done_(std::move(done)) {}

// The caller keeps no handle: the request deletes itself when finished, or goes with its context,
// in which case done is not called. The options are sent as the last argument, so they must not be
// in arguments as well.
void Request::start(const QDBusConnection& bus, const QString& interface, const QString& method,
                    QVariantList arguments, QVariantMap options, QObject* context, const PortalLog& log, Done done) {
    const QString shortInterface = interface.section('.', -1);
    auto* request = new Request(bus, shortInterface + "." + method, log, context, std::move(done));
    const QString token = newToken();
    // The request's path is known before the call: listen first, so that a
    // quick answer is not missed.
    request->listen(QString("%1/request/%2/%3").arg(objectPath, senderPart(bus), token));
    options.insert("handle_token", token);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interface, method);
    arguments.append(options);
    call.setArguments(arguments);
    // The watcher belongs to the request, so a reply that comes after the request is gone finds no
    // handler.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        watcher->deleteLater();
        // A failed call brings no Response signal, so the request has to end here.
        if (reply.isError()) {
            request->finish(Response{}, reply.error().message());
            return;
        }
        // Older portals chose the path themselves.
        if (reply.value().path() != request->path_) request->listen(reply.value().path());
    });
}

// Follows one path at a time: the earlier subscription is dropped before the new one is made.
void Request::listen(const QString& path) {
    if (!path_.isEmpty()) bus_.disconnect(serviceName, path_, requestInterface, "Response", this, SLOT(onResponse(QDBusMessage)));
    path_ = path;
    bus_.connect(serviceName, path_, requestInterface, "Response", this, SLOT(onResponse(QDBusMessage)));
}

void Request::onResponse(const QDBusMessage& message) {
    Response response;
    const auto arguments = message.arguments();
    // A signal with fewer arguments still finishes the request, with Response's default values.
    if (arguments.size() >= 2) {
        response.code = arguments.at(0).toUInt();
        response.results = qdbus_cast<QVariantMap>(arguments.at(1));
    }
    finish(response);
}

void Request::finish(const Response& response, const QString& failure) {
    // An error reply and a Response can both arrive; the first one counts, so done runs at most
    // once.
    if (finished_) return;
    finished_ = true;
    if (log_) {
        QString line = "desktop portal: " + what_ + " " + answerWord(response.code);
        if (!failure.isEmpty()) line += " (" + failure + ")";
        // Logs the names of the results, not their values.
        if (!response.results.isEmpty()) line += " with " + QStringList(response.results.keys()).join(", ");
        log_(line.toStdString());
    }
    bus_.disconnect(serviceName, path_, requestInterface, "Response", this, SLOT(onResponse(QDBusMessage)));
    // Deletion is deferred because this runs inside the request's own slot or reply handler, and
    // done_ is still needed on the next line.
    deleteLater();
    if (done_) done_(response);
}

}  // namespace talvero::desktop::portal

namespace talvero::desktop {

PortalLog systemPortalLog() {
    return [](const std::string& line) { platform::log::writeRecord(platform::log::Priority::notice, line, line); };
}

}  // namespace talvero::desktop

#include "PortalRequest.moc"
