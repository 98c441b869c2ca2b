#pragma once
// Whether a tray is there to take an icon, followed while the application
// runs, since a panel may start after it (launch at login) or restart: an
// XEmbed tray owns the selection _NET_SYSTEM_TRAY_S<screen> of an X screen,
// a StatusNotifierItem host registers with org.kde.StatusNotifierWatcher on
// the session bus. Nothing here blocks: the X owner is read once at
// construction, the bus answers arrive as events. Main thread only.

#include <QDBusConnection>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace talvero::ui {

class TrayPresence : public QObject {
    Q_OBJECT
public:
    // `x11Display` (":3"; empty: no XEmbed tray is looked for) and `bus`
    // (none: no StatusNotifierItem host is looked for).
    TrayPresence(const std::string& x11Display, std::optional<QDBusConnection> bus, QObject* parent = nullptr);
    ~TrayPresence() override;
    // The application's: $DISPLAY when Qt draws through X11, the session bus.
    static std::unique_ptr<TrayPresence> forThisDesktop();

    // Some tray takes icons now.
    bool available() const { return xembedOwner_ != 0 || hostRegistered_; }
    bool xembedTray() const { return xembedOwner_ != 0; }
    bool statusNotifierHost() const { return hostRegistered_; }
    // The bus a StatusNotifierItem host is looked for on (none: not looked for).
    const std::optional<QDBusConnection>& bus() const { return bus_; }

Q_SIGNALS:
    // A tray came, left, or another took its place (a new selection owner, a
    // new watcher): an icon shown in the one before is to be made again.
    void changed();

private Q_SLOTS:
    void hostRegistered();
    void hostUnregistered();

private:
    class X11Selection;
    void setXembedOwner(std::uint32_t owner);
    void watcherOwnerChanged(const QString& newOwner);
    void askHostRegistered();

    std::unique_ptr<X11Selection> x11_;
    std::optional<QDBusConnection> bus_;
    std::uint32_t xembedOwner_ = 0;
    QString watcherOwner_;
    bool hostRegistered_ = false;
    unsigned hostQuery_ = 0;  // answers to an older query are dropped
};

}  // namespace talvero::ui
