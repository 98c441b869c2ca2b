/*
 * Computes on the CPU the harmonic source signal and its spectral features from an F0 curve. The
 * constructor checks the parameters once, and the later indexing depends on those sizes.
 * sourceWaveform turns F0 frames into samples by summing nine weighted harmonics through tanh;
 * harmonicFeatures cuts a waveform into overlapping frames, projects them on the real and
 * imaginary bases and returns magnitudes and phases. Both keep a fixed order of float operations,
 * because rounding shows in the result.
 */
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3NativeSource.h"

#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

namespace ombrisonic {
namespace {

constexpr int nativeHarmonics = 9;
constexpr int nativeFrameLength = 20;
constexpr int nativeFrameHop = 5;
// One-sided bin count for a 20-sample frame: 20 / 2 + 1 = 11.
constexpr int nativeBins = 11;
constexpr int nativePadding = 10;

bool nativeAllFinite(const std::vector<float>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// product (22 x e) = basis (22 x 20) x frames (20 x e), each value summed in double in tap order
// and rounded once. Where the waveform is constant (its edges, unvoiced frames) a bin's value is
// only what rounding leaves, and its phase comes from that: a threaded BLAS leaves a different
// remainder for each thread count, so the features (and the audio) would change with the core
// count. A float times a float is exact in double, so a fused multiply-add gives the same sums.
void nativeFixedOrderProduct(const std::vector<float>& basis, const std::vector<float>& frames, std::int64_t e,
                             std::vector<float>& product) {
    // Column blocks keep the sums and the frames they read in the first-level cache.
    constexpr std::int64_t block = 256;
    // One running total per column of the current block. The last block may be narrower: e = 300
    // gives widths 256 and 44.
    std::array<double, block> sums{};
    for (std::int64_t from = 0; from < e; from += block) {
        const std::int64_t width = std::min(block, e - from);
        for (int k = 0; k < 2 * nativeBins; ++k) {
            std::fill_n(sums.begin(), width, 0.0);
            for (int r = 0; r < nativeFrameLength; ++r) {
                // Basis rows are stored one after another, 20 taps each, so row 2, tap 3 is
                // element 43.
                const double weight = basis[static_cast<std::size_t>(k * nativeFrameLength + r)];
                const float* row = frames.data() + r * e + from;
                for (std::int64_t c = 0; c < width; ++c) sums[c] += weight * row[c];
            }
            float* out = product.data() + k * e + from;
            for (std::int64_t c = 0; c < width; ++c) out[c] = static_cast<float>(sums[c]);
        }
    }
}

}  // namespace

// The checks read the member, since the argument has been moved from. Nine weights and two bases
// of 11 x 20 = 220 finite values are required; a shorter vector would let the later loops read
// past its end.
KokoroAneV3NativeSource::KokoroAneV3NativeSource(Parameters parameters) : parameters_(std::move(parameters)) {
    const auto& p = parameters_;
    const bool valid = p.linearWeights.size() == nativeHarmonics &&
                       p.realBasis.size() == nativeBins * nativeFrameLength &&
                       p.imagBasis.size() == nativeBins * nativeFrameLength && nativeAllFinite(p.linearWeights) &&
                       nativeAllFinite(p.realBasis) && nativeAllFinite(p.imagBasis) && std::isfinite(p.linearBias);
    if (!valid) throw KokoroAneV3Error::invalidInput("Invalid native source parameters");
}

// An unreadable file throws filesystem_error and malformed JSON or a missing key throws from the
// JSON library. Wrong sizes are caught afterwards by the constructor.
KokoroAneV3NativeSource KokoroAneV3NativeSource::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("cannot read", file, std::make_error_code(std::errc::io_error));
    const auto json = nlohmann::json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Parameters p;
    p.linearWeights = json.at("linear_weights").get<std::vector<float>>();
    p.linearBias = json.at("linear_bias").get<float>();
    p.realBasis = json.at("real_basis").get<std::vector<float>>();
    p.imagBasis = json.at("imag_basis").get<std::vector<float>>();
    return KokoroAneV3NativeSource(std::move(p));
}

// Returns hop samples per F0 frame. The scratch buffers are allocated once and overwritten for
// each harmonic, while acc starts at the bias and collects all nine.
std::vector<float> KokoroAneV3NativeSource::sourceWaveform(const std::vector<float>& f0) const {
    const auto frames = static_cast<std::int64_t>(f0.size());
    if (frames < 1 || frames > maxF0Frames || !nativeAllFinite(f0)) {
        throw KokoroAneV3Error::invalidInput("Expected 1...4000 finite F0 frames");
    }
    const std::int64_t length = hop * frames;
    std::vector<float> acc(static_cast<std::size_t>(length), parameters_.linearBias);
    std::vector<float> phases(static_cast<std::size_t>(frames));
    std::vector<float> sines(static_cast<std::size_t>(length));
    // The merge weight's constant term per frame does not depend on the harmonic.
    std::vector<float> voiced(static_cast<std::size_t>(frames));
    std::vector<float> amplitude(static_cast<std::size_t>(frames));
    for (std::int64_t m = 0; m < frames; ++m) {
        // F0 above 10 counts as voiced. An unvoiced frame has its sine term multiplied by zero and
        // keeps just the constant amp term, so its samples are all equal.
        const float uv = f0[m] > 10.0f ? 1.0f : 0.0f;
        voiced[m] = uv;
        amplitude[m] = ((1.0f - uv) * 0.033333335f + uv * 0.003f) * 0.01f;
    }
    const float lastFrame = static_cast<float>(frames - 1);
    for (int h = 1; h <= nativeHarmonics; ++h) {
        double running = 0;
        for (std::int64_t k = 0; k < frames; ++k) {
            const float increment = (f0[k] * static_cast<float>(h)) / 24000.0f;
            float total = 0;
            // Repeated float addition rounds differently from multiplying by hop, so replacing
            // this loop with a product would shift the phases.
            for (int i = 0; i < hop; ++i) total += increment;
            running += static_cast<double>(total / 300.0f);
            // The running sum already includes frame k itself. It is held in double to limit drift
            // over long input, and the phase is not wrapped.
            phases[k] = static_cast<float>(running) * 6.283185f * 300.0f;
        }
        for (std::int64_t l = 0; l < length; ++l) {
            // Maps the centre of sample l to a position between frames. Sample 300 gives u = 300.5
            // / 300 - 0.5, about 0.502, so its phase is a nearly even blend of frames 0 and 1.
            float u = (static_cast<float>(l) + 0.5f) * 0.0033333334f - 0.5f;
            // Sample 0 would land near -0.498 and the last samples beyond the final frame;
            // clamping makes them use the edge frame's phase. With a single frame, u is 0
            // throughout.
            u = std::max(std::min(u, lastFrame), 0.0f);
            const auto i0 = static_cast<std::int64_t>(u);
            const auto i1 = std::min(i0 + 1, frames - 1);
            const float frac = u - static_cast<float>(i0);
            sines[l] = std::sin(frac * phases[i1] + (1.0f - frac) * phases[i0]);
        }
        const float w = parameters_.linearWeights[static_cast<std::size_t>(h - 1)];
        for (std::int64_t m = 0; m < frames; ++m) {
            const float uv = voiced[m];
            const float amp = amplitude[m];
            float* out = acc.data() + m * hop;
            const float* s = sines.data() + m * hop;
            for (int j = 0; j < hop; ++j) out[j] = out[j] + ((s[j] * 0.1f) * uv + amp) * w;
        }
    }
    for (auto& v : acc) v = std::tanh(v);
    return acc;
}

// Returns 22 rows of e values, row after row: 11 rows of magnitude, then 11 rows of phase.
std::vector<float> KokoroAneV3NativeSource::harmonicFeatures(const std::vector<float>& waveform) const {
    const auto n = static_cast<std::int64_t>(waveform.size());
    if (n < 1 || !nativeAllFinite(waveform)) throw KokoroAneV3Error::invalidInput("Expected finite nonempty waveform");
    std::vector<float> padded;
    padded.reserve(static_cast<std::size_t>(n + 2 * nativePadding));
    // Ten copies of the first and last samples centre the frames on the input and keep the last
    // one in range. For n = 300 there are 320 padded samples, and frame 60 covers 300 to 319.
    padded.insert(padded.end(), nativePadding, waveform.front());
    padded.insert(padded.end(), waveform.begin(), waveform.end());
    padded.insert(padded.end(), nativePadding, waveform.back());

    // Integer division: 300 samples give 61 frames, and fewer than 5 samples give one.
    const std::int64_t e = n / nativeFrameHop + 1;
    std::vector<float> frameMatrix(static_cast<std::size_t>(nativeFrameLength * e));
    for (int r = 0; r < nativeFrameLength; ++r) {
        float* row = frameMatrix.data() + r * e;
        // Each column is a frame and each row a tap. Column 2, row 3 reads padded[13], which is
        // waveform[3] when the input is that long.
        for (std::int64_t c = 0; c < e; ++c) row[c] = padded[static_cast<std::size_t>(nativeFrameHop * c + r)];
    }
    std::vector<float> basis(parameters_.realBasis);
    // Real rows first, then imaginary rows; the loop below finds the imaginary part of bin k at
    // row 11 + k and depends on this order.
    basis.insert(basis.end(), parameters_.imagBasis.begin(), parameters_.imagBasis.end());
    std::vector<float> product(static_cast<std::size_t>(2 * nativeBins * e));
    nativeFixedOrderProduct(basis, frameMatrix, e, product);

    std::vector<float> out(static_cast<std::size_t>(2 * nativeBins * e));
    for (int k = 0; k < nativeBins; ++k) {
        const float* re = product.data() + k * e;
        const float* im = product.data() + (nativeBins + k) * e;
        // The first and last bins take an imaginary part of exactly zero instead of the rounding
        // remainder in the product. Their phase is therefore 0 or pi, by the sign of the real
        // part.
        const bool realOnly = k == 0 || k == nativeBins - 1;
        float* magnitude = out.data() + k * e;
        float* phase = out.data() + (nativeBins + k) * e;
        for (std::int64_t c = 0; c < e; ++c) {
            const float imag = realOnly ? 0.0f : im[c];
            // The small constant keeps the magnitude of a silent bin at about 1e-7 instead of
            // zero.
            magnitude[c] = std::sqrt(imag * imag + re[c] * re[c] + 1e-14f);
            phase[c] = std::atan2(imag, re[c]);
        }
    }
    return out;
}

}  // namespace ombrisonic
