#include "StallWatchdog.h"

#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"

namespace ombrisonic::detail {

StallWatchdog::StallWatchdog(std::string path, std::int64_t minBytes, double window,
                             std::shared_ptr<platform::Sleeper> clock, std::int64_t startBytes)
    : path_(std::move(path)),
      minBytes_(minBytes),
      windowSeconds_(window),
      clock_(std::move(clock)),
      on_(minBytes >= 1 && window > 0 && clock_ != nullptr),
      bytes_(startBytes) {
    if (!on_) return;
    window_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(window));
    nextDeadline_ = clock_->now() + window_;
}

bool StallWatchdog::check() {
    if (!on_ || stalled_) return !stalled_;
    if (clock_->now() < nextDeadline_) return true;
    const std::int64_t delta = bytes_ - bytesAtWindowStart_;
    bytesAtWindowStart_ = bytes_;
    nextDeadline_ += window_;
    if (delta >= minBytes_) return true;
    stalled_ = true;
    DownloadUtils::logger().warning("Download of " + path_ + " stalled (<" + std::to_string(minBytes_) +
                                    " bytes in " + std::to_string(static_cast<std::int64_t>(windowSeconds_)) +
                                    "s); cancelling for retry.");
    return false;
}

void StallWatchdog::throwStalled() const { throw DownloadError::stalled(path_, windowSeconds_); }

}  // namespace ombrisonic::detail
