// A panel's StatusNotifierItem host in a process of its own, for the
// whole-application tests: it owns the watcher on $DBUS_SESSION_BUS_ADDRESS
// and, for each item that registers, reads the item's ToolTip and its menu's
// layout (com.canonical.dbusmenu) at once and again at each change the item
// signals, printing each reading on a line of its own (tab-separated):
//   ready
//   tooltip  <title>  <text>
//   menu     <label>  <1 enabled | 0 greyed>  <label>  ...   (separators left out)
// With the argument "hang" it is a panel that answers one call and then
// never again, printing "unanswered  <member>" for each call it leaves.
#include "FakeTrayWatcher.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";

void printLine(const QStringList& fields) {
    QString line = fields.join('\t');
    line.replace('\n', "\\n");
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A variant's content as D-Bus sent it (a structure stays a QDBusArgument).
QDBusArgument argumentOf(const QVariant& value) {
    const QVariant inner = value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    return inner.value<QDBusArgument>();
}

// (sa(iiay)ss): icon name, pixmaps, title, text.
QStringList readToolTip(const QDBusArgument& tip) {
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return {"tooltip", title, text};
}

// (ia{sv}av): an item, its properties, its children; the root's children are the menu's items.
void readLayout(const QDBusArgument& node, bool root, QStringList& out) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    const bool separator = properties.value("type").toString() == "separator";
    const bool visible = properties.value("visible", true).toBool();
    if (!root && !separator && visible) {
        out << properties.value("label").toString().remove('_')
            << (properties.value("enabled", true).toBool() ? "1" : "0");
    }
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        readLayout(argumentOf(child.variant()), false, out);
    }
    node.endArray();
    node.endStructure();
}

// One registered item, read again at each change it signals.
class ItemReader : public QObject {
    Q_OBJECT
public:
    ItemReader(QDBusConnection bus, QString service, QString path)
        : bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path)) {
        bus_.connect(service_, path_, kItemInterface, "NewToolTip", this, SLOT(read()));
        bus_.connect(service_, path_, kItemInterface, "NewMenu", this, SLOT(read()));
        // The menu's own path is known only once read; its signals are heard from any path of the item's owner.
        bus_.connect(service_, QString(), kMenuInterface, "LayoutUpdated", this, SLOT(read()));
        bus_.connect(service_, QString(), kMenuInterface, "ItemsPropertiesUpdated", this, SLOT(read()));
        read();
    }

public Q_SLOTS:
    void read() {
        const QDBusMessage ask = QDBusMessage::createMethodCall(service_, path_, "org.freedesktop.DBus.Properties",
                                                                "GetAll")
                                 << QString(kItemInterface);
        auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
            QVariantMap properties;
            argumentOf(reply.arguments().at(0)) >> properties;
            if (properties.contains("ToolTip")) printLine(readToolTip(argumentOf(properties.value("ToolTip"))));
            const QString menu = properties.value("Menu").value<QDBusObjectPath>().path();
            if (!menu.isEmpty() && menu != "/NO_DBUSMENU") readMenu(menu);
        });
    }

private:
    void readMenu(const QString& menu) {
        const QDBusMessage ask = QDBusMessage::createMethodCall(service_, menu, kMenuInterface, "GetLayout")
                                 << 0 << -1 << QStringList();
        auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return;
            QStringList line{"menu"};
            readLayout(argumentOf(reply.arguments().at(1)), true, line);
            printLine(line);
        });
    }

    QDBusConnection bus_;
    QString service_;
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) return 2;
    tvtest::FakeTrayWatcher watcher(address);
    if (!watcher.ready()) return 1;
    std::vector<std::unique_ptr<ItemReader>> readers;
    if (application.arguments().contains("hang")) {
        watcher.hangAfter(1, [](const QString& member) { printLine({"unanswered", member}); });
    }
    watcher.onItemRegistered([&](const QString& item) {
        readers.push_back(std::make_unique<ItemReader>(watcher.bus(), tvtest::FakeTrayWatcher::serviceOf(item),
                                                       tvtest::FakeTrayWatcher::pathOf(item)));
    });
    printLine({"ready"});
    return application.exec();
}

#include "StatusNotifierHostMain.moc"
