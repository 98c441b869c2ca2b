#pragma once
// The desktop portal's request pattern: a method returns a request object at
// once and the answer comes later as that object's Response signal (0 granted,
// 1 cancelled by the user, 2 anything else). Every answer is logged. Private
// to the portal clients.

#include "talvero/desktop/PortalLog.h"

#include <QDBusConnection>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

class QDBusArgument;
class QDBusMessage;

namespace talvero::desktop::portal {

inline constexpr const char* serviceName = "org.freedesktop.portal.Desktop";
inline constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* requestInterface = "org.freedesktop.portal.Request";
inline constexpr const char* sessionInterface = "org.freedesktop.portal.Session";

inline constexpr std::uint32_t responseSuccess = 0;
inline constexpr std::uint32_t responseCancelled = 1;
inline constexpr std::uint32_t responseOther = 2;

struct Response {
    std::uint32_t code = responseOther;
    QVariantMap results;
};

// One shortcut as BindShortcuts takes and returns it: (id, properties).
struct Shortcut {
    QString id;
    QVariantMap properties;
};
using Shortcuts = QList<Shortcut>;
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut);
// Registers the types above with Qt D-Bus (idempotent).
void registerTypes();

// The interface's "version" property; nothing when the portal or the
// interface is missing. Blocks for at most a few seconds.
std::optional<std::uint32_t> interfaceVersion(const QDBusConnection& bus, const QString& interface);

// A fresh token for handle_token and session_handle_token (letters, digits, _).
QString newToken();

// A session handle from a response's "session_handle" (a string or an object path).
QString sessionHandle(const QVariantMap& results);

// Closes a portal session; nothing happens for an empty handle. `closed`
// (if given) runs on `context`'s thread once the portal has answered.
void closeSession(const QDBusConnection& bus, const QString& session, QObject* context = nullptr,
                  std::function<void()> closed = {});

// The handle the portal gives this client's session made with `token`.
QString sessionPathFor(const QDBusConnection& bus, const QString& token);
// Asks each backend of the portal to close its own object for `session`: a
// portal that restarted forgets the sessions its backends still hold, and a
// backend refuses a new session under a handle it still holds. `closed` runs
// on `context`'s thread once every backend has answered.
void closeBackendSessions(const QDBusConnection& bus, const QString& session, QObject* context,
                          std::function<void()> closed);

// How long to wait before asking for a session again after the
// `attempt`-th failure (0 the first) that was not the user's answer: a
// backend just started refuses sessions until it is ready (KDE's until it
// has seen the outputs), which on a busy machine takes seconds. Soon at
// first, then every second or two; nothing once about 12 s have gone by.
std::optional<int> retryDelayMs(int attempt);

// The portal's own bus name or one of its backends' (org.freedesktop.impl.portal.desktop.*).
bool servesThePortal(const QString& name);

// Calls `lost` on `context`'s thread whenever the portal or one of its
// backends (org.freedesktop.impl.portal.desktop.*) leaves the bus: the
// sessions they held are gone, though no Closed signal says so.
void watchBackends(const QDBusConnection& bus, QObject* context, std::function<void()> lost);

// The processes that serve the portal now: its name and each backend's,
// with the unique bus name that holds it.
using Owners = QMap<QString, QString>;
Owners currentOwners(const QDBusConnection& bus);
// Whether the same processes still hold those names, asked of the bus itself:
// watchBackends hears of a change only once the event loop runs again. A
// unique name is never given twice, so an unchanged owner is the process
// that was there before. Blocks for one round trip per name.
bool sameOwners(const QDBusConnection& bus, const Owners& owners);
// sameOwners, once each of those processes has handled the calls sent to
// its portal object before now: it answers a read of that object's property
// after them, so what the portal passed on to a backend is no longer waiting
// in a backend that died since. Blocks for two round trips per name.
bool servedUpToNow(const QDBusConnection& bus, const Owners& owners, int timeoutMs);

class Request final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const Response&)>;

    // Calls `method` with `arguments` followed by `options` (handle_token
    // added). `done` runs once, on `context`'s thread, unless `context` is
    // destroyed first; a call the portal rejects answers with code 2. The
    // answer's code and the names of its results go to `log`.
    static void start(const QDBusConnection& bus, const QString& interface, const QString& method,
                      QVariantList arguments, QVariantMap options, QObject* context, const PortalLog& log, Done done);

private Q_SLOTS:
    void onResponse(const QDBusMessage& message);

private:
    Request(const QDBusConnection& bus, QString what, PortalLog log, QObject* context, Done done);
    void listen(const QString& path);
    void finish(const Response& response, const QString& failure = {});

    QDBusConnection bus_;
    QString what_;  // "Interface.Method" for the log
    PortalLog log_;
    QString path_;
    Done done_;
    bool finished_ = false;
};

}  // namespace talvero::desktop::portal

Q_DECLARE_METATYPE(talvero::desktop::portal::Shortcut)
