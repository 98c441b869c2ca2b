#pragma once
// A server process for tests that writes one line on a file descriptor we
// give it once it accepts connections (Xvfb's display number, dbus-daemon's
// address). Its output goes to /dev/null; it is stopped with the object,
// together with what it started (a bus's activated services).

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GroupsEndWithTest.h"

namespace tvtest {

class AnnouncingServer {
public:
    // `arguments` receives the descriptor number and returns the command line
    // (program first, looked up in PATH).
    explicit AnnouncingServer(const std::function<std::vector<std::string>(const std::string& fd)>& arguments) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::vector<std::string> command = arguments(std::to_string(fds[1]));
        server_ = ::fork();
        if (server_ == 0) {
            ::close(fds[0]);
            ::setpgid(0, 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::vector<char*> argv;
            for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        if (server_ > 0) ::setpgid(server_, server_);  // before the watcher is told of the group
        endGroupWithTest(server_);
        // Until the line ends or the server exits (the pipe closes). A loaded machine
        // starts one in tens of seconds; the deadline only ends a server that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        pollfd ready{fds[0], POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            char c;
            if (polled <= 0 || ::read(fds[0], &c, 1) != 1 || c == '\n') break;
            line_ += c;
        }
        ::close(fds[0]);
    }

    ~AnnouncingServer() {
        if (server_ > 0) {
            ::kill(-server_, SIGTERM);  // its process group
            ::waitpid(server_, nullptr, 0);
            releaseGroup(server_);
        }
    }

    AnnouncingServer(const AnnouncingServer&) = delete;
    AnnouncingServer& operator=(const AnnouncingServer&) = delete;

    // What it wrote; empty when it did not start.
    const std::string& line() const { return line_; }

private:
    pid_t server_ = -1;
    std::string line_;
};

}  // namespace tvtest
