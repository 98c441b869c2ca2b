#include "ombrisonic/foundation/RealFft.h"

#include "ombrisonic/foundation/FftwPlanner.h"
#include "platform/loader/SharedLibrary.h"

#include <fftw3.h>
#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

namespace ombrisonic {

namespace {

// FFTW is opened for the first transform buffers, so programs that never make
// a spectrogram do not load it. The functions this file calls:
struct LibFftw {
    decltype(&::fftwf_alloc_real) fftwf_alloc_real;
    decltype(&::fftwf_alloc_complex) fftwf_alloc_complex;
    decltype(&::fftwf_free) fftwf_free;
    decltype(&::fftwf_plan_dft_r2c_1d) fftwf_plan_dft_r2c_1d;
    decltype(&::fftwf_destroy_plan) fftwf_destroy_plan;
    decltype(&::fftwf_execute_dft_r2c) fftwf_execute_dft_r2c;
};

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
const LibFftw& fftw() {
    static const LibFftw functions = [] {
        const auto find = [](auto& function, const char* name) {
            platform::loadFunction(function, "libfftw3f.so.3", name);
        };
        LibFftw f{};
        find(f.fftwf_alloc_real, "fftwf_alloc_real");
        find(f.fftwf_alloc_complex, "fftwf_alloc_complex");
        find(f.fftwf_free, "fftwf_free");
        find(f.fftwf_plan_dft_r2c_1d, "fftwf_plan_dft_r2c_1d");
        find(f.fftwf_destroy_plan, "fftwf_destroy_plan");
        find(f.fftwf_execute_dft_r2c, "fftwf_execute_dft_r2c");
        return f;
    }();
    return functions;
}

}  // namespace

RealFft::Buffers::Buffers(int size) {
    if (size <= 0) throw std::invalid_argument(fmt::format("RealFft: size must be above 0 (got {})", size));
    const auto n = static_cast<std::size_t>(size);
    // fftwf_alloc_* is thread-safe; only planning needs the lock.
    frame_ = fftw().fftwf_alloc_real(n);
    auto* spectrum = fftw().fftwf_alloc_complex(n / 2 + 1);
    spectrum_ = reinterpret_cast<float*>(spectrum);
    if (frame_ == nullptr || spectrum_ == nullptr) {
        fftw().fftwf_free(frame_);
        fftw().fftwf_free(spectrum_);
        throw std::bad_alloc();
    }
    std::fill(frame_, frame_ + n, 0.0f);
    std::fill(spectrum_, spectrum_ + 2 * (n / 2 + 1), 0.0f);
}

RealFft::Buffers::~Buffers() {
    fftw().fftwf_free(frame_);
    fftw().fftwf_free(spectrum_);
}

RealFft::RealFft(int size) : size_(size) {
    if (size <= 0) throw std::invalid_argument(fmt::format("RealFft: size must be above 0 (got {})", size));
    // Planning may scribble on its arrays, so it gets scratch ones.
    Buffers scratch(size);
    std::lock_guard lock(detail::fftwPlannerMutex());
    plan_ = fftw().fftwf_plan_dft_r2c_1d(size, scratch.frame(), reinterpret_cast<fftwf_complex*>(scratch.spectrum()),
                                         FFTW_ESTIMATE);
}

RealFft::~RealFft() {
    if (plan_ == nullptr) return;
    std::lock_guard lock(detail::fftwPlannerMutex());
    fftw().fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
}

void RealFft::transform(Buffers& buffers) const {
    if (plan_ == nullptr) return;
    // Buffers come from fftwf_alloc_*, so they share the planning arrays' alignment.
    fftw().fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), buffers.frame(),
                                 reinterpret_cast<fftwf_complex*>(buffers.spectrum()));
}

void RealFft::powerSpectrum(Buffers& buffers, float* power) const {
    transform(buffers);
    const float* bin = buffers.spectrum();
    for (int k = 0, n = bins(); k < n; ++k) power[k] = bin[2 * k] * bin[2 * k] + bin[2 * k + 1] * bin[2 * k + 1];
}

}  // namespace ombrisonic
