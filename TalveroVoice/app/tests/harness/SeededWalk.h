#pragma once
// The step loop of a seeded walk of the whole application: each step drawn,
// printed with its seed (a run that hangs still names the step it hung in),
// taken, then checked. A walker offers drawStep(), take(step) and the check
// passed in; the failure names the step.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace apptest {

// A walk's number from the environment: `fallback` when unset or empty.
unsigned long long walkVariable(const char* name, unsigned long long fallback);

// The wall-clock time as the application's log gives it ("10:04:05.123"),
// so that a step's line can be set beside what the application logged.
std::string clockTime();

// Takes `steps` steps of `walker`; `stepNames[step]` names each in the
// printed line ("[<time>] <label> seed <seed> after step <n> (<name>)", as
// the step starts) and in a failure. `check(when)` runs after each. `taken`
// counts the steps passed.
template <typename Walker>
::testing::AssertionResult walkSteps(Walker& walker, int steps, const char* const* stepNames, const std::string& label,
                                     unsigned long long seed,
                                     const std::function<::testing::AssertionResult(const std::string&)>& check,
                                     int& taken) {
    for (int i = 0; i < steps; ++i) {
        const auto step = walker.drawStep();
        const std::string when = "after step " + std::to_string(i + 1) + " (" + stepNames[static_cast<int>(step)] + ")";
        std::printf("[%s] %s seed %llu %s\n", clockTime().c_str(), label.c_str(), seed, when.c_str());
        std::fflush(stdout);
        if (auto taken_ = walker.take(step); !taken_) return ::testing::AssertionFailure() << when << ": " << taken_.message();
        if (auto held = check(when); !held) return ::testing::AssertionFailure() << when << ": " << held.message();
        ++taken;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace apptest
