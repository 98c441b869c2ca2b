/*
 * Reports a host summary, kernel settings read under /proc/sys and this process's memory from its
 * /proc status file, and logs the summary at most once per reporter.
 */
#include "ombrisonic/foundation/SystemInfo.h"

#include "HostFacts.h"

#include <fstream>

namespace fs = std::filesystem;

namespace ombrisonic {

namespace SystemInfo {

std::string summary() { return detail::hostSummary(detail::readHostFacts("/")); }

void logOnce(const AppLogger& logger) { SystemInfoReporter::shared().logOnce(logger); }

std::optional<std::string> sysctlString(std::string_view name) {
    // A plain dotted name only, so the text cannot reach outside /proc/sys.
    fs::path file = "/proc/sys";
    std::size_t start = 0;
    // The <= lets the loop see an empty last component, so "" and "kernel." are refused, while
    // "kernel.ostype" becomes kernel/ostype below /proc/sys.
    while (start <= name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view component = name.substr(start, dot - start);
        if (component.empty() || component.find('/') != std::string_view::npos || component == "..") {
            return std::nullopt;
        }
        file /= std::string(component);
        start = dot + 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    // Reads up to the first NUL, and the next step keeps only the first line. An empty file gives
    // nullopt, a lone newline an empty string.
    if (!std::getline(in, text, '\0') && text.empty()) return std::nullopt;
    if (const auto end = text.find('\n'); end != std::string::npos) text.erase(end);
    return text;
}

namespace {
const fs::path kStatus = "/proc/self/status";

std::optional<std::uint64_t> sum(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    // The first value is required; a missing second one counts as 0.
    if (!a) return std::nullopt;
    return *a + b.value_or(0);
}
}  // namespace

std::optional<std::uint64_t> currentResidentMemoryBytes() { return detail::kibibyteField(kStatus, "VmRSS"); }

std::optional<std::uint64_t> peakResidentMemoryBytes() { return detail::kibibyteField(kStatus, "VmHWM"); }

std::optional<std::uint64_t> currentPhysicalFootprintBytes() {
    return sum(detail::kibibyteField(kStatus, "VmRSS"), detail::kibibyteField(kStatus, "VmSwap"));
}

std::optional<std::uint64_t> peakPhysicalFootprintBytes() {
    // Adds the swap in use now to the resident peak, so this is not a recorded peak of the sum.
    return sum(detail::kibibyteField(kStatus, "VmHWM"), detail::kibibyteField(kStatus, "VmSwap"));
}

}  // namespace SystemInfo

SystemInfoReporter& SystemInfoReporter::shared() {
    static SystemInfoReporter* const instance = new SystemInfoReporter();
    return *instance;
}

void SystemInfoReporter::logOnce(const AppLogger& logger) {
    {
        std::lock_guard lock(mutex_);
        if (didLog_) return;
        // Set before the summary is built, so concurrent callers cannot log twice, while the
        // reading and logging run without the lock.
        didLog_ = true;
    }
    logger.info("Host environment: " + SystemInfo::summary());
}

bool SystemInfoReporter::didLog() const {
    std::lock_guard lock(mutex_);
    return didLog_;
}

}  // namespace ombrisonic
