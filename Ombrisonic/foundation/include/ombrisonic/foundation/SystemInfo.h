#pragma once
// A one-line description of the host for the log, and the process's memory figures.

#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

// Every function is thread-safe.
namespace SystemInfo {

#if defined(__x86_64__)
inline constexpr bool isIntelMac = true;
inline constexpr std::string_view architecture = "x86_64";
#elif defined(__aarch64__)
inline constexpr bool isIntelMac = false;
inline constexpr std::string_view architecture = "arm64";
#else
inline constexpr bool isIntelMac = false;
inline constexpr std::string_view architecture = "unknown";
#endif
inline constexpr bool isAppleSilicon = false;

// "<OS name and version> (Linux <kernel>), arch=x86_64, chip=<CPU model>,
// cores=<online>/<configured>, mem=<total memory>, translation=native".
// Never fails: a fact that cannot be read has a fallback ("UnknownChip").
std::string summary();

// Logs "Host environment: " + summary() at info level through the logger,
// the first time any caller in the process asks; later calls do nothing.
void logOnce(const AppLogger& logger);

// The kernel parameter "a.b.c" read from /proc/sys/a/b/c up to its first
// zero byte or line end; nothing when it cannot be read or the name is not a
// plain dotted name.
std::optional<std::string> sysctlString(std::string_view name);

// Byte counts of this process; nothing when /proc cannot be read.
std::optional<std::uint64_t> currentResidentMemoryBytes();    // VmRSS
std::optional<std::uint64_t> peakResidentMemoryBytes();       // VmHWM
std::optional<std::uint64_t> currentPhysicalFootprintBytes();  // VmRSS + VmSwap
std::optional<std::uint64_t> peakPhysicalFootprintBytes();     // VmHWM + VmSwap

}  // namespace SystemInfo

// Remembers whether the host line was written. Thread-safe; one per process.
class SystemInfoReporter {
public:
    static SystemInfoReporter& shared();

    // Logs the host line through the logger unless it was logged before.
    void logOnce(const AppLogger& logger);
    bool didLog() const;

    SystemInfoReporter(const SystemInfoReporter&) = delete;
    SystemInfoReporter& operator=(const SystemInfoReporter&) = delete;

private:
    SystemInfoReporter() = default;
    ~SystemInfoReporter() = default;

    mutable std::mutex mutex_;
    bool didLog_ = false;
};

}  // namespace ombrisonic
