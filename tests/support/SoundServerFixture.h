#pragma once
// A private sound server for tests: a `pulseaudio` daemon on a socket in a
// scratch folder, with a null output "out" and a pipe input "pipe" (48 kHz
// mono 16-bit) that a test writes audio into. PULSE_SERVER points this
// process at it while the object lives.

#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <numbers>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tvtest {

class SoundServerFixture {
public:
    static constexpr int pipeRate = 48000;

    SoundServerFixture() {
        const std::string dir = scratch_.path().string();
        socket_ = dir + "/native";
        pipe_ = dir + "/pipe";
        const std::string home = "HOME=" + dir;
        const std::string runtime = "XDG_RUNTIME_DIR=" + dir;
        const std::string native = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
        const std::string source = "module-pipe-source source_name=pipe file=" + pipe_ +
                                   " format=s16le rate=" + std::to_string(pipeRate) + " channels=1";
        daemon_ = ::fork();
        if (daemon_ == 0) {
            ::setpgid(0, 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::vector<std::string> env = {home, runtime, "PATH=/usr/bin:/bin"};
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                             "--disable-shm=yes", "--use-pid-file=no", "-L", native,
                                             "-L", "module-null-sink sink_name=out", "-L", source};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execve("/usr/bin/pulseaudio", argv.data(), envp.data());
            ::_exit(127);
        }
        previousServer_ = readEnv("PULSE_SERVER");
        ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        // Until it answers or exits; a loaded machine starts it in tens of seconds, and
        // the deadline only ends a server that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!ready() && std::chrono::steady_clock::now() < deadline) {
            if (daemon_ > 0 && ::waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
                daemon_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    ~SoundServerFixture() {
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
        if (previousServer_) {
            ::setenv("PULSE_SERVER", previousServer_->c_str(), 1);
        } else {
            ::unsetenv("PULSE_SERVER");
        }
    }

    SoundServerFixture(const SoundServerFixture&) = delete;
    SoundServerFixture& operator=(const SoundServerFixture&) = delete;

    // True once the server answers on its socket and the pipe exists.
    bool ready() const {
        return std::filesystem::exists(socket_) && std::filesystem::exists(pipe_) &&
               run("pactl list short sources >/dev/null 2>&1") == 0;
    }

    // The server's address, as PULSE_SERVER gives it to a program.
    std::string address() const { return "unix:" + socket_; }
    // The pipe the input reads 16-bit samples from, for a writer that keeps it open.
    const std::string& pipePath() const { return pipe_; }

    // Writes 16-bit samples into the pipe input (blocks until taken).
    void writeToPipe(const std::vector<float>& samples) const {
        std::vector<std::int16_t> pcm(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        }
        const int fd = ::open(pipe_.c_str(), O_WRONLY);
        if (fd < 0) return;
        const auto* bytes = reinterpret_cast<const char*>(pcm.data());
        std::size_t left = pcm.size() * sizeof(std::int16_t);
        while (left > 0) {
            const ssize_t written = ::write(fd, bytes, left);
            if (written <= 0) break;
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
        ::close(fd);
    }

    // Runs a shell command against this server (pactl, pacat); its exit status.
    int run(const std::string& command) const {
        const std::string line = "PULSE_SERVER=unix:" + socket_ + " " + command;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts a command in the background against this server; kill it with stopProcess.
    pid_t spawn(const std::string& command) const {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    }

    static void stopProcess(pid_t child) {
        if (child <= 0) return;
        ::kill(-child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }

    // Output of a shell command against this server.
    std::string capture(const std::string& command) const {
        const std::string line = "PULSE_SERVER=unix:" + socket_ + " " + command;
        std::string out;
        if (FILE* pipe = ::popen(line.c_str(), "r")) {
            char chunk[4096];
            std::size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
            ::pclose(pipe);
        }
        return out;
    }

private:
    static std::optional<std::string> readEnv(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    ScratchDir scratch_;
    std::string socket_;
    std::string pipe_;
    pid_t daemon_ = -1;
    std::optional<std::string> previousServer_;
};

}  // namespace tvtest
