#pragma once
// A StatusNotifierItem host as a panel offers it, on a bus the test names:
// it owns org.kde.StatusNotifierWatcher, tells whether a host registered,
// and records the items that register with it. It answers on the event loop
// of the thread that made it, so the test waits processing events (it is
// there for other processes, or for code that answers asynchronously).
// A hung panel is one that stops answering after some answers: the calls
// that come then are left without a reply, so their callers wait for the
// bus's time-out.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace tvtest {

class FakeTrayWatcher {
public:
    // `hostRegistered`: a panel's host is already there (else registerHost() later).
    FakeTrayWatcher(const std::string& busAddress, bool hostRegistered = true)
        : name_(QString("fake-tray-watcher-%1").arg(reinterpret_cast<quintptr>(this))), object_(*this) {
        hostRegistered_ = hostRegistered;
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), name_);
        ready_ = bus.isConnected() && bus.registerVirtualObject(kPath, &object_, QDBusConnection::SubPath) &&
                 bus.registerService(kService);
    }

    ~FakeTrayWatcher() {
        QDBusConnection bus(name_);
        bus.unregisterService(kService);
        bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(name_);
    }

    FakeTrayWatcher(const FakeTrayWatcher&) = delete;
    FakeTrayWatcher& operator=(const FakeTrayWatcher&) = delete;

    bool ready() const { return ready_; }

    // A panel's host registers: the property turns true and the signal goes out.
    void registerHost() {
        hostRegistered_ = true;
        QDBusConnection(name_).send(QDBusMessage::createSignal(kPath, kInterface, "StatusNotifierHostRegistered"));
    }

    // After `answers` more replies, every call is left unanswered; `held`
    // hears the member of each such call.
    void hangAfter(int answers, std::function<void(const QString&)> held) {
        answersLeft_ = answers;
        held_ = std::move(held);
    }

    // Hears each item as it registers ("<bus name><object path>" or the service name given).
    void onItemRegistered(std::function<void(const QString&)> registered) { registered_ = std::move(registered); }

    // The items registered so far: "<bus name><object path>" or the service name given.
    const QStringList& items() const { return items_; }

    // The host's answer to a click on the item: its Activate at a point of
    // the screen, not waited for (the item may open a menu from it).
    bool activate(int index, int x, int y) const {
        if (index < 0 || index >= items_.size()) return false;
        const QString item = items_.at(index);
        return QDBusConnection(name_).send(QDBusMessage::createMethodCall(serviceOf(item), pathOf(item),
                                                                          "org.kde.StatusNotifierItem", "Activate")
                                           << x << y);
    }

    // Whether the item's owner is still on the bus (an item whose icon was made anew is not).
    bool alive(int index) const {
        if (index < 0 || index >= items_.size()) return false;
        return QDBusConnection(name_).interface()->isServiceRegistered(serviceOf(items_.at(index))).value();
    }

    // The connection it answers on (a host reads the items over it).
    QDBusConnection bus() const { return QDBusConnection(name_); }

    // Where an item recorded in items() is: its bus name and object path.
    static QString serviceOf(const QString& item) {
        const qsizetype slash = item.indexOf('/');
        return slash < 0 ? item : item.left(slash);
    }
    static QString pathOf(const QString& item) {
        const qsizetype slash = item.indexOf('/');
        return slash < 0 ? QString("/StatusNotifierItem") : item.mid(slash);
    }

private:

    static constexpr char kService[] = "org.kde.StatusNotifierWatcher";
    static constexpr char kPath[] = "/StatusNotifierWatcher";
    static constexpr char kInterface[] = "org.kde.StatusNotifierWatcher";

    class Object final : public QDBusVirtualObject {
    public:
        explicit Object(FakeTrayWatcher& owner) : owner_(owner) {}

        // Qt's own tray reads the watcher through an introspected interface.
        QString introspect(const QString&) const override {
            return R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface>
)";
        }

        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            const QString member = message.member();
            if (owner_.answersLeft_ == 0) {
                if (owner_.held_) owner_.held_(member);
                return true;
            }
            if (owner_.answersLeft_ > 0) --owner_.answersLeft_;
            if (message.interface() == "org.freedesktop.DBus.Introspectable" && member == "Introspect") {
                connection.send(message.createReply(
                    "<node>" + introspect(message.path()) +
                    R"(<interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
</interface></node>)"));
                return true;
            }
            if (message.interface() == "org.freedesktop.DBus.Properties" && member == "Get") {
                const QString property = message.arguments().value(1).toString();
                QVariant value;
                if (property == "IsStatusNotifierHostRegistered") value = owner_.hostRegistered_;
                if (property == "ProtocolVersion") value = 0;
                if (property == "RegisteredStatusNotifierItems") value = owner_.items_;
                if (!value.isValid()) {
                    connection.send(message.createErrorReply(QDBusError::InvalidArgs, "no such property"));
                    return true;
                }
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
                return true;
            }
            if (member == "RegisterStatusNotifierItem") {
                const QString given = message.arguments().value(0).toString();
                // A path alone belongs to the caller's connection.
                owner_.items_.append(given.startsWith('/') ? message.service() + given : given);
                connection.send(message.createReply());
                if (owner_.registered_) owner_.registered_(owner_.items_.back());
                return true;
            }
            if (member == "RegisterStatusNotifierHost") {
                connection.send(message.createReply());
                return true;
            }
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return true;
        }

    private:
        FakeTrayWatcher& owner_;
    };

    QString name_;
    Object object_;
    bool ready_ = false;
    bool hostRegistered_ = false;
    QStringList items_;
    int answersLeft_ = -1;  // none: answers every call
    std::function<void(const QString&)> held_;
    std::function<void(const QString&)> registered_;
};

}  // namespace tvtest
