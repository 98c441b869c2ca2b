/*
 * Judges whether a transfer still makes progress, by the byte counts its owner reports and the
 * time of an injected clock. The owner has to call check() regularly, since no timer runs here.
 * check() applies the idle limit and then the window rule, and after the first failure it stays
 * false while throwStalled supplies the matching error.
 */
#include "StallWatchdog.h"

#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"

#include <algorithm>

namespace ombrisonic::detail {

namespace {

std::chrono::steady_clock::duration durationOf(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

StallWatchdog::StallWatchdog(std::string path, std::int64_t minBytes, double window,
                             std::shared_ptr<platform::Sleeper> clock, std::int64_t startBytes)
    : path_(std::move(path)),
      minBytes_(minBytes),
      windowSeconds_(window),
      clock_(std::move(clock)),
      on_(minBytes >= 1 && window > 0 && clock_ != nullptr),
      bytes_(startBytes) {
    if (!on_) return;
    window_ = durationOf(window);
    nextDeadline_ = clock_->now() + window_;
}

void StallWatchdog::startIdleLimit(double seconds) {
    // The negated comparison also turns away NaN.
    if (!clock_ || !(seconds > 0)) return;
    idleSeconds_ = seconds;
    idleLimit_ = durationOf(seconds);
    lastProgress_ = clock_->now();
    bytesAtLastProgress_ = bytes_;
}

bool StallWatchdog::check() {
    if (stalled_) return false;
    if (idleSeconds_ > 0) {
        const auto now = clock_->now();
        // A changed count restarts the idle time at this check, not at the moment the byte
        // arrived.
        if (bytes_ != bytesAtLastProgress_) {
            bytesAtLastProgress_ = bytes_;
            lastProgress_ = now;
        } else if (now - lastProgress_ >= idleLimit_) {
            return declareStalled("no bytes in " + std::to_string(static_cast<std::int64_t>(idleSeconds_)) + "s",
                                  idleSeconds_);
        }
    }
    // Inside a window nothing is judged yet; the byte count matters once the deadline has passed.
    if (!on_ || clock_->now() < nextDeadline_) return true;
    // Near the end of a known body, a window needs only what was left.
    std::int64_t required = minBytes_;
    // With 500 bytes required, a total of 1000 and a window that began at 900, the last 100 bytes
    // are enough.
    if (expectedTotal_ >= 0) required = std::min(required, std::max<std::int64_t>(0, expectedTotal_ - bytesAtWindowStart_));
    const std::int64_t delta = bytes_ - bytesAtWindowStart_;
    bytesAtWindowStart_ = bytes_;
    nextDeadline_ += window_;
    if (delta >= required) return true;
    return declareStalled("<" + std::to_string(required) + " bytes in " +
                              std::to_string(static_cast<std::int64_t>(windowSeconds_)) + "s",
                          windowSeconds_);
}

bool StallWatchdog::declareStalled(const std::string& reason, double seconds) {
    stalled_ = true;
    stalledAfter_ = seconds;
    DownloadUtils::logger().warning("Download of " + path_ + " stalled (" + reason + "); cancelling for retry.");
    return false;
}

void StallWatchdog::throwStalled() const { throw DownloadError::stalled(path_, stalledAfter_); }

}  // namespace ombrisonic::detail
