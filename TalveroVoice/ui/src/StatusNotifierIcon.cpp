/*
 * Puts one tray item on the given bus connection and turns a host's requests into `clicked()`. The
 * constructor registers the D-Bus types, makes the adaptor, exports the object and then takes the
 * service name; `exported_` is true only when both of the last two succeeded, and both the watcher
 * registration and the clean-up depend on it. The adaptor keeps no copy of the picture or the tool
 * tip: it reads them from the icon whenever a host asks for a property. The setters therefore
 * store the new value first and signal second, so a host that reads again at the signal gets the
 * new value.
 */
#include "StatusNotifierIcon.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QList>
#include <QtEndian>

#include <unistd.h>

namespace talvero::ui {

// One picture of the icon as the item's properties carry it: (iiay).
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;  // ARGB32, network byte order, row after row
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// The item's tool tip: (sa(iiay)ss), icon name, pictures, title, text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

// The order of the fields fixes the D-Bus signature, here (iiay), and the reading operator must
// take them in the same order. `qDBusRegisterMetaType` needs both directions, even for a type that
// is only sent.
QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

// The nested picture list goes through the pixmap operator above, so an empty list still carries
// its type and the structure stays (sa(iiay)ss).
QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

}  // namespace talvero::ui

// The macro specialises a Qt template, so it has to stand outside the namespace, and before the
// adaptor's properties use the types.
Q_DECLARE_METATYPE(talvero::ui::StatusNotifierPixmap)
Q_DECLARE_METATYPE(talvero::ui::StatusNotifierToolTip)

namespace talvero::ui {

namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char kItemWatcherPath[] = "/StatusNotifierWatcher";

// Hosts pick the size nearest their panel's.
StatusNotifierPixmaps statusNotifierPixmaps(const QImage& image) {
    StatusNotifierPixmaps pixmaps;
    // A null image gives an empty list, so before the first `setIcon` the item has no picture to
    // offer.
    if (image.isNull()) return pixmaps;
    for (const int side : {16, 22, 32, 48, 64}) {
        // The aspect ratio is kept, so a picture need not be square: an image of 200 by 100
        // becomes 16 by 8 for side 16. That is why the size sent below comes from `scaled` and not
        // from `side`.
        const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        StatusNotifierPixmap pixmap{scaled.width(), scaled.height(), {}};
        // Four bytes a pixel with no gap between rows: 22 by 22 takes 1936 bytes. The loop below
        // fills exactly that many.
        pixmap.argb.resize(qsizetype(scaled.width()) * scaled.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
        for (int y = 0; y < scaled.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(scaled.constScanLine(y));
            // A pixel is one 32-bit number, 0xAARRGGBB, in the machine's own byte order. The
            // conversion puts the bytes down as A, R, G, B on any machine.
            for (int x = 0; x < scaled.width(); ++x) *out++ = qToBigEndian(row[x]);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

QString statusNotifierTitle() {
    const QString shown = QGuiApplication::applicationDisplayName();
    return shown.isEmpty() ? QCoreApplication::applicationName() : shown;
}

}  // namespace

// The item's face on the bus. As a child of the icon it is exported together with it, under the
// interface named in the class info, and the icon deletes it. Hosts see its properties, slots and
// signals, so their names and types are part of the protocol and cannot be changed freely.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(talvero::ui::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(talvero::ui::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(talvero::ui::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(QString IconThemePath READ emptyName)
    Q_PROPERTY(talvero::ui::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierIcon* icon) : QDBusAbstractAdaptor(icon), icon_(icon) {}

    QString category() const { return "ApplicationStatus"; }
    QString id() const { return QCoreApplication::applicationName(); }
    QString title() const { return statusNotifierTitle(); }
    QString status() const { return "Active"; }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    // Scaled anew at each read, so the result always matches the current `image_`.
    StatusNotifierPixmaps iconPixmap() const { return statusNotifierPixmaps(icon_->image_); }
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const { return {{}, {}, statusNotifierTitle(), icon_->toolTip_}; }
    // The menu is the application's own, opened by a click: no exported menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath("/NO_DBUSMENU"); }

public Q_SLOTS:
    // The position the host sends is dropped, and all three requests end in the same signal, so a
    // receiver cannot tell them apart.
    void Activate(int, int) { Q_EMIT icon_->clicked(); }
    void SecondaryActivate(int, int) { Q_EMIT icon_->clicked(); }
    void ContextMenu(int, int) { Q_EMIT icon_->clicked(); }
    // Does nothing, but has to exist: without the slot a host's call would be answered with an
    // unknown-method error.
    void Scroll(int, const QString&) {}

Q_SIGNALS:
    // QtDBus relays a signal emitted on the adaptor to the bus, which is how the setters reach the
    // hosts.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierIcon* icon_;
};

StatusNotifierIcon::StatusNotifierIcon(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    // QtDBus can only marshal these property types once they are registered, so this comes before
    // the object is exported.
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    // Made before the early return below, so the setters can use `adaptor_` even when there is no
    // bus.
    adaptor_ = new StatusNotifierItemAdaptor(this);
    // The name hosts expect; one item per process at a time.
    service_ = QString("org.kde.StatusNotifierItem-%1-1").arg(::getpid());
    if (!bus_.isConnected()) return;
    // The object goes first, so whoever sees the name appear finds the item behind it. If the name
    // cannot be had, the object is withdrawn again and the item counts as not exported.
    exported_ = bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    if (exported_ && !bus_.registerService(service_)) {
        bus_.unregisterObject(kItemPath);
        exported_ = false;
    }
}

StatusNotifierIcon::~StatusNotifierIcon() {
    if (!exported_) return;
    // The watcher forgets an item whose name leaves the bus.
    bus_.unregisterService(service_);
    bus_.unregisterObject(kItemPath);
}

void StatusNotifierIcon::registerWithWatcher() {
    if (!exported_) return;
    // The watcher's service name is also its interface name, hence the same constant twice. The
    // reply is dropped, so a missing watcher goes unnoticed here and the caller has to call again
    // once one appears.
    bus_.asyncCall(QDBusMessage::createMethodCall(kItemWatcherService, kItemWatcherPath, kItemWatcherService,
                                                  "RegisterStatusNotifierItem")
                   << service_);
}

void StatusNotifierIcon::setIcon(const QImage& image) {
    // An equal picture sends no signal and so causes no new reading and scaling.
    if (image == image_) return;
    image_ = image;
    Q_EMIT adaptor_->NewIcon();
}

void StatusNotifierIcon::setToolTip(const QString& text) {
    if (text == toolTip_) return;
    toolTip_ = text;
    Q_EMIT adaptor_->NewToolTip();
}

}  // namespace talvero::ui

#include "StatusNotifierIcon.moc"
