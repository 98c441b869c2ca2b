#pragma once
// The process's peak resident memory so far, in KiB (getrusage's ru_maxrss),
// and its resident memory now (/proc/self/statm), for differences.

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace benchsets {

inline long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline double peakResidentMiB() { return static_cast<double>(peakResidentKiB()) / 1024.0; }

inline long currentResidentKiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace benchsets
