#include "platform/concurrency/BackgroundPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform::concurrency {

namespace {

constexpr int kBackgroundNice = 10;

// On Linux PRIO_PROCESS with a thread id sets that thread alone.
id_t callingThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

int threadNiceValue() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, callingThread());
}

void useBackgroundPriority() {
    if (threadNiceValue() >= kBackgroundNice) return;
    ::setpriority(PRIO_PROCESS, callingThread(), kBackgroundNice);
}

}  // namespace platform::concurrency
