#pragma once
// The desktop portal's request pattern: a method returns a request object at
// once and the answer comes later as that object's Response signal (0 granted,
// 1 cancelled by the user, 2 anything else). Private to the portal clients.

#include <QDBusConnection>
#include <QList>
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

// Closes a portal session; nothing happens for an empty handle.
void closeSession(const QDBusConnection& bus, const QString& session);

class Request final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const Response&)>;

    // Calls `method` with `arguments` followed by `options` (handle_token
    // added). `done` runs once, on `context`'s thread, unless `context` is
    // destroyed first; a call the portal rejects answers with code 2.
    static void start(const QDBusConnection& bus, const QString& interface, const QString& method,
                      QVariantList arguments, QVariantMap options, QObject* context, Done done);

private Q_SLOTS:
    void onResponse(const QDBusMessage& message);

private:
    Request(const QDBusConnection& bus, QObject* context, Done done);
    void listen(const QString& path);
    void finish(const Response& response);

    QDBusConnection bus_;
    QString path_;
    Done done_;
    bool finished_ = false;
};

}  // namespace talvero::desktop::portal

Q_DECLARE_METATYPE(talvero::desktop::portal::Shortcut)
