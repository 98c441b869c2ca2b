#include "ombrisonic/download/ConcurrentProgress.h"

#include <algorithm>

namespace ombrisonic {

ConcurrentProgress::ConcurrentProgress(ProgressReporter reporter, int64_t totalBytes, int totalFiles)
    : reporter_(std::move(reporter)), totalBytes_(totalBytes), totalFiles_(totalFiles) {}

void ConcurrentProgress::updateFileBytes(int index, int64_t bytes) {
    if (totalBytes_ <= 0) return;
    {
        std::lock_guard lock(mutex_);
        state_.inFlightBytes[index] = bytes;
        reportLocked();
    }
    drain();
}

int ConcurrentProgress::completeFile(int index, int64_t bytes) {
    int completed = 0;
    {
        std::lock_guard lock(mutex_);
        state_.inFlightBytes.erase(index);
        state_.completedBytes += std::max<int64_t>(bytes, 0);
        state_.completedFiles += 1;
        completed = state_.completedFiles;
        reportLocked();
    }
    drain();
    return completed;
}

void ConcurrentProgress::reportLocked() {
    int64_t done = state_.completedBytes;
    for (const auto& [index, bytes] : state_.inFlightBytes) done += bytes;
    double ratio = 1.0;
    if (totalFiles_ > 0) {
        ratio = totalBytes_ <= 0
                    ? std::min(1.0, static_cast<double>(state_.completedFiles) / static_cast<double>(totalFiles_))
                    : std::min(1.0, static_cast<double>(done) / static_cast<double>(totalBytes_));
    }
    const double fraction = reporter_.downloadPhaseWeight * ratio;
    if (state_.maxFraction <= fraction) state_.maxFraction = fraction;
    if (reporter_.handler) {
        pending_.push_back(DownloadProgress{state_.maxFraction,
                                            DownloadPhase::downloading(state_.completedFiles, totalFiles_)});
    }
}

void ConcurrentProgress::drain() {
    if (!reporter_.handler) return;
    std::unique_lock lock(mutex_);
    if (draining_) return;  // the thread that is delivering takes ours too
    draining_ = true;
    while (!pending_.empty()) {
        const DownloadProgress next = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        try {
            reporter_.handler(next);
        } catch (...) {
            lock.lock();
            draining_ = false;
            throw;
        }
        lock.lock();
    }
    draining_ = false;
}

}  // namespace ombrisonic
