/*
 * Hands out one process-wide mutex for serialising FFTW planner calls, which are not thread-safe.
 */
#include "ombrisonic/foundation/FftwPlanner.h"

namespace ombrisonic::detail {

std::mutex& fftwPlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace ombrisonic::detail
