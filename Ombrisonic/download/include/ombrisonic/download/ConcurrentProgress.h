#pragma once
// Folds the byte counts of files downloading at the same time into one
// fraction that never goes down. Thread-safe; shared by the tasks of one download.

#include "ombrisonic/download/DownloadConfig.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace ombrisonic {

struct ProgressReporter {
    ProgressHandler handler;           // empty: nothing is reported
    double downloadPhaseWeight = 1.0;  // share of the whole operation the download stands for
};

class ConcurrentProgress {
public:
    // totalBytes: sum of the listed sizes that are not negative; 0 or less
    // switches the fraction to counting files.
    ConcurrentProgress(ProgressReporter reporter, int64_t totalBytes, int totalFiles);

    // Bytes received so far for the file at `index`; ignored when totalBytes <= 0.
    void updateFileBytes(int index, int64_t bytes);

    // One file finished (downloaded or already present); gives the new count.
    int completeFile(int index, int64_t bytes);

private:
    struct Counters {
        std::map<int, int64_t> inFlightBytes;
        int64_t completedBytes = 0;
        int completedFiles = 0;
        double maxFraction = 0;
    };

    void reportLocked();  // queues the report of the current counters
    void drain();         // hands queued reports to the handler, outside the lock

    const ProgressReporter reporter_;
    const int64_t totalBytes_;
    const int totalFiles_;
    std::mutex mutex_;
    Counters state_;
    // Reports wait here in the order they were computed; one thread at a time
    // delivers them, without holding the lock, so the handler sees them in
    // order and may call back into this object.
    std::deque<DownloadProgress> pending_;
    bool draining_ = false;
};

}  // namespace ombrisonic
