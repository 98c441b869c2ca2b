#pragma once
// A server process for tests that writes one line on a file descriptor we
// give it once it accepts connections (Xvfb's display number, dbus-daemon's
// address). Its output goes to /dev/null; it is stopped with the object,
// together with what it started (a bus's activated services).

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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
        pollfd ready{fds[0], POLLIN, 0};
        while (::poll(&ready, 1, 20000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            line_ += c;
        }
        ::close(fds[0]);
    }

    ~AnnouncingServer() {
        if (server_ > 0) {
            ::kill(-server_, SIGTERM);  // its process group
            ::waitpid(server_, nullptr, 0);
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
