#include "talvero/ui/TrayPresence.h"

#include "X11Atoms.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace talvero::ui {

namespace {

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";

}  // namespace

// The XEmbed tray selection on a connection of its own, so its events do not
// depend on what Qt's connection selects. A manager announces itself with a
// MANAGER client message on the root window; the selection reverts to none
// when the owner's window is destroyed, which its DestroyNotify tells.
class TrayPresence::X11Selection {
public:
    X11Selection(const std::string& display, std::function<void(std::uint32_t)> ownerChanged)
        : ownerChanged_(std::move(ownerChanged)) {
        int screenNumber = 0;
        connection_ = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) return;
        root_ = screens.data->root;
        selection_ = x11Atom(connection_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
        manager_ = x11Atom(connection_, "MANAGER");
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(false); });
        readOwner();
    }

    ~X11Selection() {
        notifier_.reset();
        if (connection_) xcb_disconnect(connection_);
    }

    std::uint32_t owner() const { return owner_; }

private:
    // The owner now, watched for its end. Asked again after the watch is
    // set, so an owner that went in between is not missed.
    void readOwner() {
        if (selection_ == XCB_ATOM_NONE) return;
        for (;;) {
            xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
                connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
            const xcb_window_t owner = reply ? reply->owner : XCB_WINDOW_NONE;
            std::free(reply);
            if (owner == owner_) break;
            owner_ = owner;
            if (owner == XCB_WINDOW_NONE) break;
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, owner, XCB_CW_EVENT_MASK, &mask);
        }
        if (owner_ != reported_) {
            reported_ = owner_;
            ownerChanged_(owner_);
        }
    }

    // `queuedOnly`: what the replies above left in xcb's queue, without reading the socket.
    void readEvents(bool queuedOnly) {
        if (xcb_connection_has_error(connection_)) {
            notifier_->setEnabled(false);
            owner_ = XCB_WINDOW_NONE;
            if (reported_ != owner_) {
                reported_ = owner_;
                ownerChanged_(owner_);
            }
            return;
        }
        bool recheck = false;
        bool ended = false;  // the owner watched is gone
        while (xcb_generic_event_t* event =
                   queuedOnly ? xcb_poll_for_queued_event(connection_) : xcb_poll_for_event(connection_)) {
            switch (event->response_type & 0x7f) {
                case XCB_CLIENT_MESSAGE: {
                    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    if (message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_) {
                        recheck = true;
                    }
                    break;
                }
                case XCB_DESTROY_NOTIFY: {
                    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
                    if (destroyed->window == owner_) ended = recheck = true;
                    break;
                }
                default:
                    break;  // errors of a watch on a window already gone, the root's own changes
            }
            std::free(event);
        }
        if (ended) {
            // The next owner may be a window of the same number (a tray
            // restarted takes the ids its last run had): it is new all the
            // same, to be watched and told, so the one gone is told first.
            owner_ = XCB_WINDOW_NONE;
            if (reported_ != owner_) {
                reported_ = owner_;
                ownerChanged_(owner_);
            }
        }
        if (recheck) {
            readOwner();
            readEvents(true);
        }
    }

    std::function<void(std::uint32_t)> ownerChanged_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    xcb_window_t reported_ = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
};

TrayPresence::TrayPresence(const std::string& x11Display, std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!x11Display.empty()) {
        x11_ = std::make_unique<X11Selection>(x11Display, [this](std::uint32_t owner) { setXembedOwner(owner); });
        xembedOwner_ = x11_->owner();
    }
    if (bus_ && bus_->isConnected()) {
        auto* watcher = new QDBusServiceWatcher(kWatcherService, *bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) { watcherOwnerChanged(newOwner); });
        bus_->connect(kWatcherService, kWatcherPath, kWatcherInterface, "StatusNotifierHostRegistered", this,
                      SLOT(hostRegistered()));
        bus_->connect(kWatcherService, kWatcherPath, kWatcherInterface, "StatusNotifierHostUnregistered", this,
                      SLOT(hostUnregistered()));
        // Whether a watcher runs already: its owner, then whether a host registered with it.
        const QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                "org.freedesktop.DBus", "GetNameOwner")
                                 << QString(kWatcherService);
        auto* answer = new QDBusPendingCallWatcher(bus_->asyncCall(ask), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QString> reply = *call;
            // A watcher seen meanwhile by the service watcher has been handled there.
            if (reply.isValid() && watcherOwner_.isEmpty()) watcherOwnerChanged(reply.value());
        });
    }
}

TrayPresence::~TrayPresence() = default;

std::unique_ptr<TrayPresence> TrayPresence::forThisDesktop() {
    std::string display;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) display = qgetenv("DISPLAY").toStdString();
    // Without a display name xcb would pick $DISPLAY itself; here it means none.
    return std::make_unique<TrayPresence>(display, QDBusConnection::sessionBus());
}

void TrayPresence::setXembedOwner(std::uint32_t owner) {
    if (owner == xembedOwner_) return;
    xembedOwner_ = owner;
    Q_EMIT changed();
}

void TrayPresence::watcherOwnerChanged(const QString& newOwner) {
    if (newOwner == watcherOwner_) return;
    watcherOwner_ = newOwner;
    ++hostQuery_;
    const bool had = hostRegistered_;
    hostRegistered_ = false;
    // A watcher that left or was replaced forgot the icons registered with it.
    if (had) Q_EMIT changed();
    if (!newOwner.isEmpty()) askHostRegistered();
}

void TrayPresence::askHostRegistered() {
    const QDBusMessage ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                            "org.freedesktop.DBus.Properties", "Get")
                             << QString(kWatcherInterface) << QString("IsStatusNotifierHostRegistered");
    auto* answer = new QDBusPendingCallWatcher(bus_->asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, query = ++hostQuery_](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (query != hostQuery_) return;
        const QDBusPendingReply<QDBusVariant> reply = *call;
        const bool registered = reply.isValid() && reply.value().variant().toBool();
        if (registered == hostRegistered_) return;
        hostRegistered_ = registered;
        Q_EMIT changed();
    });
}

void TrayPresence::hostRegistered() {
    if (!watcherOwner_.isEmpty()) askHostRegistered();
}

void TrayPresence::hostUnregistered() {
    if (!watcherOwner_.isEmpty()) askHostRegistered();
}

}  // namespace talvero::ui
