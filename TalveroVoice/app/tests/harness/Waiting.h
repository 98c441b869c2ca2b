#pragma once
// Waiting for a state of the programs a test runs, never for a fixed time.
// Deadlines are generous: a loaded two-core machine under AddressSanitizer
// starts the application in tens of seconds. A wait that times out says what
// it waited for and what it saw.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace apptest {

// The application starting, a desktop coming up.
inline constexpr std::chrono::milliseconds kStartDeadline = std::chrono::minutes(3);
// One step of the user's path: a recording starting, text arriving.
inline constexpr std::chrono::milliseconds kStepDeadline = std::chrono::seconds(90);

// Polls `done` every few milliseconds (running this thread's Qt events in
// between, when there is an application object) until it is true or the
// deadline passes. The failure names `what` and, if given, `seen()`.
::testing::AssertionResult waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline,
                                     const std::string& what, const std::function<std::string()>& seen = {});

}  // namespace apptest
