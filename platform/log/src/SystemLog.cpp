#include "platform/log/SystemLog.h"

#include "platform/log/RepeatedRecords.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <syslog.h>
#include <unistd.h>

namespace platform::log {

namespace {

constexpr std::array<int, 5> kSyslogPriorities{LOG_DEBUG, LOG_INFO, LOG_NOTICE, LOG_ERR, LOG_CRIT};

// Created on first use and never destroyed, so logging from static
// destructors stays safe; the counts still held go out when the process exits.
RepeatedRecords& repeats() {
    static RepeatedRecords* const shared = [] {
        auto* made = new RepeatedRecords();
        std::atexit([] { flushRepeatedRecords(); });
        return made;
    }();
    return *shared;
}

void journal(Priority priority, std::string_view text) {
    const int level = kSyslogPriorities[static_cast<std::size_t>(priority)];
    if ((setlogmask(0) & LOG_MASK(level)) == 0) return;
    syslog(level, "%.*s", static_cast<int>(text.size()), text.data());
}

// Each record to the journal and, when its descriptor is a terminal, as a
// line there; true when a line reached the terminal.
bool writeAdmitted(const std::vector<RepeatedRecords::Record>& records) {
    bool shown = false;
    for (const auto& record : records) {
        journal(record.priority, record.text);
        if (!isTerminal(record.terminalFd)) continue;
        std::string line = record.terminalLine;
        if (line.empty() || line.back() != '\n') line += '\n';
        shown = writeAll(record.terminalFd, line) == 0 || shown;
    }
    return shown;
}

}  // namespace

void writeSystemLog(Priority priority, std::string_view text) {
    writeAdmitted(repeats().admit({priority, std::string(text), {}, -1}, RepeatedRecords::Clock::now()));
}

void forgetRepeatedRecords() { repeats().forget(); }

bool flushRepeatedRecords() { return writeAdmitted(repeats().flush(RepeatedRecords::Clock::now())); }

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
    return writeAdmitted(repeats().admit({priority, std::string(text), std::string(terminalLine), terminalFd},
                                         RepeatedRecords::Clock::now()));
}

}  // namespace platform::log
