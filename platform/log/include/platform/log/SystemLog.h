#pragma once
// The unified log as this platform keeps it: each record goes to the journal
// through syslog(3) (journald serves the syslog socket where it runs), and,
// when standard error is a terminal, also as one line there, so a user who
// starts the program from a shell sees it. Safe from any thread.
//
// What callers pass is kept: never a pairing code, a key, audio or
// transcript text. A text repeated in a flood is summarised, process-wide,
// as RepeatedRecords describes (5 lines, then one per 10 s with a count);
// the counts still held are written when the process exits.

#include <string_view>

namespace platform::log {

enum class Priority { debug, info, notice, error, critical };

// `text` to the system log at `priority`; dropped by syslog(3) when nothing
// listens, held back while it floods. Never throws.
void writeSystemLog(Priority priority, std::string_view text);

// One record: writeSystemLog, and `terminalLine` (a line feed added when it
// has none) on `terminalFd` when that descriptor is a terminal. True when a
// line reached the terminal (the record's, or a summary that came due).
// Never throws.
bool writeRecord(Priority priority, std::string_view text, std::string_view terminalLine, int terminalFd = 2);

// Forgets the texts seen so far, so the next records are written as if none
// came before: for tests that each read their own records in one process.
void forgetRepeatedRecords();

// Writes the counts of the floods held back so far, due or not (at exit this
// happens by itself). True when a line reached a terminal. Never throws.
bool flushRepeatedRecords();

// Whether `fd` is a terminal.
bool isTerminal(int fd);

// Writes all of `bytes` to `fd`, retrying interrupted and partial writes;
// gives errno, or 0.
int writeAll(int fd, std::string_view bytes);

}  // namespace platform::log
