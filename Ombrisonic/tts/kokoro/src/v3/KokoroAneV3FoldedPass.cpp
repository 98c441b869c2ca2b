/*
 * Runs one long sequence as several overlapping rows of a batch and joins the result into audio
 * samples. makeInputs() cuts the features into rows with a halo on both sides and adds masks,
 * predict() runs the bucket's model, and stitch() drops the halos and hands the joined spectrum to
 * inverseSTFT(). The steps share no mutable state, so rows, core and halo must be the same in
 * each, or the offsets no longer line up. One x_pre frame corresponds to 10 positions in the first
 * mask stage and 60 in the second.
 */
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3FoldedGenerator.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Float16.h"

#include <cblas.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ombrisonic {
namespace {

using platform::ml::MultiArray;

// 20 samples x 22 bin parts (11 real, 11 imaginary), row-major.
const std::array<float, 20 * 22>& foldSynthesisBasis() {
    // Built once, on first use. Multiplying it by a column of 11 real and 11 imaginary parts gives
    // 20 windowed time samples.
    static const std::array<float, 20 * 22> basis = [] {
        std::array<float, 20 * 22> b{};
        std::array<double, 20> w{};
        for (int n = 0; n < 20; ++n) w[n] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / 20);
        // Frames overlap at a hop of 5, so four squared window values meet at each interior
        // sample: 0 + 0.25 + 1 + 0.25 = 1.5. Dividing by this sum undoes the gain of windowing.
        const double d = w[0] * w[0] + w[5] * w[5] + w[10] * w[10] + w[15] * w[15];
        for (int n = 0; n < 20; ++n) {
            for (int k = 0; k <= 10; ++k) {
                // The spectrum is one-sided. Bins 1 to 9 also stand for their mirrored partners
                // and get 2/20, while bins 0 and 10 have none and get 1/20.
                const double ck = (k == 0 || k == 10) ? 0.05 : 0.1;
                const double angle = 2 * std::numbers::pi * k * n / 20;
                b[n * 22 + k] = static_cast<float>(ck * w[n] * std::cos(angle) / d);
                // The minus sign comes from the real part of (a + ib)(cos + i sin), which is a cos
                // - b sin.
                b[n * 22 + 11 + k] = static_cast<float>(-ck * w[n] * std::sin(angle) / d);
            }
        }
        return b;
    }();
    return basis;
}

}  // namespace

