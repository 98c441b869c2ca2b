#pragma once
// Medians of the recognizers' per-chunk cost outside and inside the models,
// reported as benchmark counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace outsidemodels {

inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// outside and inside: microseconds per chunk.
inline void report(benchmark::State& state, const std::vector<double>& outside, const std::vector<double>& inside) {
    const double outsideMedian = medianOf(outside);
    const double insideMedian = medianOf(inside);
    state.counters["outside_median_us"] = outsideMedian;
    state.counters["models_median_us"] = insideMedian;
    state.counters["outside_over_models"] = insideMedian > 0 ? outsideMedian / insideMedian : 0.0;
}

}  // namespace outsidemodels
