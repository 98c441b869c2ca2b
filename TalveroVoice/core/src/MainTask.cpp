#include "talvero/MainTask.h"

#include "platform/concurrency/ThreadPool.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace talvero {

struct MainTask::Resumption::Frame {
    std::coroutine_handle<> handle;  // empty once resumed

    explicit Frame(std::coroutine_handle<> suspended) : handle(suspended) {}
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Never resumed: nothing else will, so the frame goes with its locals.
    ~Frame() {
        if (handle) handle.destroy();
    }
};

MainTask::Resumption::Resumption(std::coroutine_handle<> handle) : frame_(std::make_shared<Frame>(handle)) {}

void MainTask::Resumption::resume() const {
    if (auto handle = std::exchange(frame_->handle, {})) handle.resume();
}

MainTask::Resumption::Weak MainTask::Resumption::weak() const {
    Weak weak;
    weak.frame_ = frame_;
    return weak;
}

std::optional<MainTask::Resumption> MainTask::Resumption::Weak::lock() const {
    std::shared_ptr<Frame> frame = frame_.lock();
    if (!frame || !frame->handle) return std::nullopt;
    return Resumption(std::move(frame));
}

MainTask::promise_type::~promise_type() {
    if (state->done) return;  // ran to its end
    state->done = true;
    state->wake = nullptr;
    if (auto awaiting = std::exchange(state->continuation, {})) awaiting.destroy();
}

struct MainContext::Outstanding {
    std::mutex mutex;
    std::condition_variable changed;
    long workerJobs = 0;  // queued or running
    bool joined = false;
    bool ended = false;  // the event loop is over: posts are kept, never run
    // Posted, not yet run, by number: each also went to the inner executor
    // as a call that runs it, so that the inner's order is kept.
    std::map<std::uint64_t, std::function<void()>> posted;
    std::uint64_t lastPost = 0;

    void workerJobDone() {
        {
            std::lock_guard lock(mutex);
            --workerJobs;
        }
        changed.notify_all();
    }

    void runPosted(std::uint64_t number) {
        std::function<void()> work;
        bool run = false;
        {
            std::lock_guard lock(mutex);
            const auto found = posted.find(number);
            if (found == posted.end()) return;  // dropped at the end
            work = std::move(found->second);
            posted.erase(found);
            run = !ended;
        }
        changed.notify_all();
        if (run) work();  // else it goes here, on the main thread, unrun
    }

    // Marks a worker job done when it goes out of scope, also by an exception.
    struct JobDone {
        Outstanding& outstanding;
        ~JobDone() { outstanding.workerJobDone(); }
    };
};

MainContext::MainContext(MainExecutor executor, std::shared_ptr<TimerScheduler> timers, std::size_t workers)
    : outstanding_(std::make_shared<Outstanding>()),
      timers_(std::move(timers)),
      pool_(std::make_unique<platform::ThreadPool>(workers)) {
    executor_ = [inner = std::move(executor), outstanding = outstanding_](std::function<void()> work) {
        // Kept also after the end, never dropped here: the posting thread
        // may not be the main thread, where what `work` holds has to go.
        std::uint64_t number = 0;
        {
            std::lock_guard lock(outstanding->mutex);
            number = ++outstanding->lastPost;
            outstanding->posted.emplace(number, std::move(work));
        }
        inner([outstanding, number] { outstanding->runPosted(number); });
    };
}

MainContext::~MainContext() = default;

void MainContext::runOnWorker(std::function<void()> job) {
    {
        std::lock_guard lock(outstanding_->mutex);
        if (outstanding_->joined) return;  // `job` goes here, unrun
        ++outstanding_->workerJobs;
    }
    pool_->submit([outstanding = outstanding_, job = std::move(job)] {
        Outstanding::JobDone done{*outstanding};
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

void MainContext::end() {
    joinWorkers();
    // Dropping a task runs its locals' destructors, which may post or start
    // a timer in turn: round after round until nothing is left.
    for (;;) {
        std::map<std::uint64_t, std::function<void()>> dropped;
        {
            std::lock_guard lock(outstanding_->mutex);
            outstanding_->ended = true;
            dropped.swap(outstanding_->posted);
        }
        const std::size_t timers = timers_->cancelAll();
        if (dropped.empty() && timers == 0) break;
    }
}

bool MainContext::endWithin(std::chrono::milliseconds wait) {
    {
        std::unique_lock lock(outstanding_->mutex);
        outstanding_->joined = true;  // from here runOnWorker drops its job
        if (!outstanding_->changed.wait_for(lock, wait, [&] { return outstanding_->workerJobs == 0; })) return false;
    }
    end();
    return true;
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
        if (outstanding.posted.empty()) {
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
