#include "platform/log/SystemLog.h"

#include <array>
#include <cerrno>
#include <string>

#include <syslog.h>
#include <unistd.h>

namespace platform::log {

namespace {

constexpr std::array<int, 5> kSyslogPriorities{LOG_DEBUG, LOG_INFO, LOG_NOTICE, LOG_ERR, LOG_CRIT};

}  // namespace

void writeSystemLog(Priority priority, std::string_view text) {
    const int level = kSyslogPriorities[static_cast<std::size_t>(priority)];
    if ((setlogmask(0) & LOG_MASK(level)) == 0) return;
    syslog(level, "%.*s", static_cast<int>(text.size()), text.data());
}

bool isTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

bool writeRecord(Priority priority, std::string_view text, std::string_view terminalLine, int terminalFd) {
    writeSystemLog(priority, text);
    if (!isTerminal(terminalFd)) return false;
    std::string line(terminalLine);
    if (line.empty() || line.back() != '\n') line += '\n';
    return writeAll(terminalFd, line) == 0;
}

}  // namespace platform::log
