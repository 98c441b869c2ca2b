/*
 * Polls a condition on the calling thread until it holds or the deadline passes, keeping that
 * thread's Qt events running meanwhile.
 */
#include "Waiting.h"

#include <QCoreApplication>

#include <thread>

namespace apptest {

::testing::AssertionResult waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline,
                                     const std::string& what, const std::function<std::string()>& seen) {
    const auto started = std::chrono::steady_clock::now();
    // The condition is tested before the clock, so a state already reached succeeds even with a
    // deadline of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() - started > deadline) {
            auto failure = ::testing::AssertionFailure()
                           << "waited " << std::chrono::duration_cast<std::chrono::seconds>(deadline).count()
                           << " s for " << what;
            if (seen) failure << "; saw: " << seen();
            return failure;
        }
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending, so this sleep keeps the loop from
        // spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace apptest
