#pragma once
// The stall watchdog of hub transfers: every window of `window` seconds must
// add at least `minBytes` bytes (no more than what is left of a body of known
// length), else the transfer is cancelled as stalled. The first window starts
// with the watchdog, so a server that never answers is caught too. An idle
// limit, when set, also ends a body that adds no byte for that long. Lives on
// the transfer's thread; not synchronised.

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
    // The body's full length in the same count as the bytes; a window then
    // asks for no more than what was left when it began. Negative: unknown.
    void setExpectedTotal(std::int64_t total) noexcept { expectedTotal_ = total; }
    // From now on, `seconds` (> 0) without a new byte is a stall too.
    void startIdleLimit(double seconds);

    // False once a window ended with too little progress, or the idle limit
    // passed without a byte (logged once).
    bool check();
    bool stalled() const noexcept { return stalled_; }
    // DownloadError::stalled for this transfer.
    [[noreturn]] void throwStalled() const;

private:
    bool declareStalled(const std::string& reason, double seconds);

    std::string path_;
    std::int64_t minBytes_;
    double windowSeconds_;
    std::shared_ptr<platform::Sleeper> clock_;
    bool on_;
    std::chrono::steady_clock::duration window_{};
    std::chrono::steady_clock::time_point nextDeadline_{};
    std::int64_t bytes_ = 0;
    std::int64_t bytesAtWindowStart_ = 0;
    std::int64_t expectedTotal_ = -1;
    double idleSeconds_ = 0;
    std::chrono::steady_clock::duration idleLimit_{};
    std::chrono::steady_clock::time_point lastProgress_{};
    std::int64_t bytesAtLastProgress_ = 0;
    double stalledAfter_ = 0;  // the seconds the error reports
    bool stalled_ = false;
};

}  // namespace ombrisonic::detail
