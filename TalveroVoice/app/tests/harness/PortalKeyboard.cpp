/*
 * Presses and releases keys through the desktop portal, over a private bus connection. open() runs
 * CreateSession, SelectDevices and Start in turn, each through request(), which sends the call and
 * waits for onResponse() to fill answer_. Only when all three answer with code 0 is the session's
 * path kept; key() puts that path into each call, so open() must have succeeded first.
 */
#include "PortalKeyboard.h"

#include "Waiting.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QRandomGenerator>

namespace apptest {
namespace {

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";

// Padded to 16 hexadecimal digits, so 255 gives "apptest_00000000000000ff": letters, digits and
// underscores, which may all stand in an object path.
QString newToken() { return QString("apptest_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0')); }

}  // namespace

// name_ is declared before bus_ and so is ready when the connection is made under it; the
// destructor disconnects by the same name.
PortalKeyboard::PortalKeyboard(const QString& busAddress)
    : name_(QString("the user's keyboard %1").arg(newToken())), bus_(QDBusConnection::connectToBus(busAddress, name_)) {}

PortalKeyboard::~PortalKeyboard() { QDBusConnection::disconnectFromBus(name_); }

void PortalKeyboard::onResponse(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    if (arguments.size() < 2) return;
    answer_ = std::make_pair(arguments.at(0).toUInt(), qdbus_cast<QVariantMap>(arguments.at(1)));
}

std::optional<std::pair<uint, QVariantMap>> PortalKeyboard::request(const QString& method, const QVariantList& arguments,
                                                                    QVariantMap options) {
    // The portal derives the request's path from the caller's unique name and the token: ":1.42"
    // becomes "1_42", and the path ends in "/request/1_42/" and the token.
    QString sender = bus_.baseService();
    sender.remove(0, 1);
    sender.replace('.', '_');
    const QString token = newToken();
    const QString path = QString("%1/request/%2/%3").arg(kPath, sender, token);
    // An answer left from the request before would otherwise end the wait at once and be returned
    // as this one's.
    answer_.reset();
    // Subscribed before the call goes out, because the Response signal may come as soon as the
    // portal has the request.
    bus_.connect(kService, path, "org.freedesktop.portal.Request", "Response", this, SLOT(onResponse(QDBusMessage)));
    options.insert("handle_token", token);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
    QVariantList all = arguments;
    all << options;
    call.setArguments(all);
    const QDBusMessage reply = bus_.call(call);
    // An error reply means the request was not taken up, so there is no answer to wait for and the
    // result stays empty.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        (void)waitUntil([this] { return answer_.has_value(); }, std::chrono::seconds(30), "the portal's answer to " + method.toStdString());
    }
    bus_.disconnect(kService, path, "org.freedesktop.portal.Request", "Response", this, SLOT(onResponse(QDBusMessage)));
    return answer_;
}

bool PortalKeyboard::open() {
    if (!session_.isEmpty()) return true;
    // A failure at any step starts again from CreateSession with new tokens; session_ is set only
    // after Start, so a half-opened session is not taken for an open one by the next open().
    const auto opened = waitUntil(
        [this] {
            const auto created = request("CreateSession", {}, {{"session_handle_token", newToken()}});
            if (!created || created->first != 0) return false;
            const QString session = created->second.value("session_handle").toString();
            const QVariant path = QVariant::fromValue(QDBusObjectPath(session));
            const auto selected = request("SelectDevices", {path}, {{"types", uint(1)}});
            if (!selected || selected->first != 0) return false;
            const auto started = request("Start", {path, QString()}, {});
            if (!started || started->first != 0) return false;
            session_ = session;
            return true;
        },
        kStartDeadline, "a remote keyboard session of the portal");
    return opened;
}

void PortalKeyboard::key(int evdev, bool down) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, "NotifyKeyboardKeycode");
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap() << evdev << uint(down ? 1 : 0);
    // Waits for the reply, so a press has been answered before the release after it is sent.
    bus_.call(call);
}

}  // namespace apptest
