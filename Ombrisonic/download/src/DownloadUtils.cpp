/*
 * Keeps the process-wide state of the download code, each piece in a function-local static that is
 * built thread-safely on first use: an atomic offline flag, a logger, and a replaceable sleeper
 * behind a mutex.
 */
#include "ombrisonic/download/DownloadUtils.h"

#include <atomic>
#include <mutex>

namespace ombrisonic::DownloadUtils {

namespace {

std::atomic<bool>& offlineFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

struct SleeperHolder {
    std::mutex mutex;
    std::shared_ptr<platform::Sleeper> sleeper = platform::Sleeper::real();
};

SleeperHolder& sleeperHolder() {
    static SleeperHolder holder;
    return holder;
}

}  // namespace

bool isOfflineMode() { return offlineFlag().load(); }
void setOfflineMode(bool offline) { offlineFlag().store(offline); }

const AppLogger& logger() {
    static const AppLogger instance("DownloadUtils");
    return instance;
}

std::shared_ptr<platform::Sleeper> sleeper() {
    auto& holder = sleeperHolder();
    std::lock_guard lock(holder.mutex);
    return holder.sleeper;
}

// Null puts the real sleeper back, so sleeper() has one to return. A caller that already took the
// previous sleeper keeps it alive through its own shared_ptr.
void setSleeper(std::shared_ptr<platform::Sleeper> newSleeper) {
    auto& holder = sleeperHolder();
    std::lock_guard lock(holder.mutex);
    holder.sleeper = newSleeper ? std::move(newSleeper) : platform::Sleeper::real();
}

}  // namespace ombrisonic::DownloadUtils
