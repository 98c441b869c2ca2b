#pragma once
// The pages' indexes are made on a thread of their own and handed to the
// main thread through its event loop: tests run the loop until one is ready.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace pagestest {

// Runs the event loop until `ready` holds; false when a minute went by.
inline bool waitUntil(const std::function<bool()>& ready) {
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        if (waited.elapsed() > 60'000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace pagestest
