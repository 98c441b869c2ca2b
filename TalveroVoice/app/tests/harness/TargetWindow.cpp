#include "TargetWindow.h"

#include "Desktop.h"
#include "Waiting.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace apptest {

TargetWindow::TargetWindow(Desktop& desktop, bool initialText) {
    if (initialText) text_ = "some words here";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    output_ = fds[0];
    Environment environment = neutralEnvironment();
    for (const auto& [key, value] : desktop.environment()) environment[key] = value;
    process_ = std::make_unique<ChildProcess>(TV_FOCUSED_FIELD_WINDOW, "talvero_focused_field_window",
                                              initialText ? std::vector<std::string>{} : std::vector<std::string>{"empty"},
                                              environment, ChildProcess::Streams{fds[1], -1});
    ::close(fds[1]);
    reader_ = std::jthread([this](std::stop_token stop) { read(stop); });
}

TargetWindow::~TargetWindow() {
    process_.reset();  // stops it, which ends its output
    reader_ = {};
    if (output_ >= 0) ::close(output_);
}

void TargetWindow::read(const std::stop_token& stop) {
    std::string pending;
    char buffer[4096];
    while (!stop.stop_requested()) {
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::lock_guard lock(mutex_);
            if (line == "ready") focused_ = true;
            if (line.starts_with("text: ")) {
                text_ = line.substr(6);
                history_.push_back(text_);
            }
        }
    }
}

::testing::AssertionResult TargetWindow::waitUntilFocused() {
    return waitUntil(
        [this] {
            std::lock_guard lock(mutex_);
            return focused_;
        },
        kStartDeadline, "the target window to have the focus",
        [this] { return process_ ? "the window is " + std::string(process_->exited() ? process_->statusText() : "running") : "no window"; });
}

std::string TargetWindow::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

std::vector<std::string> TargetWindow::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

::testing::AssertionResult TargetWindow::waitForText(const std::string& expected, std::chrono::milliseconds deadline) {
    return waitUntil([&] { return text() == expected; }, deadline, "the field to hold \"" + expected + "\"",
                     [this] {
                         std::string seen = "\"" + text() + "\" after";
                         for (const auto& t : history()) seen += " \"" + t + "\"";
                         return seen;
                     });
}

}  // namespace apptest
