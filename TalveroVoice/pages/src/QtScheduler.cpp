#include "talvero/pages/QtScheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace talvero::pages {

void QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> work) {
    // The application object as context: the work outlives the page that asked.
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
}

}  // namespace talvero::pages
