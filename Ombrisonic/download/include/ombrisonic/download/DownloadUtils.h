#pragma once
// Layer-wide values of the download layer: the offline switch, its logger and
// the clock and sleep that retry waits and stall windows use.

#include "ombrisonic/foundation/AppLogger.h"
#include "platform/concurrency/Sleeper.h"

#include <memory>

namespace ombrisonic::DownloadUtils {

// Process-wide, lock-free; false at start. Every hub operation reads it once
// at its start and refuses the network while it is on.
bool isOfflineMode();
void setOfflineMode(bool offline);

// Category "DownloadUtils"; made on first use.
const AppLogger& logger();

// The clock and sleep of retry waits and stall windows: the real one unless
// an embedding program (or a test) installs another. Thread-safe.
std::shared_ptr<platform::Sleeper> sleeper();
void setSleeper(std::shared_ptr<platform::Sleeper> sleeper);  // null restores the real one

}  // namespace ombrisonic::DownloadUtils
