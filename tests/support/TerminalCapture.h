#pragma once
// A pseudo-terminal whose far end the test reads: what a user who started
// the program from a shell would see. Raw mode, so the bytes arrive as
// written (no carriage returns added).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace tvtest {

class TerminalCapture {
public:
    TerminalCapture() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        termios mode{};
        ::tcgetattr(slave_, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(slave_, TCSANOW, &mode);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~TerminalCapture() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    // The terminal's end that the program writes to.
    int terminal() const { return slave_; }

    // Everything written so far and not yet read.
    std::string drain() {
        std::string out;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

// Standard error (descriptor 2) on `terminal` for the scope.
class StandardErrorOn {
public:
    explicit StandardErrorOn(int terminal) : saved_(::dup(2)) { ::dup2(terminal, 2); }
    ~StandardErrorOn() {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    StandardErrorOn(const StandardErrorOn&) = delete;
    StandardErrorOn& operator=(const StandardErrorOn&) = delete;

private:
    int saved_;
};

}  // namespace tvtest
