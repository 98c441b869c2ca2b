/*
 * Waits on a thread of its own for the kernel's memory pressure events and has a handler run on
 * the main thread for each one. A trigger is armed by writing to the pressure file, the thread
 * polls its descriptor, and every event is posted as a small call that looks the handler up again.
 * If the trigger cannot be armed, start returns null and no thread is created. Destroying the
 * watch drops the handler, wakes the thread and joins it, in that order.
 */
#include "talvero/MemoryPressureWatch.h"

#include "talvero/MainTask.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace talvero {
namespace {

// The armed trigger's descriptor and an eventfd that interrupts the wait.
class PressureStallTrigger final : public MemoryPressureSource {
public:
    // Takes over both descriptors; the destructor closes them, so the caller must not.
    PressureStallTrigger(int trigger, int wake) : trigger_(trigger), wake_(wake) {}
    ~PressureStallTrigger() override {
        ::close(trigger_);
        ::close(wake_);
    }
    PressureStallTrigger(const PressureStallTrigger&) = delete;
    PressureStallTrigger& operator=(const PressureStallTrigger&) = delete;

    bool waitForEvent() override {
        for (;;) {
            // The kernel reports a pressure event as POLLPRI, while the eventfd becomes readable
            // when interrupt() writes to it. There is no timeout.
            pollfd fds[2] = {{trigger_, POLLPRI, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // Looked at first, so a stop wins when an event arrives at the same moment.
            if (fds[1].revents != 0) return false;
            // POLLERR: the monitored group went away; no more events will come.
            if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP)) return false;
            if (fds[0].revents & POLLPRI) return true;
        }
    }

    void interrupt() override {
        // An eventfd takes exactly eight bytes. The count is never read back, so it stays above
        // zero and an interrupt sent before the wait begins is not lost.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    }

private:
    int trigger_;
    int wake_;
};

}  // namespace

std::unique_ptr<MemoryPressureSource> openMemoryPressureTrigger(const std::filesystem::path& pressureFile) {
    const int trigger = ::open(pressureFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (trigger < 0) return nullptr;
    struct statfs filesystem {};
    // The kernel takes the trigger text with its terminating NUL.
    const std::string text = std::string(kMemoryPressureTrigger) + '\0';
    // The check for procfs comes before the write, so an ordinary file at this path is never
    // written to. A short write counts as failure.
    if (::fstatfs(trigger, &filesystem) != 0 || filesystem.f_type != PROC_SUPER_MAGIC ||
        ::write(trigger, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::close(trigger);
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(trigger);
        return nullptr;
    }
    return std::make_unique<PressureStallTrigger>(trigger, wake);
}

MemoryPressureWatch::MemoryPressureWatch(std::unique_ptr<MemoryPressureSource> source,
                                         std::function<void()> onCritical, PostToMain postToMain)
    : source_(std::move(source)), handler_(std::make_shared<std::function<void()>>(std::move(onCritical))) {
    // The thread uses a bare pointer to the source, which stays valid because the destructor joins
    // before the members go. It is started in the body, once source_ and handler_ are set.
    watcher_ = std::thread([source = source_.get(), weakHandler = std::weak_ptr(handler_),
                            post = std::move(postToMain)] {
        while (source->waitForEvent()) {
            // weak_ptr is only locked on the main thread, where the watch is destroyed.
            post([weakHandler] {
                // A call still queued when the watch is destroyed finds the handler gone and does
                // nothing.
                if (const auto handler = weakHandler.lock(); handler && *handler) (*handler)();
            });
        }
    });
}

// Dropping the handler first disarms calls already posted. The interrupt must come before the
// join, which could otherwise wait for ever on a quiet system.
MemoryPressureWatch::~MemoryPressureWatch() {
    handler_.reset();
    source_->interrupt();
    watcher_.join();
}

std::unique_ptr<MemoryPressureWatch> MemoryPressureWatch::start(std::function<void()> onCritical,
                                                                PostToMain postToMain,
                                                                const std::filesystem::path& pressureFile) {
    auto source = openMemoryPressureTrigger(pressureFile);
    if (!source) return nullptr;
    return std::make_unique<MemoryPressureWatch>(std::move(source), std::move(onCritical), std::move(postToMain));
}

// Shares the queue that MainContext uses; work posted while no QCoreApplication exists is dropped.
MemoryPressureWatch::PostToMain MemoryPressureWatch::qtMainThread() {
    return MainContext::qtExecutor();
}

std::unique_ptr<MemoryPressureWatch> MemoryPressureWatch::start(std::function<void()> onCritical) {
    return start(std::move(onCritical), qtMainThread(), "/proc/pressure/memory");
}

}  // namespace talvero
