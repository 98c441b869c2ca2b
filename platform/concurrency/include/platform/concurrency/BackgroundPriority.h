#pragma once
// Work that can wait for the interface: a thread that reads or computes for
// later (an index, a check of a file) lowers its own priority, so the
// thread that draws and answers input is scheduled first when the processor
// is busy. Linux: the calling thread's nice value, not the process's.

namespace platform::concurrency {

// Raises the calling thread's nice value to 10 (never lowers it). Failure
// leaves the priority as it was. Thread-safe.
void useBackgroundPriority();

// The calling thread's nice value (for tests).
int threadNiceValue();

}  // namespace platform::concurrency
