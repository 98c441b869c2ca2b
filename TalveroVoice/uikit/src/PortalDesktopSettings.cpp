// The settings portal over Qt D-Bus. Read answers a variant wrapped in a
// variant; SettingChanged carries the group, the key and the new value.
#include "talvero/uikit/DesktopSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

#include <utility>

namespace talvero::uikit {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
// A desktop without a portal must not stall start-up.
constexpr int kPortalTimeoutMs = 800;

// Peels D-Bus variant wrappers until a plain value is left. A Read reply holding a variant in a
// variant takes two passes, and a value that is not wrapped comes back unchanged.
QVariant unwrapDBusVariant(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

class PortalSettings final : public QObject, public DesktopSettings {
    Q_OBJECT
public:
    explicit PortalSettings(QDBusConnection bus) : bus_(std::move(bus)) {}

    std::optional<QVariant> read(const QString& group, const QString& key) override {
        // Without a session bus there is nothing to ask, and the caller gets no value, just as it
        // does when the portal fails to answer.
        if (!bus_.isConnected()) return std::nullopt;
        auto message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, "Read");
        message << group << key;
        // Blocks the calling thread until the reply arrives or 800 ms have passed.
        const QDBusMessage reply = bus_.call(message, QDBus::Block, kPortalTimeoutMs);
        // A timeout or a portal error arrives as an error message, not a reply. The empty check
        // must come before first(), which needs a list with an element.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        return unwrapDBusVariant(reply.arguments().first());
    }

    void watch(ChangeCallback callback) override {
        callback_ = std::move(callback);
        // A later watch() replaces the callback but keeps the one subscription. If connecting
        // failed, connected_ is still false and the next call tries again.
        if (!bus_.isConnected() || connected_) return;
        connected_ = bus_.connect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", this,
                                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (callback_) callback_(group, key, unwrapDBusVariant(value.variant()));
    }

private:
    QDBusConnection bus_;
    ChangeCallback callback_;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<DesktopSettings> portalDesktopSettings() {
    return std::make_unique<PortalSettings>(QDBusConnection::sessionBus());
}

std::unique_ptr<DesktopSettings> portalDesktopSettings(const QString& address) {
    // Qt keeps bus connections by name, so the address in the name gives each address a connection
    // of its own.
    return std::make_unique<PortalSettings>(QDBusConnection::connectToBus(address, "talvero-kit-" + address));
}

}  // namespace talvero::uikit

#include "PortalDesktopSettings.moc"
