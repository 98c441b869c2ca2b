#pragma once
// The user's hands on a Wayland desktop with the freedesktop portal: a
// RemoteDesktop session of the test's own (keyboard only), through which
// key presses reach the compositor as a remote keyboard's do. Opened on a
// bus connection of its own; main thread only.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace apptest {

class PortalKeyboard : public QObject {
    Q_OBJECT
public:
    explicit PortalKeyboard(const QString& busAddress);
    ~PortalKeyboard() override;

    // Opens the session (the portal's backend answers once it has seen the
    // outputs, so this retries until the deadline); false when it could not.
    bool open();
    void key(int evdev, bool down);

private Q_SLOTS:
    void onResponse(const QDBusMessage& message);

private:
    // One request of the portal and its answer (code, results); nothing after the deadline.
    std::optional<std::pair<uint, QVariantMap>> request(const QString& method, const QVariantList& arguments,
                                                        QVariantMap options);

    QString name_;
    QDBusConnection bus_;
    QString session_;
    std::optional<std::pair<uint, QVariantMap>> answer_;
};

}  // namespace apptest
