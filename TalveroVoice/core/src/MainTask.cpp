#include "talvero/MainTask.h"

#include "platform/concurrency/ThreadPool.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace talvero {

struct MainContext::Outstanding {
    std::mutex mutex;
    std::condition_variable changed;
    long workerJobs = 0;  // queued or running
    long posts = 0;       // posted, not yet run
    bool joined = false;

    void add(long& count) {
        std::lock_guard lock(mutex);
        ++count;
    }
    void done(long& count) {
        {
            std::lock_guard lock(mutex);
            --count;
        }
        changed.notify_all();
    }

    // Marks one count done when it goes out of scope, also by an exception.
    struct Done {
        Outstanding& outstanding;
        long& count;
        ~Done() { outstanding.done(count); }
    };
};

MainContext::MainContext(MainExecutor executor, std::shared_ptr<TimerScheduler> timers, std::size_t workers)
    : outstanding_(std::make_shared<Outstanding>()),
      timers_(std::move(timers)),
      pool_(std::make_unique<platform::ThreadPool>(workers)) {
    executor_ = [inner = std::move(executor), outstanding = outstanding_](std::function<void()> work) {
        outstanding->add(outstanding->posts);
        inner([outstanding, work = std::move(work)] {
            Outstanding::Done done{*outstanding, outstanding->posts};
            work();
        });
    };
}

MainContext::~MainContext() = default;

void MainContext::runOnWorker(std::function<void()> job) {
    {
        std::lock_guard lock(outstanding_->mutex);
        if (outstanding_->joined) return;
        ++outstanding_->workerJobs;
    }
    pool_->submit([outstanding = outstanding_, job = std::move(job)] {
        Outstanding::Done done{*outstanding, outstanding->workerJobs};
        job();
    });
}

void MainContext::joinWorkers() {
    {
        std::unique_lock lock(outstanding_->mutex);
        outstanding_->joined = true;  // from here runOnWorker drops its job
        outstanding_->changed.wait(lock, [&] { return outstanding_->workerJobs == 0; });
    }
    pool_.reset();
}

bool MainContext::drainAndJoin(const std::function<void()>& runPosted, std::chrono::milliseconds guard) {
    const auto end = std::chrono::steady_clock::now() + guard;
    Outstanding& outstanding = *outstanding_;
    bool drained = false;
    for (;;) {
        std::unique_lock lock(outstanding.mutex);
        // A worker's last act is its post: once none runs, everything they
        // will post is posted.
        if (!outstanding.changed.wait_until(lock, end, [&] { return outstanding.workerJobs == 0; })) break;
        if (outstanding.posts == 0) {
            drained = true;
            outstanding.joined = true;  // from here runOnWorker drops its job
            break;
        }
        lock.unlock();
        runPosted();
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::yield();
    }
    if (drained) pool_.reset();
    return drained;
}

namespace detail {

// Work for the Qt main thread waits here, behind a mutex of ours; each post
// also queues one captureless call that runs everything waiting when it
// starts, oldest first (work posted meanwhile runs at a later turn). Qt's own
// hand-off is a futex inside its library, which a thread sanitizer cannot
// see: a functor handed to Qt directly would look like a race between the
// posting thread and the main thread. A call Qt drops (its receiver gone)
// only leaves its work to the next one.
class QtMainQueue {
public:
    static QtMainQueue& shared() {
        static QtMainQueue* queue = new QtMainQueue;  // outlives every thread that posts
        return *queue;
    }

    void post(std::function<void()> work) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(work));
        }
        QMetaObject::invokeMethod(application, [] { shared().runWaiting(); }, Qt::QueuedConnection);
    }

private:
    void runWaiting() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(waiting_);
        }
        for (auto& work : batch) work();
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
};

}  // namespace detail

MainExecutor MainContext::qtExecutor() {
    return [](std::function<void()> work) { detail::QtMainQueue::shared().post(std::move(work)); };
}

}  // namespace talvero
