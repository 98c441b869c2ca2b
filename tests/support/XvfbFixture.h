#pragma once
// A private X server for tests: Xvfb on a free display number, which it picks
// itself (-displayfd). The display name is ":<number>". The screen is
// 1024x768 unless a size ("1366x768") is given.

#include "AnnouncingServer.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace tvtest {

class XvfbFixture {
public:
    explicit XvfbFixture(const std::string& size = "1024x768")
        : server_([&size](const std::string& fd) {
              return std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", fd,          "-nolisten", "tcp",
                                              "-screen",       "0",          size + "x24", "-noreset"};
          }) {
        if (!server_.line().empty()) display_ = ":" + server_.line();
    }

    bool ready() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs a command with DISPLAY set to this server; its exit status.
    int run(const std::string& command) const {
        const int status = std::system(("DISPLAY=" + display_ + " " + command).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    AnnouncingServer server_;
    std::string display_;
};

}  // namespace tvtest
