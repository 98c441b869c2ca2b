#pragma once
// Ties the process groups a test starts (a desktop, a bus, a sound server, the
// application) to the test process's life. A test that is killed (ctest's
// time-out sends SIGKILL) runs no destructor; without this its desktop goes on
// using the machine's cores for as long as it lives. A small watcher process,
// started with the first group, holds the read end of a pipe only this process
// writes to: when the pipe closes, however this process ended, it kills every
// group still listed.

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tvtest {

namespace groups_detail {

// Runs in the forked watcher: only async-signal-safe calls (the test process may have threads).
[[noreturn]] inline void watch(int input) {
    ::setpgid(0, 0);  // out of the test's own group, so a signal to that group leaves it to clean up
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    if (input != 3) {
        ::dup2(input, 3);
        input = 3;
    }
    ::syscall(SYS_close_range, 4u, ~0u, 0u);  // the test's sockets and pipes are not ours to hold open
    std::array<pid_t, 4096> listed{};
    std::size_t count = 0;
    std::int32_t message = 0;
    for (;;) {
        const ssize_t got = ::read(input, &message, sizeof message);
        if (got < 0 && errno == EINTR) continue;
        if (got != sizeof message) break;  // the test process is gone
        if (message > 0) {
            if (count < listed.size()) listed[count++] = message;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (listed[i] == -message) {
                    listed[i] = listed[--count];
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) ::kill(-listed[i], SIGKILL);
    ::_exit(0);
}

inline int watcherPipe() {
    static std::once_flag started;
    static int output = -1;
    std::call_once(started, [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t watcher = ::fork();
        if (watcher == 0) {
            ::close(fds[1]);
            watch(fds[0]);
        }
        ::close(fds[0]);
        if (watcher > 0) output = fds[1];
        else ::close(fds[1]);
    });
    return output;
}

inline void tell(std::int32_t message) {
    const int output = watcherPipe();
    if (output < 0) return;
    while (::write(output, &message, sizeof message) < 0 && errno == EINTR) {
    }
}

}  // namespace groups_detail

// `group` (a process group id) is killed if this process ends before it is released.
inline void endGroupWithTest(pid_t group) {
    if (group > 0) groups_detail::tell(group);
}

// `group` was stopped: nothing to do for it any more (its id may be used again).
inline void releaseGroup(pid_t group) {
    if (group > 0) groups_detail::tell(-group);
}

}  // namespace tvtest
