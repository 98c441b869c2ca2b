/*
 * Counts the portal's shortcut signals by parsing what dbus-monitor prints. The monitor's lines
 * reach take() on the reader thread of OutputLines, while the main thread sends numbered marker
 * signals over its own connection and waits for them to appear in the same output. Once a marker
 * has been seen, the messages printed before it have been counted. mutex_ guards the counts, the
 * current header and the last marker seen, which both threads use.
 */
#include "PortalTraffic.h"

#include "Waiting.h"

#include <QDBusMessage>

#include <cstdlib>

namespace apptest {

namespace {

constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
// The markers: a signal of the test's own, which nothing else listens to.
constexpr const char* kMarkerPath = "/org/talvero/tests";
constexpr const char* kMarkerInterface = "org.talvero.Tests";

// A field of a monitor's header line ("sender=:1.5", "destination=:1.9", "member=Activated;").
std::string field(const std::string& header, const std::string& name) {
    // The space before the name keeps it from matching the tail of a longer one. For " sender=:1.5
    // " the value begins 8 characters on (6 for the name, 2 for the space and "=") and ends at the
    // next space or semicolon, giving ":1.5".
    const auto at = header.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const auto begin = at + name.size() + 2;
    const auto end = header.find_first_of(" ;", begin);
    return header.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

PortalTraffic::PortalTraffic(const Desktop& desktop, const QString& busAddress)
    : connectionName_("the portal traffic's markers on " + busAddress),
      bus_(QDBusConnection::connectToBus(busAddress, connectionName_)) {
    const std::string shortcuts = std::string("interface='") + kShortcutsInterface + "'";
    // Each string after the address is a match rule of its own. The markers need one too, or
    // turn() would wait for lines that are never printed.
    monitor_ = std::make_unique<OutputLines>(
        "/usr/bin/dbus-monitor", "dbus-monitor",
        std::vector<std::string>{"--address", busAddress.toStdString(), "type='signal'," + shortcuts,
                                 "type='method_call'," + shortcuts,
                                 std::string("type='signal',interface='") + kMarkerInterface + "'"},
        desktop, [this](const std::string& line) { take(line); });
}

PortalTraffic::~PortalTraffic() {
    // Joins the reader thread, after which take() can no longer run.
    monitor_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
}

void PortalTraffic::take(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (line.starts_with("signal ") || line.starts_with("method call ")) {
        // Arguments are printed on the lines after the header, so it is kept to tell which message
        // they belong to.
        header_ = line;
        const bool fromPortal = line.starts_with("signal ") && field(line, "interface") == kShortcutsInterface;
        if (fromPortal) {
            const std::string member = field(line, "member");
            if (member == "Activated") ++seen_.activated;
            if (member == "Deactivated") ++seen_.deactivated;
            // The application is the receiver of a signal but the sender of a method call, hence
            // the two different fields; the set keeps a connection once however often it appears.
            seen_.clients.insert(field(line, "destination"));
        } else if (line.starts_with("method call ") && field(line, "interface") == kShortcutsInterface) {
            seen_.clients.insert(field(line, "sender"));
        }
        return;
    }
    // The marker's number: `   string "turn 5"`.
    static constexpr std::string_view turnArgument = "   string \"turn ";
    // atol stops at the closing quote, so "turn 5" gives 5. The maximum keeps turnSeen_ from going
    // back.
    if (field(header_, "interface") == kMarkerInterface && line.starts_with(turnArgument)) {
        turnSeen_ = std::max(turnSeen_, std::atol(line.c_str() + turnArgument.size()));
    }
}

::testing::AssertionResult PortalTraffic::turn(Seen* seen) {
    if (!monitor_ || !monitor_->process() || !bus_.isConnected()) {
        return ::testing::AssertionFailure() << "no monitor of the session bus (is dbus-monitor installed?)";
    }
    // Numbers start at 0 and turnSeen_ at -1, so the first marker too has to be seen. With marker
    // 3 sent and 2 the last seen, the wait goes on.
    const long sent = turnsSent_++;
    bus_.send(QDBusMessage::createSignal(kMarkerPath, kMarkerInterface, "Turn") << QString("turn %1").arg(sent));
    auto done = waitUntil(
        [&] {
            std::lock_guard lock(mutex_);
            if (turnSeen_ < sent) return false;
            // Copied under the same lock as the check, so the copy has at least everything counted
            // before the marker.
            if (seen) *seen = seen_;
            return true;
        },
        kStepDeadline, "the bus monitor to see the marker " + std::to_string(sent),
        [this] { return monitor_->process()->exited() ? monitor_->process()->statusText() : "running"; });
    return done;
}

::testing::AssertionResult PortalTraffic::waitUntilWatching() {
    // A marker sent before the monitor watched is never seen: markers until one is.
    return waitUntil(
        [this] {
            // Each round sends a new marker and gives it 500 ms, but any marker seen will do,
            // including a late one from an earlier round. The numbers come from the same counter
            // as turn()'s, so they stay unique.
            const long sent = turnsSent_++;
            bus_.send(QDBusMessage::createSignal(kMarkerPath, kMarkerInterface, "Turn") << QString("turn %1").arg(sent));
            return waitUntil(
                [&] {
                    std::lock_guard lock(mutex_);
                    return turnSeen_ >= 0;
                },
                std::chrono::milliseconds(500), "a marker");
        },
        kStartDeadline, "the bus monitor to watch");
}

::testing::AssertionResult PortalTraffic::upToNow(Seen& seen) { return turn(&seen); }

}  // namespace apptest
