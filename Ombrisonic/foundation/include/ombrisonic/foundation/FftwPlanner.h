#pragma once
// FFTW's planner keeps global state: every plan creation and destruction in the
// process must hold this one lock. Executing an existing plan needs no lock.

#include <mutex>

namespace ombrisonic::detail {

std::mutex& fftwPlannerMutex();

}  // namespace ombrisonic::detail
