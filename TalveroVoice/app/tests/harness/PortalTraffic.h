#pragma once
// What the desktop portal's shortcut service and the application say to
// each other on the session bus, as a monitor of the bus sees it (the
// portal sends its signals to the application alone): the presses and
// releases the portal passed on, and the application's connections they
// went to. A whole-application test can so tell a key the desktop never
// passed on from one the application was given. Main thread only, but for
// the counts.
#include "OutputLines.h"

#include <QDBusConnection>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace apptest {

class Desktop;

class PortalTraffic {
public:
    // Watches the bus at `busAddress` (the desktop's).
    PortalTraffic(const Desktop& desktop, const QString& busAddress);
    ~PortalTraffic();
    PortalTraffic(const PortalTraffic&) = delete;
    PortalTraffic& operator=(const PortalTraffic&) = delete;

    // Once the monitor sees what the bus routes.
    ::testing::AssertionResult waitUntilWatching();

    struct Seen {
        int activated = 0;    // GlobalShortcuts.Activated signals the portal sent
        int deactivated = 0;  // and Deactivated
        // The connections the portal sent shortcut signals to, or that asked it for shortcuts.
        std::set<std::string> clients;
    };
    // What the bus had routed before this call (a marker sent now and seen by
    // the monitor comes after all of it).
    ::testing::AssertionResult upToNow(Seen& seen);

private:
    void take(const std::string& line);
    ::testing::AssertionResult turn(Seen* seen);

    QString connectionName_;
    QDBusConnection bus_;
    mutable std::mutex mutex_;
    Seen seen_;
    std::string header_;  // the message whose arguments are read now
    long turnsSent_ = 0;
    long turnSeen_ = -1;
    std::unique_ptr<OutputLines> monitor_;  // last: its reader stops before the counts go
};

}  // namespace apptest
