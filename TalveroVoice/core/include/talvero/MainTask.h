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
// destroys it. Awaiting a task waits for its end (cancellation is not passed
// on). Exceptions leaving a task body end it and are kept in the handle.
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
        bool done = false;
        std::exception_ptr error;
        std::function<void()> wake;  // ends the current cancellable wait
        std::coroutine_handle<> continuation;
    };

    struct promise_type {
        std::shared_ptr<State> state = std::make_shared<State>();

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

    void post(std::function<void()> work) const { executor_(std::move(work)); }
    const MainExecutor& executor() const { return executor_; }
    TimerScheduler& timers() const { return *timers_; }
    // Thread-safe. Dropped once drainAndJoin has joined the workers.
    void runOnWorker(std::function<void()> job);

    // For the application's end: takes no more worker jobs, waits for those
    // queued or running (a model being loaded) and joins the workers, so
    // none runs on into the process's exit. What they post then is dropped
    // with the event loop. Main thread only.
    void joinWorkers();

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
            auto id = std::make_shared<TimerScheduler::TimerID>(0);
            *id = timers->after(delay, [handle, st = state] {
                st->wake = nullptr;
                handle.resume();
            });
            state->wake = [timers = timers, executor = executor, id, handle] {
                timers->cancel(*id);
                executor([handle] { handle.resume(); });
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
        void await_suspend(std::coroutine_handle<> handle) {
            context->runOnWorker([this, handle, executor = context->executor_] {
                try {
                    if constexpr (std::is_void_v<R>) {
                        job();
                    } else {
                        result.emplace(job());
                    }
                } catch (...) {
                    error = std::current_exception();
                }
                executor([handle] { handle.resume(); });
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
            executor([handle] { handle.resume(); });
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
