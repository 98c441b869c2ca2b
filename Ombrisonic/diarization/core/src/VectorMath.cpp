/*
 * Scales vectors to unit length and solves the square assignment problem at minimum total cost;
 * the two functions are independent and keep no state.
 */
#include "ombrisonic/diarization/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace ombrisonic {

std::vector<float> l2Normalize(std::span<const float> values) {
    std::vector<float> result(values.begin(), values.end());
    if (result.empty()) return result;
    float sum = 0.0F;
    for (const float x : values) sum += x * x;
    // The floor avoids a division by zero, so an all-zero vector stays zero. (3, 4) has length 5
    // and becomes (0.6, 0.8).
    const float scale = 1.0F / std::max(std::sqrt(sum), 1e-12F);
    for (float& x : result) x *= scale;
    return result;
}

// Costs are row by row, and answer[row] is the column given to that row. For {4, 1, 2, 3} with n =
// 2 the answer is {1, 0}, with total 1 + 2 = 3 rather than 4 + 3 = 7.
std::vector<std::int64_t> hungarianAssignment(std::span<const std::int64_t> costs, std::int64_t n) {
    if (n < 0 || static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) != costs.size()) {
        throw std::invalid_argument("A square assignment of size " + std::to_string(n) + " needs n × n costs, not " +
                                    std::to_string(costs.size()));
    }
    if (n == 0) return {};
    // The bound shrinks as n grows, because the potentials add up costs over several steps.
    const std::int64_t limit = (std::int64_t{1} << 60) / (n + 1);
    for (const auto cost : costs) {
        if (cost > limit || cost < -limit) {
            throw std::invalid_argument("An assignment cost of " + std::to_string(cost) +
                                        " could overflow the potentials");
        }
    }
    constexpr std::int64_t infinity = 0x1FFFFFFFFFFFFFFF;
    // Rows and columns count from 1. Row 0 means a free column, and column 0 is a helper that
    // holds the row being placed.
    const auto size = static_cast<std::size_t>(n) + 1;
    std::vector<std::int64_t> u(size, 0);
    std::vector<std::int64_t> v(size, 0);
    std::vector<std::size_t> p(size, 0);
    std::vector<std::size_t> way(size, 0);
    std::vector<std::int64_t> slack(size);
    std::vector<char> visited(size);
    const auto cost = [&](std::size_t row, std::size_t column) {
        return costs[(row - 1) * static_cast<std::size_t>(n) + (column - 1)];
    };

    for (std::size_t i = 1; i < size; ++i) {
        p[0] = i;
        std::size_t j0 = 0;
        std::fill(slack.begin(), slack.end(), infinity);
        std::fill(visited.begin(), visited.end(), 0);
        do {
            visited[j0] = 1;
            const auto i0 = p[j0];
            std::int64_t delta = infinity;
            std::size_t j1 = 0;
            for (std::size_t j = 1; j < size; ++j) {
                if (visited[j]) continue;
                // The cost reduced by both potentials; slack[j] keeps the smallest one seen for
                // column j, and way[j] the column it was reached from.
                const auto current = cost(i0, j) - u[i0] - v[j];
                if (current < slack[j]) {
                    slack[j] = current;
                    way[j] = j0;
                }
                if (slack[j] < delta) {
                    delta = slack[j];
                    j1 = j;
                }
            }
            // Shifting by delta brings the reduced cost of the next column to zero while matched
            // pairs stay at zero.
            for (std::size_t j = 0; j < size; ++j) {
                if (visited[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    slack[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // A free column was reached. Walking back along way moves each row on the path one column
        // over, which frees column 0 again.
        do {
            const auto j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }

    std::vector<std::int64_t> answer(static_cast<std::size_t>(n), -1);
    for (std::size_t j = 1; j < size; ++j) {
        if (p[j] != 0) answer[p[j] - 1] = static_cast<std::int64_t>(j) - 1;
    }
    return answer;
}

}  // namespace ombrisonic
