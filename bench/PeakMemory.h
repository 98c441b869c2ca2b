#pragma once
// The process's peak resident memory so far, in KiB (getrusage's ru_maxrss).

#include <sys/resource.h>

namespace benchsets {

inline long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline double peakResidentMiB() { return static_cast<double>(peakResidentKiB()) / 1024.0; }

}  // namespace benchsets
