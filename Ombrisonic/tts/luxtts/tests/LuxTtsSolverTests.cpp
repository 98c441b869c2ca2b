/*
 * Pins the solver's arithmetic: time schedule, update step, length estimate and frame-to-token
 * mapping, including the error for durations that cannot be mapped.
 */
#include "ombrisonic/tts/luxtts/LuxTtsSolver.h"

#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(LuxTtsSolverTest, ScheduleOfTheEngine) {
    // Uniform t is warped by s * t / (1 + (s - 1) * t): s = 0.5 and t = 0.25 give 0.125 / 0.875 =
    // 0.142857. N steps need N + 1 times, and s = 1 leaves them uniform.
    EXPECT_EQ(LuxTtsSolver::timeSteps(4, 0.5),
              (std::vector<double>{0.0, 0.14285714285714285, 0.3333333333333333, 0.6, 1.0}));
    EXPECT_EQ(LuxTtsSolver::timeSteps(2, 1.0), (std::vector<double>{0.0, 0.5, 1.0}));
}

TEST(LuxTtsSolverTest, AnchoredUpdate) {
    const std::vector<double> x{1.0, 0.0};
    const std::vector<double> v{2.0, -4.0};
    // The end estimate is x + (1 - t) * v = 2.5, the start estimate x - t * v = 0.5. A normal step
    // blends them at the next time, 0.5 * 0.5 + 0.5 * 2.5 = 1.5; the last step returns the end
    // estimate itself.
    EXPECT_EQ(LuxTtsSolver::anchorEulerUpdate(x, v, 0.25, 0.5, false), (std::vector<double>{1.5, -1.0}));
    EXPECT_EQ(LuxTtsSolver::anchorEulerUpdate(x, v, 0.25, 0.5, true), (std::vector<double>{2.5, -3.0}));
}

TEST(LuxTtsSolverTest, DurationEstimate) {
    struct Row {
        double speed;
        std::int64_t frames;
    };
    // 100 + ceil(100 / 20 * 30 / speed): speed 0.8 gives ceil(187.5) = 188, so 288.
    for (const Row row : {Row{1.0, 250}, Row{1.5, 200}, Row{static_cast<double>(0.8F), 288}, Row{0.5, 400}}) {
        EXPECT_EQ(LuxTtsSolver::featuresLength(100, 20, 30, row.speed), row.frames) << row.speed;
        EXPECT_EQ(LuxTtsSolver::featuresLengthEstimate(100, 20, 30, row.speed), static_cast<double>(row.frames));
    }
}

TEST(LuxTtsSolverTest, FramesPerToken) {
    // 10 / 3 = 3 frames per token; the leftover frame gets index 3, one past the last token, which
    // is the pad slot.
    EXPECT_EQ(LuxTtsSolver::tokensIndex(3, 10), (std::vector<std::int64_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(LuxTtsSolver::tokensIndex(3, 3), (std::vector<std::int64_t>{0, 1, 2}));
    // Each pair has fewer frames than tokens, or no tokens to divide by.
    for (const auto& [tokens, frames] : {std::pair<std::int64_t, std::int64_t>{4, 3}, {1, 0}, {2, -5}, {0, 4}}) {
        try {
            (void)LuxTtsSolver::tokensIndex(tokens, frames);
            ADD_FAILURE() << tokens << " tokens, " << frames << " frames";
        } catch (const LuxTtsError& error) {
            EXPECT_EQ(error.code(), LuxTtsError::Code::degenerateDuration);
            EXPECT_EQ(error.featuresLength(), frames);
            EXPECT_EQ(error.tokensCount(), tokens);
        }
    }
}

}  // namespace
}  // namespace ombrisonic
