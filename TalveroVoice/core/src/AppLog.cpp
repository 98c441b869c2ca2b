/*
 * Passes each line to the platform's system log at info or error priority, giving the same text
 * for both text arguments.
 */
#include "AppLog.h"

#include "platform/log/SystemLog.h"

namespace talvero::applog {

void info(std::string_view line) { platform::log::writeRecord(platform::log::Priority::info, line, line); }

void error(std::string_view line) { platform::log::writeRecord(platform::log::Priority::error, line, line); }

}  // namespace talvero::applog
