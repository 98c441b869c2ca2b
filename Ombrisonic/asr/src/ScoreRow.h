#pragma once
// Reading a row of joint scores: its first maximum and the softmax sum, on
// the widest vector lanes the processor has (four; eight with AVX2 and FMA).
// The decoder reads one row of 8198 values per step, so these loops are most
// of its own time. Stateless and thread-safe.

namespace ombrisonic::scorerow {

enum class Lanes { four, eight };

// True when the eight-lane readers run on this processor; asked for where
// they do not, the four-lane readers run.
bool hasEightLanes() noexcept;

// The first maximum of [begin, end) as std::max_element finds it: end for an
// empty range; NaNs are passed over, except a leading one, which stays.
const float* firstMaximum(const float* begin, const float* end);
const float* firstMaximum(const float* begin, const float* end, Lanes lanes);

// The sum over [begin, end) of exp(score - best), best being the row's
// maximum, in double. Each term is within one unit in the last place of the
// float exponential; exponents below -87 count as -87 (a term under 2^-125,
// beside the maximum's 1). A NaN score gives a NaN sum.
double exponentialSum(const float* begin, const float* end, float best);
double exponentialSum(const float* begin, const float* end, float best, Lanes lanes);

}  // namespace ombrisonic::scorerow
