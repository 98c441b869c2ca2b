#pragma once
// The processor time a process of the test has used, as the kernel counts
// it (/proc/<pid>/stat: user and system time of all its threads), and a
// wait for it to settle: work that was told to stop and did not goes on
// using a core.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

namespace apptest {

// Seconds of processor time `pid` has used; nothing once it has gone.
std::optional<double> processorSeconds(pid_t pid);

// Reads the time of `pid` twice, `window` apart, until the two differ by
// less than `most` seconds (a few ticks: the event loop, the accessibility
// bus answering), for at most `deadline`. `seen()` goes into the failure,
// with the last difference read.
::testing::AssertionResult waitForProcessorToSettle(pid_t pid, std::chrono::milliseconds window, double most,
                                                    std::chrono::milliseconds deadline,
                                                    const std::function<std::string()>& seen = {});

}  // namespace apptest
