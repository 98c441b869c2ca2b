/*
 * Starts a helper program with its standard output on a pipe and turns the bytes that come through
 * into whole lines for the callback. The constructor makes the pipe, then the process, then the
 * reader thread; the destructor ends the process first and closes the descriptor last, once
 * nothing polls it.
 */
#include "OutputLines.h"

#include "Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace apptest {

OutputLines::OutputLines(const std::string& program, const std::string& name,
                         const std::vector<std::string>& arguments, const Desktop& desktop,
                         std::function<void(const std::string&)> line)
    : line_(std::move(line)) {
    Environment environment = neutralEnvironment();
    for (const auto& [key, value] : desktop.environment()) environment[key] = value;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    output_ = fds[0];
    process_ = std::make_unique<ChildProcess>(program, name, arguments, environment, ChildProcess::Streams{fds[1], -1});
    ::close(fds[1]);
    // Begins once the parent's copy of the write end is closed: while that stayed open, read()
    // would never report the end of the output after the child had gone.
    reader_ = std::jthread([this](std::stop_token stop) { read(stop); });
}

OutputLines::~OutputLines() {
    process_.reset();  // stops it, which ends its output
    reader_ = {};
    if (output_ >= 0) ::close(output_);
}

void OutputLines::read(const std::stop_token& stop) {
    std::string pending;
    char buffer[4096];
    while (!stop.stop_requested()) {
        pollfd ready{output_, POLLIN, 0};
        // The timeout bounds how long a stop request goes unnoticed while the program is silent.
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        // One read may hold several lines or end inside one: "ab\ncd" hands over "ab" and keeps
        // "cd" until its newline arrives.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            line_(line);
        }
    }
}

}  // namespace apptest
