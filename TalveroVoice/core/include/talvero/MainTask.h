#pragma once
// A task bound to the main thread, written as a C++20 coroutine: it starts at
// once on the calling (main) thread, runs blocking work on a worker and
// resumes on the main thread's event loop, sleeps on the injected timers
// (a cancelled sleep ends early) and can ask whether it was cancelled.
//
//     MainTask tick(std::weak_ptr<Owner> weak, MainContext& context) {
//         while (co_await context.sleep(250ms)) {
//             auto owner = weak.lock();
//             if (!owner) co_return;  // owner gone: do nothing
//             ...
//         }
//     }
//
// A task owns its coroutine frame: dropping the handle neither cancels nor
// destroys it. While suspended, the frame belongs to what will resume it
// (a timer's tick, a post, a worker job): when that is dropped without
// running (the application's end drops them all), the frame is destroyed,
// its locals with it, and so are the tasks awaiting it. Awaiting a task
// waits for its end (cancellation is not passed on). Exceptions leaving a
// task body end it and are kept in the handle.
// Coroutine bodies take their arguments by value and hold owners weakly
// across suspensions. Put a co_await's result in a local rather than inside
// a call's arguments (GCC 12 miscompiles that form). Main thread only, except
// where noted.

#include "talvero/TimerScheduler.h"

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {
class ThreadPool;
}

namespace talvero {

// Runs a function on the main thread later, in posting order. Thread-safe.
using MainExecutor = std::function<void(std::function<void()>)>;

class MainTask {
public:
    struct State {
        bool cancelled = false;
        bool done = false;  // ran to its end, or its frame was destroyed where it waited
        std::exception_ptr error;
        std::function<void()> wake;  // ends the current cancellable wait
        std::coroutine_handle<> continuation;
    };

    // The way back into a suspended task, and the one owner of its frame
    // while it waits. resume() hands the frame back to the task; dropped
    // without resuming, it destroys the frame. Copies share one resumption
    // and the first resume() counts. Main thread only, but for a worker job
    // carrying one to its post (the context keeps posts until the main
    // thread runs or drops them, so a frame is never destroyed on a worker).
    class Resumption {
        struct Frame;

    public:
        explicit Resumption(std::coroutine_handle<> handle);
        void resume() const;

        // Reaches the task without keeping its frame (a cancel's way in).
        class Weak {
        public:
            // Empty once the task has resumed or its frame has gone.
            std::optional<Resumption> lock() const;

        private:
            friend class Resumption;
            std::weak_ptr<Frame> frame_;
        };
        Weak weak() const;

    private:
        explicit Resumption(std::shared_ptr<Frame> frame) : frame_(std::move(frame)) {}
        std::shared_ptr<Frame> frame_;
    };

    struct promise_type {
        std::shared_ptr<State> state = std::make_shared<State>();

        promise_type() = default;
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;
        // Destroyed unfinished (its resumption dropped): the task counts as
        // ended, and the task awaiting it, which nothing else can resume, goes too.
        ~promise_type();

