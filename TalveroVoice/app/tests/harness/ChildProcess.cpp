/*
 * Starts one program as the leader of its own process group, collects its exit and ends the whole
 * group. Argument and environment arrays are built before the fork, which leaves the child little
 * more than system calls to make before execve. The wait result is stored once in status_, by
 * exited() or stop(), and status(), statusText() and signal() answer from it afterwards. The
 * destructor runs stop(), so no object goes away with its child still unreaped.
 */
#include "ChildProcess.h"

#include "GroupsEndWithTest.h"

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace apptest {

Environment neutralEnvironment() {
    static const char* const tied[] = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                                       "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                       "XDG_CACHE_HOME", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "HOME",
                                       "KDE_FULL_SESSION", "XAUTHORITY", "AT_SPI_BUS_ADDRESS", "REGISTRY_URL"};
    Environment environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        // Split at the first '=' only: "A=b=c" gives A the value "b=c".
        environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Erasing a name that was not set does nothing, so the list may name variables the machine
    // lacks.
    for (const char* name : tied) environment.erase(name);
    return environment;
}

ChildProcess::ChildProcess(const std::string& program, const std::string& name,
                           const std::vector<std::string>& arguments, const Environment& environment,
                           Streams streams, Limits limits) {
    std::vector<std::string> argv{name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp;
    for (const auto& [key, value] : environment) envp.push_back(key + "=" + value);
    std::vector<char*> argvPointers;
    // These pointers lead into the strings of argv, which therefore must not change until execve;
    // the closing null marks the end, as execve requires.
    for (auto& argument : argv) argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (auto& entry : envp) envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(streams.output >= 0 ? streams.output : devnull, 1);
        ::dup2(streams.error >= 0 ? streams.error : devnull, 2);
        if (limits.fileSize) {
            ::signal(SIGXFSZ, SIG_IGN);  // kept across exec
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit changes. A size above the hard limit makes setrlimit fail, and
            // the child then ends with 126 instead of running unlimited; 127 means execve failed.
            limit.rlim_cur = static_cast<rlim_t>(*limits.fileSize);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::execve(program.c_str(), argvPointers.data(), envPointers.data());
        ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);  // also here, so a signal to the group never misses it
    tvtest::endGroupWithTest(pid_);
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::exited() {
    if (status_) return true;
    if (pid_ <= 0) return true;
    int raw = 0;
    // WNOHANG gives 0 while the child still runs, which is not pid_, so the answer is false
    // without blocking.
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    // Exit code 3 is stored as 3, an end by SIGKILL as -9, so the sign tells the two apart.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    return true;
}

void ChildProcess::signal(int number) const {
    // Once the child is reaped its pid may be given to another process, so nothing is sent after a
    // status is known.
    if (pid_ > 0 && !status_) ::kill(pid_, number);
}

std::optional<int> ChildProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return status_;
    if (!exited()) {
        ::kill(-pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (!exited() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!exited()) {
            ::kill(-pid_, SIGKILL);
            int raw = 0;
            // This wait may block: SIGKILL cannot be caught or ignored.
            if (::waitpid(pid_, &raw, 0) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        }
    }
    ::kill(-pid_, SIGKILL);  // what is left of its group
    tvtest::releaseGroup(pid_);
    return status_;
}

std::string ChildProcess::statusText() const {
    if (!status_) return "running";
    return *status_ >= 0 ? "exit " + std::to_string(*status_) : "signal " + std::to_string(-*status_);
}

}  // namespace apptest
