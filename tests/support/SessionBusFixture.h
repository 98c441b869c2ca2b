#pragma once
// A private D-Bus session bus for tests: its own dbus-daemon, which prints its
// address once it accepts connections. Stopped when the fixture goes.

#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvtest {

class SessionBusFixture {
public:
    SessionBusFixture() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        daemon_ = ::fork();
        if (daemon_ == 0) {
            ::close(fds[0]);
            ::setpgid(0, 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 2);
            const std::string fd = "--print-address=" + std::to_string(fds[1]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", fd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        pollfd ready{fds[0], POLLIN, 0};
        std::string address;
        while (::poll(&ready, 1, 20000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            address += c;
        }
        ::close(fds[0]);
        address_ = address;
    }

    ~SessionBusFixture() {
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
    }

    SessionBusFixture(const SessionBusFixture&) = delete;
    SessionBusFixture& operator=(const SessionBusFixture&) = delete;

    bool ready() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    pid_t daemon_ = -1;
    std::string address_;
};

}  // namespace tvtest
