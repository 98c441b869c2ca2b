// The one pass over a long recording that its window plan reads: sums of
// squares per encoder frame and the mean square around each frame boundary.
// Every figure is summed sample by sample in recording order, exactly as the
// per-frame loops it replaces did, so plans stay the same to the last bit;
// the speed comes from reading large blocks, summing eight runs side by side
// (independent additions overlap in the processor) and splitting the
// recording among threads.
#include "ombrisonic/asr/ChunkProcessor.h"
#include "platform/concurrency/TaskGroup.h"

#include <algorithm>

namespace ombrisonic {

namespace {

constexpr std::int64_t kLevelFrame = ChunkProcessor::encoderFrameSamples;
// Frames per block read: about 1.3 MB of samples per reading thread.
constexpr std::int64_t kLevelBlockFrames = 256;

// out[r] = sum of data[r * step + i]^2 for i in [0, length), each in order,
// added to start[r] when given (a sum carried on from an earlier run).
void orderedSquareSums(const float* data, std::size_t step, std::size_t length, std::size_t runs, double* out,
                       const double* start = nullptr) {
    constexpr std::size_t kLanes = 8;
    std::size_t r = 0;
    for (; r + kLanes <= runs; r += kLanes) {
        const float* p = data + r * step;
        double a[kLanes] = {};
        if (start != nullptr) std::copy(start + r, start + r + kLanes, a);
        for (std::size_t i = 0; i < length; ++i) {
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                const float s = p[lane * step + i];
                a[lane] += static_cast<double>(s) * s;
            }
        }
        std::copy(a, a + kLanes, out + r);
    }
    for (; r < runs; ++r) {
        const float* p = data + r * step;
        double sum = start != nullptr ? start[r] : 0.0;
        for (std::size_t i = 0; i < length; ++i) sum += static_cast<double>(p[i]) * p[i];
        out[r] = sum;
    }
}

}  // namespace

ChunkProcessor::AudioLevels ChunkProcessor::measureLevels(std::size_t threads, bool boundaryEnergies) const {
    AudioLevels levels;
    const std::int64_t total = std::max<std::int64_t>(totalSamples, 0);
    const std::int64_t frames = (total + kLevelFrame - 1) / kLevelFrame;
    levels.frameSums.assign(static_cast<std::size_t>(frames), 0.0);
    if (boundaryEnergies) levels.boundaryEnergies.assign(static_cast<std::size_t>(frames), 0.0f);
    if (frames == 0) return levels;
    const std::int64_t readable = sampleSource ? std::min(sampleSource->sampleCount(), total) : 0;

    // Frames [first, last): the block holds them plus one frame either side.
    const auto measure = [&](std::int64_t first, std::int64_t last) {
        std::vector<float> block;
        std::vector<double> sums;
        std::vector<double> starts;
        for (std::int64_t f0 = first; f0 < last; f0 += kLevelBlockFrames) {
            const std::int64_t f1 = std::min(f0 + kLevelBlockFrames, last);
            const std::int64_t begin = std::max<std::int64_t>(0, (f0 - 1) * kLevelFrame);
            const std::int64_t end = std::min((f1 + 1) * kLevelFrame, total);
            const auto count = static_cast<std::size_t>(end - begin);
            block.resize(count);
            // As readSamples: what the source cannot give stays zero.
            const std::int64_t copied = std::clamp<std::int64_t>(readable - begin, 0, end - begin);
            std::fill(block.begin() + copied, block.end(), 0.0f);
            if (copied > 0) sampleSource->copySamples(block.data(), begin, copied);
            const float* at = block.data() - begin;  // at[s] is sample s of the recording

            // Whole frames, then a shorter last one.
            const std::int64_t whole = std::min(f1, total / kLevelFrame);
            if (whole > f0) {
                sums.resize(static_cast<std::size_t>(whole - f0));
                orderedSquareSums(at + f0 * kLevelFrame, kLevelFrame, kLevelFrame, sums.size(), sums.data());
                std::copy(sums.begin(), sums.end(), levels.frameSums.begin() + f0);
            }
            for (std::int64_t k = std::max(whole, f0); k < f1; ++k) {
                orderedSquareSums(at + k * kLevelFrame, 0, static_cast<std::size_t>(total - k * kLevelFrame), 1,
                                  &levels.frameSums[static_cast<std::size_t>(k)]);
            }
            if (!boundaryEnergies) continue;

            // Boundary k reads [k - 1, k + 1) frames: whole pairs, then the clipped ones.
            // A pair's in-order sum is frame k - 1's sum carried on over frame k,
            // so each frame is read once more, not twice.
            const std::int64_t b0 = std::max<std::int64_t>(f0, 1);
            const std::int64_t pairs = std::min(f1, total / kLevelFrame);  // (k + 1) frames fit for k < pairs
            if (pairs > b0) {
                // Frames [b0 - 1, pairs - 1): this block's sums, and the one before it when b0 == f0.
                starts.resize(static_cast<std::size_t>(pairs - b0));
                std::int64_t k = b0;
                if (b0 == f0) {
                    orderedSquareSums(at + (f0 - 1) * kLevelFrame, 0, kLevelFrame, 1, starts.data());
                    ++k;
                }
                for (; k < pairs; ++k) starts[static_cast<std::size_t>(k - b0)] = levels.frameSums[static_cast<std::size_t>(k - 1)];
                sums.resize(starts.size());
                orderedSquareSums(at + b0 * kLevelFrame, kLevelFrame, kLevelFrame, sums.size(), sums.data(),
                                  starts.data());
                for (std::size_t j = 0; j < sums.size(); ++j) {
                    levels.boundaryEnergies[static_cast<std::size_t>(b0) + j] =
                        static_cast<float>(sums[j] / static_cast<double>(2 * kLevelFrame));
                }
            }
            for (std::int64_t k = std::max(pairs, b0); k < f1; ++k) {
                const std::int64_t from = (k - 1) * kLevelFrame;
                double sum = 0.0;
                orderedSquareSums(at + from, 0, static_cast<std::size_t>(total - from), 1, &sum);
                levels.boundaryEnergies[static_cast<std::size_t>(k)] =
                    static_cast<float>(sum / static_cast<double>(total - from));
            }
        }
    };

    const auto parts = static_cast<std::int64_t>(
        std::clamp<std::size_t>(threads, 1, static_cast<std::size_t>((frames + kLevelBlockFrames - 1) / kLevelBlockFrames)));
    if (parts == 1) {
        measure(0, frames);
        return levels;
    }
    platform::TaskGroup<void> group(static_cast<std::size_t>(parts));
    for (std::int64_t part = 0; part < parts; ++part) {
        group.spawn([&, part](const std::stop_token&) { measure(frames * part / parts, frames * (part + 1) / parts); });
    }
    group.wait();
    return levels;
}

}  // namespace ombrisonic
