#pragma once
// A serialised writer of the logger's console line; AppLogger's own mirror does not use it.

#include "ombrisonic/foundation/AppLogger.h"

#include <mutex>
#include <string_view>

namespace ombrisonic {

// Thread-safe: lines are written one at a time.
class LogConsole {
public:
    // fd is not owned; standard error by default.
    explicit LogConsole(int fd = 2) : fd_(fd) {}

    // Drops a message that is not valid UTF-8; a failed write prints one line to standard output.
    void write(AppLogger::Level level, std::string_view category, std::string_view message);

private:
    std::mutex mutex_;
    int fd_;
};

}  // namespace ombrisonic
