#pragma once
// Sleeps that end early when their stop token is triggered.

#include <chrono>
#include <stop_token>

namespace platform {

// Sleeps for `duration` (nothing when zero or negative) on the steady clock.
// Returns true when the time has passed, false when stop was requested
// (at once when it already was); wakes as soon as stop is requested.
bool sleepFor(std::chrono::steady_clock::duration duration, std::stop_token stop);

// As sleepFor, until the steady-clock `deadline`.
bool sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop);

// now + duration, clamped to [now, time_point::max()]: a negative duration
// gives now, a huge one saturates instead of overflowing.
std::chrono::steady_clock::time_point deadlineAfter(std::chrono::steady_clock::time_point now,
                                                    std::chrono::steady_clock::duration duration);

}  // namespace platform