platform::ml::FeatureDictionary KokoroAneV3FoldedGenerator::makeInputs(const MultiArray& features,
                                                                       const std::vector<float>& har,
                                                                       const std::vector<float>& style,
                                                                       std::int64_t frames, std::int64_t rows,
                                                                       std::int64_t core, std::int64_t halo) {
    const std::int64_t h = 120 * frames + 1;
    const std::vector<std::int64_t> featureShape{1, 512, 2 * frames};
    // Fewer frames than the rows can hold are accepted, and the unused tail stays zero. More would
    // be cut off, so they are refused.
    if (frames < 1 || 2 * frames > rows * core || features.shape() != featureShape ||
        static_cast<std::int64_t>(har.size()) != 22 * h || style.size() != 128) {
        throw KokoroAneV3Error::invalidInput(fmt::format(
            "Folded generator holds {} x_pre frames; got {} with features [{}], har {}, style {}", rows * core,
            2 * frames, fmt::join(features.shape(), ", "), har.size(), style.size()));
    }
    const std::int64_t t = core + 2 * halo;
    const std::int64_t l = 60 * t + 5;
    const std::int64_t n = 10 * t + 3;
    const auto x = KokoroAneArrays::floats(features);
    const std::int64_t xFrames = static_cast<std::int64_t>(x.size()) / 512;

    std::vector<float> xPre(static_cast<std::size_t>(rows * 512 * t), 0.0f);
    std::vector<float> harFolds(static_cast<std::size_t>(rows * 22 * l), 0.0f);
    std::vector<float> s2d(static_cast<std::size_t>(rows * 132 * n), 0.0f);
    for (std::int64_t i = 0; i < rows; ++i) {
        // Start of this row in global x_pre frames, negative for row 0 when there is a halo. With
        // core 200, halo 10 and 400 frames in x, row 0 spans -10 to 209 and row 1 spans 190 to
        // 409.
        const std::int64_t s = i * core - halo;
        // Clips the window to real data. In that example row 0 copies frames 0 to 209 to offset
        // 10, and row 1 copies 190 to 399, leaving its last 10 columns zero.
        const std::int64_t from = std::max<std::int64_t>(s, 0), to = std::min(xFrames, s + t);
        if (from < to) {
            for (std::int64_t c = 0; c < 512; ++c) {
                std::copy(x.begin() + c * xFrames + from, x.begin() + c * xFrames + to,
                          xPre.begin() + (i * 512 + c) * t + (from - s));
            }
        }
        // The same window on the har axis, which is 60 times finer and carries 5 extra positions
        // per row.
        const std::int64_t g = 60 * s;
        const std::int64_t hFrom = std::max<std::int64_t>(g, 0), hTo = std::min(h, g + l);
        if (hFrom < hTo) {
            for (std::int64_t k = 0; k < 22; ++k) {
                std::copy(har.begin() + k * h + hFrom, har.begin() + k * h + hTo,
                          harFolds.begin() + (i * 22 + k) * l + (hFrom - g));
            }
        }
        // Spreads each group of 6 neighbouring har samples over 6 channels, 22 * 6 = 132 in all.
        // It reads the finished folds, so it must follow the copy above.
        for (std::int64_t k = 0; k < 22; ++k) {
            const float* src = harFolds.data() + (i * 22 + k) * l;
            for (std::int64_t p = 0; p < 6; ++p) {
                float* dst = s2d.data() + (i * 132 + 6 * k + p) * n;
                for (std::int64_t j = 0; j < n; ++j) {
                    // The shift of 3 acts as left padding: column 0 holds three zeros and then
                    // samples 0, 1 and 2. At the far end, column 10 * t + 1 holds the last two
                    // samples and column 10 * t + 2 is all zeros.
                    const std::int64_t at = 6 * j + p - 3;
                    if (at >= 0 && at < l) dst[j] = src[at];
                }
            }
        }
    }
    const auto stage1 = foldMasks(10, 0, 20 * frames, rows, core, halo);
    // Uses h, not 120 * frames, so that the one extra har position is valid and owned as well.
    const auto stage2 = foldMasks(60, 5, h, rows, core, halo);
    namespace A = KokoroAneArrays;
    return {
        {"x_pre", A::float16({rows, 512, 1, t}, xPre)},
        {"har", A::float16({rows, 22, 1, l}, harFolds)},
        {"har_s2d", A::float16({rows, 132, 1, n}, s2d)},
        {"style_timbre", A::float16({1, 128}, style)},
        {"sm1", A::float16({rows, 1, 1, 10 * t}, stage1.ownership)},
        {"zm1", A::float16({rows, 1, 1, 10 * t}, stage1.validity)},
        {"sm2", A::float16({rows, 1, 1, l}, stage2.ownership)},
        {"zm2", A::float16({rows, 1, 1, l}, stage2.validity)},
    };
}

KokoroAneV3FoldedGenerator::Masks KokoroAneV3FoldedGenerator::foldMasks(std::int64_t a, std::int64_t b,
                                                                        std::int64_t valid, std::int64_t rows,
                                                                        std::int64_t core, std::int64_t halo) {
    const std::int64_t g = b + a * (core + 2 * halo);
    Masks masks{std::vector<float>(static_cast<std::size_t>(rows * g), 0.0f),
                std::vector<float>(static_cast<std::size_t>(rows * g), 0.0f)};
    for (std::int64_t i = 0; i < rows; ++i) {
        for (std::int64_t j = 0; j < g; ++j) {
            // Maps column j of row i to its global position, so halo columns of neighbouring rows
            // can share the same m.
            const std::int64_t m = a * (i * core - halo) + j;
            if (m < 0 || m >= valid) continue;
            masks.validity[i * g + j] = 1.0f;
            // Gives each valid position exactly one owner although the halos overlap. The clamp
            // hands the extra end position to the last row: with 2 rows, core 200 and a = 60, m =
            // 24000 divides to 2 and becomes row 1.
            if (std::min(rows - 1, m / (a * core)) == i) masks.ownership[i * g + j] = 1.0f;
        }
    }
    return masks;
}

std::vector<float> KokoroAneV3FoldedGenerator::predict(std::int64_t frames,
                                                       const platform::ml::FeatureDictionary& inputs,
                                                       std::stop_token stop) const {
    const auto name = packagePrefix + std::to_string(frames);
    const auto model = models_.find(frames);
    const auto g = geometries_.find(frames);
    // frames must be a loaded bucket size exactly; there is no rounding up to a larger one.
    if (model == models_.end() || g == geometries_.end()) throw KokoroAneV3Error::missingModel(name);
    platform::checkCancellation(stop);
    const auto outputs = model->second->prediction(platform::ml::DictionaryFeatureProvider(inputs));
    const auto logits = outputs.multiArrayValue("logits");
    const std::vector<std::int64_t> want{g->second.rows, 22, 1, 60 * g->second.width() + 5};
    // stitch() indexes the flat result without a size check, so a wrong shape has to be stopped
    // here.
    if (!logits || logits->shape() != want) throw KokoroAneV3Error::missingOutput(name + " logits");
    return readLogits(*logits);
}

