#pragma once
// A private X server for tests: Xvfb on a free display number, which it picks
// itself (-displayfd). The display name is ":<number>".

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvtest {

class XvfbFixture {
public:
    XvfbFixture() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_ = ::fork();
        if (server_ == 0) {
            ::close(fds[0]);
            ::setpgid(0, 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                    "1024x768x24", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the display number once it accepts connections.
        pollfd ready{fds[0], POLLIN, 0};
        std::string number;
        while (::poll(&ready, 1, 20000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    ~XvfbFixture() {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }

    XvfbFixture(const XvfbFixture&) = delete;
    XvfbFixture& operator=(const XvfbFixture&) = delete;

    bool ready() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs a command with DISPLAY set to this server; its exit status.
    int run(const std::string& command) const {
        const int status = std::system(("DISPLAY=" + display_ + " " + command).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t server_ = -1;
    std::string display_;
};

}  // namespace tvtest
