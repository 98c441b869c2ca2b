#pragma once
// A copy of this test binary running one of its tests as a child process, for
// tests that kill a process at a chosen moment. The child test runs only
// when its variable is set (it skips otherwise) and tells its parent what it
// has done in lines on its standard output. The child is killed (SIGKILL)
// when the object goes, if it still runs.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tvtest {

class ChildTestProcess {
public:
    // Runs the test `name` ("Suite.Test") with `variables` added to this
    // process's environment (GoogleTest's own left out, so the child runs its
    // one test whatever shard this process is).
    ChildTestProcess(const std::string& name, const std::map<std::string, std::string>& variables) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> entries;
        for (const auto& [key, value] : variables) entries.push_back(key + "=" + value);
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            const auto key = entry.substr(0, entry.find('='));
            if (entry.rfind("GTEST_", 0) != 0 && !variables.contains(std::string(key))) entries.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (auto& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=" + name;
        char* argv[] = {program.data(), filter.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~ChildTestProcess() {
        kill();
        if (out_ >= 0) ::close(out_);
    }
    ChildTestProcess(const ChildTestProcess&) = delete;
    ChildTestProcess& operator=(const ChildTestProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The next line the child wrote, without its line feed; nothing when its
    // output ended or no line came within `timeout`.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = std::chrono::minutes(2)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (out_ < 0 || left.count() <= 0) return std::nullopt;
            pollfd ready{out_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return std::nullopt;
            char buffer[4096];
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Lines up to the first that starts with `prefix`; that line, or nothing.
    std::optional<std::string> waitFor(std::string_view prefix,
                                       std::chrono::milliseconds timeout = std::chrono::minutes(2)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            auto line = nextLine(std::max(left, std::chrono::milliseconds(0)));
            if (!line) return std::nullopt;
            seen_.push_back(*line);
            if (line->rfind(prefix, 0) == 0) return line;
        }
    }

    // Every line read so far by waitFor.
    const std::vector<std::string>& seen() const { return seen_; }

    // SIGKILL and the wait for it; true when it was still running and died of it.
    bool kill() {
        if (pid_ <= 0) return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Waits for its end; its exit status, or -1 when it did not exit normally.
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> seen_;
};

}  // namespace tvtest
