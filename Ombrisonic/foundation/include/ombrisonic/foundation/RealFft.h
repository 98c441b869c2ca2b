#pragma once
// One real-input FFT size planned once, and the aligned buffers a caller
// transforms with. Planning and plan destruction hold the process-wide FFTW
// planner lock; transforming needs none, so one RealFft may serve several
// threads at once, each with its own Buffers. FFTW is opened when the first
// buffers are made (std::runtime_error when it cannot be loaded).

#include <cstddef>

namespace ombrisonic {

class RealFft {
public:
    // SIMD-aligned input frame of size() floats (zeroed at creation) and
    // size() / 2 + 1 complex bins, interleaved real and imaginary.
    class Buffers {
    public:
        explicit Buffers(int size);
        ~Buffers();
        Buffers(const Buffers&) = delete;
        Buffers& operator=(const Buffers&) = delete;

        float* frame() { return frame_; }
        const float* spectrum() const { return spectrum_; }
        float* spectrum() { return spectrum_; }

    private:
        float* frame_ = nullptr;
        float* spectrum_ = nullptr;
    };

    // size must be above 0 (std::invalid_argument otherwise). planned() is
    // false when FFTW could not plan the size.
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const { return size_; }
    int bins() const { return size_ / 2 + 1; }
    bool planned() const { return plan_ != nullptr; }

    // The unscaled DFT of buffers.frame() into buffers.spectrum(). Buffers
    // must be made for this size; does nothing when the size is not planned.
    void transform(Buffers& buffers) const;
    // transform, then |X_k|^2 for every bin into power[0, bins()).
    void powerSpectrum(Buffers& buffers, float* power) const;

private:
    int size_;
    void* plan_ = nullptr;
};

}  // namespace ombrisonic
