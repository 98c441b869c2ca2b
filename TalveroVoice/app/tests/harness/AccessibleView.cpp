/*
 * Starts a private accessibility bus beside a test desktop's session bus, then reads and drives an
 * application's widgets over AT-SPI, as a screen reader would. The constructor launches the bus,
 * asks for its address and connects; if a step fails it leaves the reason in problem_, which
 * describe() reports. Queries take a process id, find that process's root element on the bus and
 * walk down from it through what is showing, so results are snapshots and element references are
 * not kept between calls. Reads give empty results on failure, while actions return an assertion
 * result that says what went wrong. Calls block the calling thread until a reply, an error or a
 * timeout.
 */
#include "AccessibleView.h"

#include "Desktop.h"
#include "Waiting.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <atomic>
#include <functional>

namespace apptest {
namespace {

// An element on the bus: the connection that publishes it and its object path.
struct AccessibleRef {
    QString service;
    QDBusObjectPath path;
};

}  // namespace
}  // namespace apptest

// The macro specialises a Qt template and so has to stand at global scope, which is why the
// namespaces close above and open again below.
Q_DECLARE_METATYPE(apptest::AccessibleRef)

namespace apptest {
namespace {

// Writes the pair as one D-Bus structure, string then object path. The order has to match the
// reading operator below and the reference layout AT-SPI uses on the wire.
QDBusArgument& operator<<(QDBusArgument& argument, const AccessibleRef& ref) {
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AccessibleRef& ref) {
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
// AT-SPI's state "showing": drawn on screen now (its window shown, itself and its parents visible).
constexpr int kShowingState = 25;

}  // namespace

struct AccessibleView::Connection {
    // The name is built from a counter because QtDBus keeps connections by name for the whole
    // process: connecting again under a name in use would hand back the old connection, perhaps to
    // another bus.
    explicit Connection(const std::string& address)
        : connectionName(QStringLiteral("apptest-accessibility-%1").arg(++counter)),
          bus(QDBusConnection::connectToBus(QString::fromStdString(address), connectionName)) {
        // The element type is registered before the list, since the list's D-Bus signature is
        // derived from that of its elements.
        qDBusRegisterMetaType<AccessibleRef>();
        qDBusRegisterMetaType<QList<AccessibleRef>>();
    }
    // Drops QtDBus's own reference to the named connection; the bus member holds another, so the
    // link closes once that member is destroyed too.
    ~Connection() { QDBusConnection::disconnectFromBus(connectionName); }

    QDBusMessage call(const AccessibleRef& ref, const char* interface, const char* method,
                      const QList<QVariant>& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path.path(), interface, method);
        message.setArguments(arguments);
        // Waits up to ten seconds. Failures, a timeout included, come back as an error message
        // rather than an exception, so callers compare the reply's type before they read its
        // arguments.
        return bus.call(message, QDBus::Block, 10000);
    }

    // The connection of process `pid` that publishes an accessibility root.
    std::optional<AccessibleRef> root(pid_t pid) {
        const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
        if (!names.isValid()) return std::nullopt;
        for (const QString& service : names.value()) {
            // Unique names start with a colon. Well-known names are aliases of those same
            // connections, so skipping them avoids asking one connection twice.
            if (!service.startsWith(':')) continue;
            const QDBusReply<uint> owner = bus.interface()->servicePid(service);
            // A connection may close after the names were listed; the lookup then fails and the
            // search goes on with the next name.
            if (!owner.isValid() || static_cast<pid_t>(owner.value()) != pid) continue;
            const AccessibleRef ref{service, QDBusObjectPath(kRootPath)};
            // A process can hold several connections to this bus, and the matching pid does not
            // show which one publishes widgets. The first that answers for the root path is taken.
            if (call(ref, kAccessible, "GetRoleName").type() == QDBusMessage::ReplyMessage) return ref;
        }
        return std::nullopt;
    }