        MainTask get_return_object() { return MainTask(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> handle) noexcept {
                auto shared = handle.promise().state;
                shared->done = true;
                shared->wake = nullptr;
                auto next = std::exchange(shared->continuation, {});
                handle.destroy();
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    MainTask() = default;

    // Marks the task cancelled and ends a cancellable wait it is in (the task
    // resumes on a later turn). Work already on a worker runs to its end.
    void cancel() {
        if (!state_ || state_->cancelled) return;
        state_->cancelled = true;
        if (auto wake = std::exchange(state_->wake, nullptr)) wake();
    }
    bool isCancelled() const { return state_ && state_->cancelled; }
    bool isDone() const { return !state_ || state_->done; }
    bool valid() const { return state_ != nullptr; }
    // The exception that ended the task, if any.
    std::exception_ptr error() const { return state_ ? state_->error : nullptr; }

    // Inside a task: whether it was cancelled.
    struct CancellationCheck {
        std::shared_ptr<State> state;
        bool await_ready() noexcept { return false; }
        bool await_suspend(std::coroutine_handle<promise_type> handle) noexcept {
            state = handle.promise().state;
            return false;
        }
        bool await_resume() noexcept { return state->cancelled; }
    };
    static CancellationCheck isCancelledNow() { return {}; }

    // Awaiting a task: resumes when it has ended.
    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state_->continuation = handle; }
    void await_resume() const noexcept {}

private:
    explicit MainTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Where main-thread tasks run: the main thread's executor, its timers and a
// small pool of workers for blocking calls.
class MainContext {
public:
    MainContext(MainExecutor executor, std::shared_ptr<TimerScheduler> timers, std::size_t workers = 4);
    // Runs the work already queued, then joins the workers.
    ~MainContext();
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    // Posts to the event loop of the application's QCoreApplication; nothing
    // runs when there is none (or it has gone).
    static MainExecutor qtExecutor();

    // What is posted through the context waits in it until the main thread
    // runs it, so that end() can drop it there.
    void post(std::function<void()> work) const { executor_(std::move(work)); }
    const MainExecutor& executor() const { return executor_; }
    TimerScheduler& timers() const { return *timers_; }
    // Thread-safe. Dropped once drainAndJoin has joined the workers.
    void runOnWorker(std::function<void()> job);

    // Takes no more worker jobs, waits for those queued or running (a model
    // being loaded) and joins the workers, so none runs on into the
    // process's exit. Main thread only.
    void joinWorkers();

    // For the application's end, once its event loop is over: joins the
    // workers, then drops what the loop will never run, the posts waiting
    // for it and every timer of its scheduler, until none is left. The
    // tasks suspended on them are destroyed there and then, on the main
    // thread, while what their locals use is still there. Posts made later
    // never run: a turn of the loop, should there be one, drops them.
    // Main thread only; the caller keeps the context alive meanwhile.
    void end();

    // end() for a quit the user waits on: when the worker jobs still running
    // (a model being loaded, a transcription nobody will see) do not end
    // within `wait`, false, with no more jobs taken and nothing else done:
    // the caller ends the process around them, as a kill would. Main thread only.
    bool endWithin(std::chrono::milliseconds wait);

    // For a test's end: runs the main thread's share with `runPosted` until no
    // worker job is queued or running and nothing posted through executor()
    // waits, then joins the workers, so none can post to the test's executor
    // after the test. False when `guard` ran out first (it only stops a
    // broken test from hanging). Main thread only.
    bool drainAndJoin(const std::function<void()>& runPosted,
                      std::chrono::milliseconds guard = std::chrono::seconds(30));

    // co_await: waits `delay` on the timers; true when it ran its course,
    // false when the task was (or is) cancelled.
    struct SleepAwaiter {
        std::shared_ptr<TimerScheduler> timers;
        MainExecutor executor;
        std::chrono::milliseconds delay;
        std::shared_ptr<MainTask::State> state;

        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<MainTask::promise_type> handle) {
            state = handle.promise().state;
            if (state->cancelled) return false;
            // The timer's tick owns the frame; a cancel moves it to a post.
            const MainTask::Resumption resumption(handle);
            auto id = std::make_shared<TimerScheduler::TimerID>(0);
            *id = timers->after(delay, [resumption, st = state] {
                st->wake = nullptr;
                resumption.resume();
            });
            state->wake = [timers = timers, executor = executor, id, weak = resumption.weak()] {
                std::optional<MainTask::Resumption> owner = weak.lock();
                if (!owner) return;
                timers->cancel(*id);
                executor([resumption = std::move(*owner)] { resumption.resume(); });
            };
            return true;
        }
        bool await_resume() const noexcept { return !state->cancelled; }
    };
    SleepAwaiter sleep(std::chrono::milliseconds delay) const { return SleepAwaiter{timers_, executor_, delay, {}}; }
    SleepAwaiter sleepSeconds(double seconds) const {
        return sleep(std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5)));
    }

    // co_await: runs `job` on a worker and resumes on the main thread with its
    // result; its exception is rethrown in the task.
    template <typename R>
    struct WorkAwaiter {
        MainContext* context;
        std::function<R()> job;
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
        std::exception_ptr error{};

        bool await_ready() const noexcept { return false; }
        // The worker job owns the frame, then hands it to its post. A job the
        // context no longer takes destroys the frame before this returns:
        // nothing here touches the awaiter after handing the job over.
        void await_suspend(std::coroutine_handle<> handle) {
            context->runOnWorker([this, resumption = MainTask::Resumption(handle),
                                  executor = context->executor_]() mutable {
                try {
                    if constexpr (std::is_void_v<R>) {
                        job();
                    } else {
                        result.emplace(job());
                    }
                } catch (...) {
                    error = std::current_exception();
                }
                executor([resumption = std::move(resumption)] { resumption.resume(); });
            });
        }
        R await_resume() {
            if (error) std::rethrow_exception(error);
            if constexpr (!std::is_void_v<R>) return std::move(*result);
        }
    };
    // Takes a std::function, not a lambda: a lambda's type has no linkage
    // and may not live in a coroutine frame across the suspension.
    template <typename R>
    WorkAwaiter<R> work(std::function<R()> job) {
        return WorkAwaiter<R>{this, std::move(job), {}, {}};
    }

    // co_await: resumes on the next turn of the event loop.
    struct NextTurnAwaiter {
        MainExecutor executor;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            executor([resumption = MainTask::Resumption(handle)] { resumption.resume(); });
        }
        void await_resume() const noexcept {}
    };
    NextTurnAwaiter nextTurn() const { return NextTurnAwaiter{executor_}; }

private:
    struct Outstanding;  // worker jobs and posts not yet run

    std::shared_ptr<Outstanding> outstanding_;
    MainExecutor executor_;  // counts its posts in outstanding_
    std::shared_ptr<TimerScheduler> timers_;
    std::unique_ptr<platform::ThreadPool> pool_;  // last: joins first
};

}  // namespace talvero
