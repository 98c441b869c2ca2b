#include "sembrel/ServiceAdvertiser.h"

#include "platform/log/SystemLog.h"

namespace sembrel {

void logToSystem(const std::string& line) {
    platform::log::writeRecord(platform::log::Priority::notice, line, line);
}

}  // namespace sembrel