    // A failed call gives an empty list, the same as an element without children, so a widget that
    // disappears during a walk simply ends that branch.
    QList<AccessibleRef> children(const AccessibleRef& ref) {
        const QDBusMessage reply = call(ref, kAccessible, "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qdbus_cast<QList<AccessibleRef>>(reply.arguments().front());
    }

    QString text(const AccessibleRef& ref, const char* method) {
        const QDBusMessage reply = call(ref, kAccessible, method);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().front().toString();
    }

    QString name(const AccessibleRef& ref) {
        const QDBusMessage reply = call(ref, "org.freedesktop.DBus.Properties", "Get",
                                        {QString(kAccessible), QStringLiteral("Name")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        // Properties.Get wraps its value in a variant, so the argument is unwrapped once to a
        // QDBusVariant and again to the string inside.
        return qdbus_cast<QDBusVariant>(reply.arguments().front()).variant().toString();
    }

    std::optional<ShownBox> extents(const AccessibleRef& ref) {
        // Screen coordinates (ATSPI_COORD_TYPE_SCREEN).
        const QDBusMessage reply = call(ref, "org.a11y.atspi.Component", "GetExtents", {QVariant(0u)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        // The four numbers arrive as one structure, which QtDBus leaves as an undecoded
        // QDBusArgument. They have to be read in the order x, y, width, height.
        const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
        ShownBox box;
        argument.beginStructure();
        argument >> box.x >> box.y >> box.width >> box.height;
        argument.endStructure();
        return box;
    }

    bool showing(const AccessibleRef& ref) {
        const QDBusMessage reply = call(ref, kAccessible, "GetState");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        const auto words = qdbus_cast<QList<uint>>(reply.arguments().front());
        // The state set is a bit field in 32-bit words, lowest states first. State 25 lies in word
        // 25 / 32 = 0 at bit 25 % 32 = 25; the size test keeps an empty reply from being indexed.
        return words.size() > kShowingState / 32 && (words[kShowingState / 32] >> (kShowingState % 32)) & 1u;
    }

    // Visits the showing elements under `ref` depth first, until `visit` says stop; false then.
    bool walk(const AccessibleRef& ref, const std::function<bool(const AccessibleRef&, const ShownItem&)>& visit) {
        for (const AccessibleRef& child : children(ref)) {
            // A hidden child is skipped with its whole subtree, so elements on an unselected page,
            // for instance, are not found by name. The starting element itself is neither tested
            // nor visited.
            if (!showing(child)) continue;
            const ShownItem item{text(child, "GetRoleName").toStdString(), name(child).toStdString()};
            // The parent is visited before its children, and a stop at any depth returns false
            // through all the callers above, so no further sibling is asked about.
            if (!visit(child, item) || !walk(child, visit)) return false;
        }
        return true;
    }

    // Also numbers the constructor's short-lived session connection, under a different prefix.
    static inline std::atomic<int> counter{0};
    // Has to be declared before bus: members are initialised in declaration order, and bus is
    // opened under this name.
    QString connectionName;
    QDBusConnection bus;
};

AccessibleView::AccessibleView(Desktop& desktop) {
    const Environment desktopEnvironment = desktop.environment();
    const auto sessionBus = desktopEnvironment.find("DBUS_SESSION_BUS_ADDRESS");
    if (sessionBus == desktopEnvironment.end()) {
        problem_ = "the desktop has no session bus";
        return;
    }
    Environment environment = neutralEnvironment();
    // The desktop's values are copied last, so they win over the neutral ones where both set a
    // key.
    for (const auto& [key, value] : desktopEnvironment) environment[key] = value;
    launcher_ = std::make_unique<ChildProcess>("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher",
                                               std::vector<std::string>{"--launch-immediately"}, environment,
                                               ChildProcess::Streams{});
    // The launcher owns org.a11y.Bus on the session bus once its own bus runs; it gives that bus's address.
    const QString sessionName = QStringLiteral("apptest-session-%1").arg(++Connection::counter);
    std::string address;
    {
        // This scope ends the local handle before the name is disconnected below, so that the
        // session connection can really close.
        QDBusConnection session =
            QDBusConnection::connectToBus(QString::fromStdString(sessionBus->second), sessionName);
        waitUntil(
            [&] {
                // Never activated: the session bus would start a second launcher from its service file,
                // and the one that loses the name ends, leaving its bus's address on the X root for Qt.
                QDBusMessage call =
                    QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
                call.setAutoStartService(false);
                const QDBusMessage reply = session.call(call, QDBus::Block, 2000);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    address = reply.arguments().front().toString().toStdString();
                }
                // Stops early when the launcher has ended, as no address can come from it then.
                // The outcome of the wait is not examined; an address still empty afterwards
                // covers both the timeout and the early end.
                return !address.empty() || launcher_->exited();
            },
            kStartDeadline, "the accessibility bus");
    }
    QDBusConnection::disconnectFromBus(sessionName);
    if (address.empty()) {
        problem_ = "at-spi-bus-launcher gave no bus (" + launcher_->statusText() + ")";
        return;
    }
    connection_ = std::make_unique<Connection>(address);
    // The object stays in place even when the connection failed, which is why ready() tests both
    // the pointer and the link.
    if (!connection_->bus.isConnected()) problem_ = "cannot connect to the accessibility bus at " + address;
}

AccessibleView::~AccessibleView() {
    // The client side goes first, while the bus it talks to is still running.
    connection_.reset();
    launcher_.reset();  // stops the launcher and the bus and registry it started (its process group)
}

bool AccessibleView::ready() const { return connection_ && connection_->bus.isConnected(); }

// Qt publishes the widgets of an application that finds the bus through the
// session bus when this is set (a screen reader running does the same).
Environment AccessibleView::environment() const { return {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}; }

// Walks the tree anew on each call. An empty result may mean no bus, no published root or nothing
// showing; describe() tells these apart.
std::vector<ShownItem> AccessibleView::shown(pid_t pid) {
    std::vector<ShownItem> items;
    if (!ready()) return items;
    const auto root = connection_->root(pid);
    if (!root) return items;
    connection_->walk(*root, [&](const AccessibleRef&, const ShownItem& item) {
        items.push_back(item);
        return true;
    });
    return items;
}

bool AccessibleView::shows(pid_t pid, const std::string& name) {
    for (const ShownItem& item : shown(pid)) {
        if (item.name == name) return true;
    }
    return false;
}

::testing::AssertionResult AccessibleView::waitForText(pid_t pid, const std::string& name,
                                                       std::chrono::milliseconds deadline) {
    return waitUntil([&] { return shows(pid, name); }, deadline, "\"" + name + "\" on screen",
                     [&] { return describe(pid); });
}

std::string AccessibleView::textStartingWith(pid_t pid, const std::string& prefix) {
    for (const ShownItem& item : shown(pid)) {
        // Searching backwards from position 0 can match only at the very start, so "Saving file"
        // matches "Saving" but "Now saving" does not match "saving".
        if (item.name.rfind(prefix, 0) == 0) return item.name;
    }
    return {};
}

::testing::AssertionResult AccessibleView::waitForTextStartingWith(pid_t pid, const std::string& prefix,
                                                                   std::chrono::milliseconds deadline) {
    return waitUntil([&] { return !textStartingWith(pid, prefix).empty(); }, deadline,
                     "a text starting \"" + prefix + "\" on screen", [&] { return describe(pid); });
}

std::optional<ShownBox> AccessibleView::box(pid_t pid, const std::string& name) {
    if (!ready()) return std::nullopt;
    const auto root = connection_->root(pid);
    if (!root) return std::nullopt;
    std::optional<AccessibleRef> found;
    connection_->walk(*root, [&](const AccessibleRef& ref, const ShownItem& item) {
        if (item.name == name) found = ref;
        // Ends the walk at the first match, so with duplicate names the one met first, depth
        // first, is used.
        return !found;
    });
    if (!found) return std::nullopt;
    return connection_->extents(*found);
}

std::vector<std::pair<ShownItem, ShownBox>> AccessibleView::shownBoxes(pid_t pid,
                                                                       const std::optional<std::string>& window) {
    std::vector<std::pair<ShownItem, ShownBox>> items;
    if (!ready()) return items;
    const auto root = connection_->root(pid);
    if (!root) return items;
    const auto collect = [&](const AccessibleRef& ref, const ShownItem& item) {
        // An element that gives no extents is left out, so this list can be shorter than that of
        // shown().
        if (const auto box = connection_->extents(ref)) items.emplace_back(item, *box);
        return true;
    };
    if (!window) {
        connection_->walk(*root, collect);
        return items;
    }
    for (const AccessibleRef& top : connection_->children(*root)) {
        // Compares top-level names exactly and walks each window that matches. The window's own
        // element is not in the result here, whereas the unfiltered walk from the root includes
        // it.
        if (connection_->showing(top) && connection_->name(top).toStdString() == *window) connection_->walk(top, collect);
    }
    return items;
}

::testing::AssertionResult AccessibleView::setText(pid_t pid, const std::string& name, const std::string& text) {
    if (!ready()) return ::testing::AssertionFailure() << "no accessibility bus";
    const auto root = connection_->root(pid);
    if (!root) return ::testing::AssertionFailure() << "the application publishes no accessible widgets";
    std::optional<AccessibleRef> field;
    connection_->walk(*root, [&](const AccessibleRef& ref, const ShownItem& item) {
        // The role has to match too, since a label may carry the same name as the field it
        // describes.
        if (item.role == "text" && item.name == name) field = ref;
        return !field;
    });
    if (!field) return ::testing::AssertionFailure() << "no text field \"" << name << "\" on screen:\n" << describe(pid);
    const QDBusMessage reply = connection_->call(*field, "org.a11y.atspi.EditableText", "SetTextContents",
                                                 {QString::fromStdString(text)});
    // SetTextContents answers with a boolean, so a reply that says false, as a field refusing the
    // edit may give, counts as a failure as well.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() || !reply.arguments().front().toBool()) {
        return ::testing::AssertionFailure() << "typing into \"" << name << "\" failed: "
                                             << reply.errorMessage().toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AccessibleView::press(pid_t pid, const std::string& name) {
    if (!ready()) return ::testing::AssertionFailure() << "no accessibility bus";
    const auto root = connection_->root(pid);
    if (!root) return ::testing::AssertionFailure() << "the application publishes no accessible widgets";
    std::optional<AccessibleRef> button;
    connection_->walk(*root, [&](const AccessibleRef& ref, const ShownItem& item) {
        const bool pressable = item.role == "push button" || item.role == "toggle button" ||
                               item.role == "check box" || item.role == "radio button";
        // The role test keeps a label or window with the same name from being picked instead of
        // the button.
        if (pressable && item.name == name) button = ref;
        return !button;
    });
    if (!button) return ::testing::AssertionFailure() << "no button \"" << name << "\" on screen:\n" << describe(pid);
    // Actions are chosen by index; 0 is the first one the widget offers.
    const QDBusMessage reply = connection_->call(*button, "org.a11y.atspi.Action", "DoAction", {QVariant(0)});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return ::testing::AssertionFailure() << "pressing \"" << name << "\" failed: "
                                             << reply.errorMessage().toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AccessibleView::listenToEvents() {
    if (!ready()) return ::testing::AssertionFailure() << "no accessibility bus";
    // The registry tells each application which events have listeners.
    for (const char* event : {"object:", "window:", "focus:"}) {
        // Registers one event class per call and returns at the first refusal, leaving the earlier
        // registrations in place.
        QDBusMessage message = QDBusMessage::createMethodCall(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent");
        message.setArguments({QString::fromLatin1(event), QStringList{}, QString()});
        const QDBusMessage reply = connection_->bus.call(message, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return ::testing::AssertionFailure() << "listening to \"" << event
                                                 << "\" failed: " << reply.errorMessage().toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

int AccessibleView::readAsScreenReader(pid_t pid, int limit) {
    if (!ready()) return 0;
    const auto root = connection_->root(pid);
    if (!root) return 0;
    int read = 0;
    // The replies here and in the visitor below are dropped: the point is to make the application
    // answer the questions, not to use what it says.
    const auto property = [&](const AccessibleRef& ref, const char* name) {
        return connection_->call(ref, "org.freedesktop.DBus.Properties", "Get",
                                 {QString(kAccessible), QString::fromLatin1(name)});
    };
    connection_->walk(*root, [&](const AccessibleRef& ref, const ShownItem& item) {
        property(ref, "Description");
        property(ref, "Parent");
        property(ref, "ChildCount");
        connection_->call(ref, kAccessible, "GetIndexInParent");
        connection_->call(ref, kAccessible, "GetRelationSet");
        connection_->call(ref, kAccessible, "GetAttributes");
        connection_->call(ref, kAccessible, "GetInterfaces");
        connection_->call(ref, kAccessible, "GetApplication");
        connection_->extents(ref);
        if (item.role == "text" || item.role == "label" || item.role == "paragraph") {
            // An end offset of -1 stands for the end of the text, so the whole content is fetched.
            connection_->call(ref, "org.a11y.atspi.Text", "GetText", {QVariant(0), QVariant(-1)});
        }
        if (item.role == "push button" || item.role == "check box" || item.role == "toggle button") {
            connection_->call(ref, "org.a11y.atspi.Action", "GetActions");
        }
        // The count is raised after the element was read. With a limit of 3, the third visit
        // compares 3 < 3, stops the walk and 3 is returned.
        return ++read < limit;
    });
    return read;
}

std::string AccessibleView::describe(pid_t pid) {
    std::string text;
    for (const ShownItem& item : shown(pid)) text += item.role + ": " + item.name + "\n";
    if (!text.empty()) return text;
    // Why nothing shows: no bus, no published root, or a root whose windows are not showing.
    if (!ready()) return "(nothing showing: " + (problem_.empty() ? std::string("no accessibility bus") : problem_) + ")";
    // launcher_ can be used without a null test here because ready() held, and the connection is
    // made only after the launcher.
    if (launcher_->exited()) return "(nothing showing: the accessibility bus ended, " + launcher_->statusText() + ")";
    const auto root = connection_->root(pid);
    if (!root) {
        const QDBusReply<QStringList> names = connection_->bus.interface()->registeredServiceNames();
        // A count of -1 means that even the list of names could not be fetched.
        return "(nothing showing: the application publishes no accessible root; " +
               std::to_string(names.isValid() ? names.value().size() : -1) + " names on the bus)";
    }
    std::string windows;
    // Reads the root's children directly instead of walking, because a walk would skip the hidden
    // windows this message has to list. A visible one reads like [frame "Settings" showing], a
    // hidden one lacks the last word.
    for (const AccessibleRef& child : connection_->children(*root)) {
        windows += " [" + connection_->text(child, "GetRoleName").toStdString() + " \"" +
                   connection_->name(child).toStdString() + "\"" + (connection_->showing(child) ? " showing]" : "]");
    }
    return "(nothing showing: its root has" + (windows.empty() ? std::string(" no windows") : windows) + ")";
}

}  // namespace apptest
