// Notifications through a stand-in notification service on a private session
// bus: what is sent, and "denied" when no service runs.
#include <gtest/gtest.h>

#include "talvero/desktop/DesktopNotifications.h"

#include <SessionBusFixture.h>

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace desktop_notifications_tests {

using talvero::NotificationAuthorization;

// Answers Notify on the main thread's event loop and keeps what it got.
class NotificationService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false tells Qt that the call was not handled, so Qt answers it with an error
        // and calls holds nothing but Notify arguments.
        if (message.member() != "Notify") return false;
        calls.push_back(message.arguments());
        // The count is taken after the push, so the first notification gets id 1 and the second 2.
        // Zero is never handed out; in this protocol it means that no notification is named.
        connection.send(message.createReply(QVariant::fromValue(uint(calls.size()))));
        return true;
    }
    std::vector<QList<QVariant>> calls;
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus_.ready()) << "no private D-Bus session"; }
    // Qt keeps a named connection until it is disconnected by name. The object is unregistered
    // first, while service_ still exists.
    void TearDown() override {
        if (serving_) {
            QDBusConnection(serviceName_).unregisterObject("/org/freedesktop/Notifications");
            QDBusConnection::disconnectFromBus(serviceName_);
        }
    }

    void serve() {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), serviceName_);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/Notifications", &service_));
        // Set last, so TearDown cleans up only after every step above has succeeded.
        serving_ = true;
    }

    // Returns what the callback delivered, or nullopt if it was not called. The callback writes to
    // a local by reference, so it has to run before authorizationStatus returns.
    static std::optional<NotificationAuthorization> statusOf(talvero::UserNotificationCenter& center) {
        std::optional<NotificationAuthorization> answer;
        center.authorizationStatus([&](NotificationAuthorization status) { answer = status; });
        return answer;
    }

    // Declared before service_, so the bus outlives it: members are destroyed in reverse order.
    tvtest::SessionBusFixture bus_;
    const QString serviceName_ = "fake-notification-service";
    NotificationService service_;
    bool serving_ = false;
};

TEST_F(DesktopNotificationsTest, ARunningServiceIsAllowedAndGetsASilentNotification) {
    serve();
    talvero::desktop::DesktopNotifications center("Talvero Vurer", bus_.address());
    EXPECT_EQ(statusOf(center), NotificationAuthorization::authorized);
    bool granted = false;
    center.requestAuthorization([&](bool answer) { granted = answer; });
    EXPECT_TRUE(granted);

    center.add({"5B3A8C1E-0000-4000-8000-000000000001", "Word learned", "Jon \u2192 John"});
    // The service answers on this same thread, so the wait has to run the event loop. It ends at
    // the first recorded call or after 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service_.calls.empty(); }, 5000));
    const QList<QVariant> call = service_.calls.at(0);
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), "Talvero Vurer");
    // Zero means the notification replaces no earlier one.
    EXPECT_EQ(call[1].toUInt(), 0u);
    EXPECT_EQ(call[3].toString(), "Word learned");
    EXPECT_EQ(call[4].toString(), QString::fromUtf8("Jon \u2192 John"));
    EXPECT_TRUE(call[5].toStringList().isEmpty());
    // A nested map arrives as a still packed QDBusArgument, so it needs qdbus_cast before its keys
    // can be read.
    const QVariantMap hints = qdbus_cast<QVariantMap>(call[6]);
    EXPECT_TRUE(hints.value("suppress-sound").toBool());
    // Minus one leaves the time on screen to the service.
    EXPECT_EQ(call[7].toInt(), -1);
}

TEST_F(DesktopNotificationsTest, WithoutAServiceNothingIsAllowed) {
    talvero::desktop::DesktopNotifications center("Talvero Vurer", bus_.address());
    EXPECT_EQ(statusOf(center), NotificationAuthorization::denied);
    // Starts as true, so the test passes only if the callback really ran and said false.
    bool granted = true;
    center.requestAuthorization([&](bool answer) { granted = answer; });
    EXPECT_FALSE(granted);
}

}  // namespace desktop_notifications_tests
