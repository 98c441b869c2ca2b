#pragma once
// The stall watchdog of hub transfers: every window of `window` seconds must
// add at least `minBytes` bytes, else the transfer is cancelled as stalled.
// The first window starts with the watchdog, so a server that never answers
// is caught too. Lives on the transfer's thread; not synchronised.

#include "platform/concurrency/Sleeper.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ombrisonic::detail {

class StallWatchdog {
public:
    // Off when minBytes < 1 or window <= 0. `path` names the transfer in the
    // log line and the error; `startBytes` counts as already received.
    StallWatchdog(std::string path, std::int64_t minBytes, double window,
                  std::shared_ptr<platform::Sleeper> clock, std::int64_t startBytes = 0);

    void addBytes(std::int64_t count) noexcept { bytes_ += count; }
    void setBytes(std::int64_t total) noexcept { bytes_ = total; }

    // False once a window ended with too little progress (logged once).
    bool check();
    bool stalled() const noexcept { return stalled_; }
    // DownloadError::stalled for this transfer.
    [[noreturn]] void throwStalled() const;

private:
    std::string path_;
    std::int64_t minBytes_;
    double windowSeconds_;
    std::shared_ptr<platform::Sleeper> clock_;
    bool on_;
    std::chrono::steady_clock::duration window_{};
    std::chrono::steady_clock::time_point nextDeadline_{};
    std::int64_t bytes_ = 0;
    std::int64_t bytesAtWindowStart_ = 0;
    bool stalled_ = false;
};

}  // namespace ombrisonic::detail
