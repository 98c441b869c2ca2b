#pragma once
// A program the harness starts: its own process group (so stopping it stops
// what it started too), an environment given whole, standard output and
// error to descriptors of the caller's choice. Stopped when the object goes
// (SIGTERM to the group, SIGKILL after a grace period). Not thread-safe.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace apptest {

using Environment = std::map<std::string, std::string>;

// This process's environment without the variables that tie a program to a
// desktop, a session bus, a sound server or a home: what every program the
// harness starts inherits (sanitizer options included) before its own.
Environment neutralEnvironment();

class ChildProcess {
public:
    struct Streams {
        int output = -1;  // -1: /dev/null
        int error = -1;
    };
    // Resource limits it runs under.
    struct Limits {
        // The largest file it may write, in bytes (RLIMIT_FSIZE): a write past
        // it fails with EFBIG, as one on a full disk fails with ENOSPC.
        // SIGXFSZ is ignored then, so the write fails instead of the program ending.
        std::optional<std::uint64_t> fileSize;
    };
    // argv[0] is `name` (the program's own name for itself), the file run is `program`.
    ChildProcess(const std::string& program, const std::string& name, const std::vector<std::string>& arguments,
                 const Environment& environment, Streams streams, Limits limits = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // True once it has exited (reaps it).
    bool exited();
    // Its exit code, or minus the signal that ended it; none while it runs.
    std::optional<int> status() const { return status_; }
    void signal(int number) const;
    // SIGTERM to the group; SIGKILL to the group after `grace`. Returns its status.
    std::optional<int> stop(std::chrono::milliseconds grace = std::chrono::seconds(20));
    // A readable form of status(): "running", "exit 0", "signal 9".
    std::string statusText() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace apptest
