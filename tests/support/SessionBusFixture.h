#pragma once
// A private D-Bus session bus for tests: its own dbus-daemon, which prints its
// address once it accepts connections. Stopped when the fixture goes.

#include "AnnouncingServer.h"

#include <string>

namespace tvtest {

class SessionBusFixture {
public:
    SessionBusFixture()
        : daemon_([](const std::string& fd) {
              return std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=" + fd};
          }) {}

    bool ready() const { return !daemon_.line().empty(); }
    const std::string& address() const { return daemon_.line(); }

private:
    AnnouncingServer daemon_;
};

}  // namespace tvtest
