/*
 * Maps time spans to sample ranges and prepares them for a fixed-size window. spanSampleRange
 * validates and rounds a span, splitIntoWindows cuts a range into near-equal pieces,
 * repeatToWindow fills a window from one piece, and averageEmbeddings turns summed embeddings into
 * means.
 */
#include "ombrisonic/diarization/offline/SpanWindows.h"

#include "NumberText.h"
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ombrisonic {

namespace {

std::string spanText(double start, double end) {
    return "span [" + offline_text::shortestDecimal(start) + "s, " + offline_text::shortestDecimal(end) + "s)";
}

std::int64_t spanSampleIndex(double seconds, double rate, std::int64_t sampleCount) {
    const double sample = std::round(seconds * rate);
    // The negated test also sends NaN to 0, before the cast to an integer.
    if (!(sample > 0)) return 0;
    if (sample >= static_cast<double>(sampleCount)) return sampleCount;
    return static_cast<std::int64_t>(sample);
}

}  // namespace

SampleRange spanSampleRange(double rate, std::int64_t sampleCount, double start, double end) {
    // NaN makes the ordering checks below false, so it has to be caught first.
    if (!std::isfinite(start) || !std::isfinite(end)) {
        throw OfflineDiarizationError::invalidSpan(spanText(start, end) + " is not finite");
    }
    if (start > end) throw OfflineDiarizationError::invalidSpan(spanText(start, end) + " ends before it starts");
    const double duration = static_cast<double>(sampleCount) / rate;
    if (start >= duration) {
        throw OfflineDiarizationError::invalidSpan(spanText(start, end) + " starts after the audio ends (" +
                                                   offline_text::shortestDecimal(duration) + "s)");
    }
    const SampleRange range{spanSampleIndex(start, rate, sampleCount), spanSampleIndex(end, rate, sampleCount)};
    // A very short span can round to nothing: at a rate of 16000, 1.0 s and 1.00001 s both become
    // sample 16000.
    if (range.start >= range.end) {
        throw OfflineDiarizationError::processingFailed("embedSpan: empty " + spanText(start, end));
    }
    return range;
}

std::vector<SampleRange> splitIntoWindows(SampleRange range, std::int64_t windowSamples) {
    const std::int64_t length = range.length();
    if (length <= 0 || windowSamples < 1) return {};
    const std::int64_t pieces = (length + windowSamples - 1) / windowSamples;
    std::vector<SampleRange> out;
    out.reserve(static_cast<std::size_t>(pieces));
    for (std::int64_t i = 0; i < pieces; ++i) {
        // Neighbours share a boundary, so nothing is lost or doubled. Length 10 with window 4
        // gives 3 pieces bounded by 0, 3, 6 and 10; rounding the piece count up keeps each within
        // the window.
        out.push_back({range.start + length * i / pieces, range.start + length * (i + 1) / pieces});
    }
    return out;
}

std::vector<float> repeatToWindow(std::span<const float> piece, std::int64_t windowSamples) {
    std::vector<float> window(static_cast<std::size_t>(std::max<std::int64_t>(windowSamples, 0)), 0.0F);
    if (piece.empty()) return window;
    for (std::size_t filled = 0; filled < window.size();) {
        // The last copy is cut to the space left, so a piece of 3 fills a window of 8 as 3 + 3 +
        // 2.
        const std::size_t count = std::min(piece.size(), window.size() - filled);
        std::copy_n(piece.begin(), count, window.begin() + static_cast<std::ptrdiff_t>(filled));
        filled += count;
    }
    return window;
}

std::vector<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& sums,
                                                  const std::vector<std::int64_t>& counts) {
    std::vector<std::vector<float>> means;
    means.reserve(sums.size());
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const std::int64_t count = k < counts.size() ? counts[k] : 0;
        // A count that is zero or missing divides by 1, which leaves the sum as it is.
        const auto divisor = static_cast<float>(count < 2 ? 1 : count);
        std::vector<float> mean(sums[k]);
        for (auto& x : mean) x /= divisor;
        means.push_back(std::move(mean));
    }
    return means;
}

}  // namespace ombrisonic
