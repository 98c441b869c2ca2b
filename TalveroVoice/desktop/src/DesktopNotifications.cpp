#include "talvero/desktop/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace talvero::desktop {

namespace {

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusConnection notificationBus(const std::string& connectionName) {
    return connectionName.empty() ? QDBusConnection::sessionBus()
                                  : QDBusConnection(QString::fromStdString(connectionName));
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::string applicationName, std::string busAddress)
    : applicationName_(std::move(applicationName)) {
    if (busAddress.empty()) return;
    connectionName_ = "talvero-notifications-" + std::to_string(reinterpret_cast<quintptr>(this));
    QDBusConnection::connectToBus(QString::fromStdString(busAddress), QString::fromStdString(connectionName_));
}

DesktopNotifications::~DesktopNotifications() {
    if (!connectionName_.empty()) QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

bool DesktopNotifications::serviceAvailable() const {
    const QDBusConnection bus = notificationBus(connectionName_);
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(notificationService)) return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(notificationService);
}

void DesktopNotifications::authorizationStatus(std::function<void(NotificationAuthorization)> done) {
    done(serviceAvailable() ? NotificationAuthorization::authorized : NotificationAuthorization::denied);
}

void DesktopNotifications::requestAuthorization(std::function<void(bool granted)> done) { done(serviceAvailable()); }

void DesktopNotifications::add(const UserNotification& notification) {
    QDBusMessage call = QDBusMessage::createMethodCall(notificationService, notificationPath, notificationService,
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    // The identifier has no place in the protocol: each call is a new notification.
    call << QString::fromStdString(applicationName_) << uint(0) << QString() << QString::fromStdString(notification.title)
         << QString::fromStdString(notification.body) << QStringList() << hints << int(-1);
    notificationBus(connectionName_).asyncCall(call);
}

}  // namespace talvero::desktop
