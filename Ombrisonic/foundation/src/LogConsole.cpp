/*
 * Writes log lines to a file descriptor one at a time under a mutex, dropping lines that are not
 * valid UTF-8.
 */
#include "ombrisonic/foundation/LogConsole.h"

#include "ConsoleLine.h"

#include "platform/log/SystemLog.h"

#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>

namespace ombrisonic {
namespace {

bool isValidUtf8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no output buffer ICU just measures: valid text ends in a buffer overflow status, which
    // counts as success here, while malformed bytes give a different error.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

}  // namespace

void LogConsole::write(AppLogger::Level level, std::string_view category, std::string_view message) {
    std::lock_guard lock(mutex_);
    // The time stamp is taken under the lock, so lines are written in the order they were stamped.
    const std::string line = detail::consoleLine(detail::consoleTimeStamp(), level, category, message);
    if (!isValidUtf8(line)) return;
    if (const int failure = platform::log::writeAll(fd_, line); failure != 0) {
        std::printf("Fatal: Failed to write to standard error. Underlying error: %s\n", std::strerror(failure));
        std::fflush(stdout);
    }
}

}  // namespace ombrisonic
