#pragma once
// The shape of the standard-error mirror line, shared by AppLogger and LogConsole.

#include "ombrisonic/foundation/AppLogger.h"

#include <string>
#include <string_view>

namespace ombrisonic::detail {

// Current local time as "HH:mm:ss.SSS".
std::string consoleTimeStamp();

// "[" time "] [" LEVEL "] [Ombrisonic." category "] " message "\n".
std::string consoleLine(std::string_view timeStamp, AppLogger::Level level, std::string_view category,
                        std::string_view message);

}  // namespace ombrisonic::detail
