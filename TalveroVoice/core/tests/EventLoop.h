#pragma once
// The core tests' main thread: the test thread with one QCoreApplication,
// whose posted work runs when a test pumps the event loop.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace coretest {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "talvero_core_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);  // lives for the run
    return *app;
}

// Runs what is posted now (and what that posts) once.
inline void pump() {
    application();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Pumps until `done` holds; false when the guard runs out first (the guard
// only stops a broken test from hanging).
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds guard = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + guard;
    for (;;) {
        pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace coretest
