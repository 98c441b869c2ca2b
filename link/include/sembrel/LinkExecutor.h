#pragma once
// The main thread's queue, injected: it runs each posted function on the
// main thread, in posting order. Qt's in the application, the test's own in
// tests. Must be callable from any thread.

#include <functional>

namespace sembrel {

using Executor = std::function<void(std::function<void()>)>;

}  // namespace sembrel