std::vector<float> KokoroAneV3FoldedGenerator::readLogits(const MultiArray& array) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    // The direct copy needs the last axis to be contiguous. Other layouts and types take the
    // general conversion.
    const bool common = shape.size() == 4 && shape[2] == 1 && strides.size() >= 4 && strides[3] == 1 &&
                        (array.dataType() == platform::ml::DataType::float16 ||
                         array.dataType() == platform::ml::DataType::float32);
    if (!common) return KokoroAneArrays::floats(array);
    std::vector<float> out(static_cast<std::size_t>(array.count()));
    const std::int64_t width = shape[3];
    for (std::int64_t d0 = 0; d0 < shape[0]; ++d0) {
        for (std::int64_t d1 = 0; d1 < shape[1]; ++d1) {
            // Source offsets follow the strides, which may include padding between channels, while
            // the destination is tightly packed.
            const std::int64_t from = d0 * strides[0] + d1 * strides[1];
            float* dst = out.data() + (d0 * shape[1] + d1) * width;
            if (array.dataType() == platform::ml::DataType::float16) {
                platform::ml::convertFloat16ToFloat(array.data<std::uint16_t>() + from, dst,
                                                    static_cast<std::size_t>(width));
            } else {
                std::copy_n(array.data<float>() + from, width, dst);
            }
        }
    }
    return out;
}

std::vector<float> KokoroAneV3FoldedGenerator::stitch(const std::vector<float>& logits, std::int64_t frames,
                                                      std::int64_t rows, std::int64_t core, std::int64_t halo) {
    const std::int64_t h = 120 * frames + 1;
    const std::int64_t l = 60 * (core + 2 * halo) + 5;
    std::vector<float> spectrum(static_cast<std::size_t>(22 * h), 0.0f);
    for (std::int64_t i = 0; i < rows; ++i) {
        const std::int64_t start = 60 * core * i;
        // Follows the ownership rule of the second mask stage, with the last row running on to h.
        // For 200 frames, core 200 and 2 rows, h is 24001: row 0 supplies 12000 columns and row 1
        // supplies 12001.
        const std::int64_t end = i == rows - 1 ? h : std::min(60 * core * (i + 1), h);
        // Rows lying wholly past the end of a short input contribute nothing.
        if (start >= end) continue;
        const std::int64_t len = std::min(l - 60 * halo, end - start);
        for (std::int64_t k = 0; k < 22; ++k) {
            // Skips the left halo, so the first column copied is the first one this row owns.
            const auto from = logits.begin() + (i * 22 + k) * l + 60 * halo;
            std::copy(from, from + len, spectrum.begin() + k * h + start);
        }
    }
    return inverseSTFT(spectrum, h);
}

std::vector<float> KokoroAneV3FoldedGenerator::inverseSTFT(const std::vector<float>& spectrum, std::int64_t a) {
    // BLAS takes int dimensions, so a size beyond that range gives an empty result, as does a
    // spectrum that is not 22 by a.
    if (a <= 0 || static_cast<std::int64_t>(spectrum.size()) != 22 * a || 11 * a > INT32_MAX) return {};
    std::vector<float> z(static_cast<std::size_t>(22 * a));
    for (std::int64_t i = 0; i < 11 * a; ++i) {
        // The first 11 channels are log magnitudes. The other 11 go through a sine, which keeps
        // the phase within -1 to 1 radian.
        const float magnitude = std::exp(spectrum[i]);
        const float phase = std::sin(spectrum[11 * a + i]);
        z[i] = magnitude * std::cos(phase);
        z[11 * a + i] = magnitude * std::sin(phase);
    }
    std::vector<float> y(static_cast<std::size_t>(20 * a));
    // (20 x 22) times (22 x a) gives 20 x a, with each column holding the samples of one frame.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 20, static_cast<int>(a), 22, 1.0f,
                foldSynthesisBasis().data(), 22, z.data(), static_cast<int>(a), 0.0f, y.data(), static_cast<int>(a));
    std::vector<float> out(static_cast<std::size_t>(5 * a + 15), 0.0f);
    for (std::int64_t n = 0; n < 20; ++n) {
        const float* row = y.data() + n * a;
        // Overlap-add: sample n of frame j lands at n + 5 * j, so the last frame ends at 5 * a +
        // 14 and fits the buffer exactly.
        for (std::int64_t j = 0; j < a; ++j) out[n + 5 * j] += row[j];
    }
    // Drops 10 samples, half a window, at each end and leaves 5 * a - 5. With a = 120 * frames + 1
    // that is 600 samples per frame, or 120000 for 200 frames.
    return {out.begin() + 10, out.begin() + 5 * a + 5};
}

}  // namespace ombrisonic
