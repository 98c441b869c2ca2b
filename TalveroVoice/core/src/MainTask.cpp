#include "talvero/MainTask.h"

#include "platform/concurrency/ThreadPool.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace talvero {

MainContext::MainContext(MainExecutor executor, std::shared_ptr<TimerScheduler> timers, std::size_t workers)
    : executor_(std::move(executor)),
      timers_(std::move(timers)),
      pool_(std::make_unique<platform::ThreadPool>(workers)) {}

MainContext::~MainContext() = default;

void MainContext::runOnWorker(std::function<void()> job) {
    pool_->submit(std::move(job));
}

MainExecutor MainContext::qtExecutor() {
    return [](std::function<void()> work) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    };
}

}  // namespace talvero
