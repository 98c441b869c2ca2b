#pragma once
// A private sound server for tests on a socket in a scratch folder: a
// `pulseaudio` daemon, or PipeWire's pulse server (pipewire, wireplumber and
// pipewire-pulse on a bus of their own). It has a null output "out" and pipe
// inputs (48 kHz mono 16-bit) that a test writes audio into: "pipe" unless
// the options say otherwise. Inputs are plugged in and out while it runs,
// and stay as they are across a stop and a start, as a computer's
// microphones do when its sound server restarts. PULSE_SERVER points this
// process at the address while the object lives, whether a server answers
// there or not. Main thread only.

#include "SeededOrders.h"
#include "GroupsEndWithTest.h"
#include "SessionBusFixture.h"
#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tvtest {

enum class SoundServerProgram { pulseaudio, pipewire };

struct SoundServerOptions {
    SoundServerProgram program = SoundServerProgram::pulseaudio;
    std::vector<std::string> inputs = {"pipe"};  // pipe inputs plugged in from the start
    bool startNow = true;                        // false: nothing answers until start()
    // PipeWire only: false runs it without its session manager (wireplumber),
    // so it answers and lists its sources but links no stream to one.
    bool sessionManager = true;
};

class SoundServerFixture {
public:
    static constexpr int pipeRate = 48000;

    explicit SoundServerFixture(SoundServerOptions options = {}) : options_(std::move(options)) {
        const std::string dir = scratch_.path().string();
        std::filesystem::create_directories(scratch_ / "pulse");
        ::chmod(dir.c_str(), 0700);
        socket_ = dir + "/pulse/native";
        for (const auto& name : options_.inputs) plugged_[name] = -1;
        previousServer_ = readEnv("PULSE_SERVER");
        ::setenv("PULSE_SERVER", address().c_str(), 1);
        if (options_.startNow) start();
    }

    ~SoundServerFixture() {
        stop();
        if (previousServer_) {
            ::setenv("PULSE_SERVER", previousServer_->c_str(), 1);
        } else {
            ::unsetenv("PULSE_SERVER");
        }
    }

    SoundServerFixture(const SoundServerFixture&) = delete;
    SoundServerFixture& operator=(const SoundServerFixture&) = delete;

    // Whether this machine has the program (scripts/setup installs both).
    static bool installed(SoundServerProgram program) {
        return program == SoundServerProgram::pulseaudio
                   ? std::filesystem::exists("/usr/bin/pulseaudio")
                   : std::filesystem::exists("/usr/bin/pipewire-pulse") && std::filesystem::exists("/usr/bin/wireplumber");
    }

    // Starts the server (again) at the same address with the inputs plugged
    // in; true once it answers with them. Does nothing while it runs.
    bool start() {
        if (!processes_.empty()) return ready();
        if (options_.program == SoundServerProgram::pulseaudio) {
            const std::string native = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
            processes_.push_back(launch({"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                         "--disable-shm=yes", "--use-pid-file=no", "-L", native, "-L",
                                         "module-null-sink sink_name=out"}));
        } else {
            if (!bus_) bus_ = std::make_unique<SessionBusFixture>();
            processes_.push_back(launch({"/usr/bin/pipewire"}));
            if (!whileRunning([&] { return std::filesystem::exists(scratch_ / "pipewire-0"); })) return false;
            if (options_.sessionManager) processes_.push_back(launch({"/usr/bin/wireplumber"}));
            processes_.push_back(launch({"/usr/bin/pipewire-pulse"}));
        }
        if (!whileRunning([&] { return run("pactl info >/dev/null 2>&1") == 0; })) return false;
        if (options_.program == SoundServerProgram::pipewire && run("pactl load-module module-null-sink sink_name=out >/dev/null") != 0) {
            return false;
        }
        for (auto& [name, module] : plugged_) {
            module = -1;
            if (!load(name)) return false;
        }
        return whileRunning([&] { return ready(); });
    }

    // Waits for `answered` until a process of the server ends; a loaded
    // machine starts one in tens of seconds, so the limit only ends a hang.
    template <typename Predicate>
    bool whileRunning(Predicate answered) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < end) {
            if (answered()) return true;
            for (const pid_t process : processes_) {
                if (::waitpid(process, nullptr, WNOHANG) == process) return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return answered();
    }

    // Stops (true) or resumes the server's processes, as a stuck server is:
    // its socket takes connections, nothing answers them.
    void freeze(bool frozen) const {
        for (const pid_t process : processes_) ::kill(-process, frozen ? SIGSTOP : SIGCONT);
    }

    // Ends the server: nothing answers at the address until start().
    void stop() {
        freeze(false);  // a stopped process would not hear the end
        // The pulse server first, the daemons it serves last.
        for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) stopProcess(*process);
        processes_.clear();
        for (auto& [name, module] : plugged_) module = -1;
    }

    bool running() const { return !processes_.empty(); }

    // PipeWire only: ends the server and starts it again without its session
    // manager (also each later start(), until one with it), or with it.
    bool restartWithoutSessionManager() { return restartWith(false); }
    bool restartWithSessionManager() { return restartWith(true); }

    // PipeWire run without its session manager: starts it now (a user who
    // follows the way out); true once it has chosen the default source.
    bool startSessionManager() {
        if (options_.program != SoundServerProgram::pipewire || options_.sessionManager || processes_.empty()) {
            return ready();
        }
        options_.sessionManager = true;
        // Beside the daemon it serves, so stop() still ends the pulse server first.
        processes_.insert(processes_.begin() + 1, launch({"/usr/bin/wireplumber"}));
        return whileRunning([&] { return ready(); });
    }

    // PipeWire run with its session manager: kills it (SIGKILL, as a crash
    // ends it) while the server goes on; true once the server has no default
    // source. Later starts are without it until one with it.
    bool killSessionManager() {
        if (options_.program != SoundServerProgram::pipewire || !options_.sessionManager || processes_.size() < 3) {
            return false;
        }
        options_.sessionManager = false;
        const pid_t manager = processes_[1];
        processes_.erase(processes_.begin() + 1);
        ::kill(-manager, SIGKILL);
        ::waitpid(manager, nullptr, 0);
        releaseGroup(manager);
        return whileRunning([&] { return defaultSource().empty(); });
    }

    // Whether a recording from the source `name` (one fed with sound) gets
    // its sound now, as another program's would: the server links it.
    bool linksRecording(const std::string& name) const {
        const std::string got = capture("timeout 3 parec --raw --latency-msec=20 -d " + name +
                                        " 2>/dev/null | head -c 3840 | wc -c");
        return std::atol(got.c_str()) >= 3840;
    }

    // Running, answering, every plugged input listed with its pipe, and (on
    // PipeWire) the session manager has chosen the default source.
    bool ready() const {
        if (!running() || !std::filesystem::exists(socket_)) return false;
        const std::string listed = capture("pactl list short sources 2>/dev/null");
        for (const auto& [name, module] : plugged_) {
            if (listed.find("\t" + name + "\t") == std::string::npos || !std::filesystem::exists(pipePath(name))) {
                return false;
            }
        }
        // Without a session manager nothing chooses a default (nor can one be set).
        if (!options_.sessionManager) return true;
        const std::string chosen = defaultSource();
        return !chosen.empty() && listed.find("\t" + chosen + "\t") != std::string::npos;
    }

    // A pipe input named `name` comes (a microphone plugged in); while the
    // server is stopped it is there at the next start. True once listed.
    bool plugIn(const std::string& name) {
        if (plugged_.count(name)) return true;
        plugged_[name] = -1;
        return !running() || (load(name) && tvtest::eventually([&] { return ready(); }));
    }

    // The input goes (a microphone pulled out). True once it is no longer listed.
    bool unplug(const std::string& name) {
        const auto found = plugged_.find(name);
        if (found == plugged_.end()) return true;
        const int module = found->second;
        plugged_.erase(found);
        if (!running()) return true;
        if (module >= 0 && run("pactl unload-module " + std::to_string(module)) != 0) return false;
        return tvtest::eventually(
            [&] { return capture("pactl list short sources").find("\t" + name + "\t") == std::string::npos; });
    }

    std::vector<std::string> pluggedInputs() const {
        std::vector<std::string> names;
        for (const auto& [name, module] : plugged_) names.push_back(name);
        return names;
    }

    // Makes any source the default (an output's monitor too). True once the server says so.
    bool setDefaultSource(const std::string& name) {
        if (run("pactl set-default-source " + name) != 0) return false;
        return tvtest::eventually([&] { return defaultSource() == name; });
    }

    // The server's default source now; empty when none answers.
    std::string defaultSource() const {
        std::string name = capture("pactl get-default-source 2>/dev/null");
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        return name == "@DEFAULT_SOURCE@" ? std::string() : name;
    }

    // The server's address, as PULSE_SERVER gives it to a program.
    std::string address() const { return "unix:" + socket_; }
    // The pipe an input reads 16-bit samples from, for a writer that keeps it open.
    std::string pipePath(const std::string& name) const { return (scratch_ / ("input-" + name)).string(); }
    std::string pipePath() const { return pipePath("pipe"); }

    // Writes 16-bit samples into the "pipe" input (blocks until taken).
    void writeToPipe(const std::vector<float>& samples) const {
        std::vector<std::int16_t> pcm(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        }
        const int fd = ::open(pipePath().c_str(), O_WRONLY);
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
        const std::string line = "PULSE_SERVER=" + address() + " " + command;
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts a command in the background against this server; kill it with stopProcess.
    pid_t spawn(const std::string& command) const {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            ::setenv("PULSE_SERVER", address().c_str(), 1);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (child > 0) ::setpgid(child, child);  // before the watcher is told of the group
        endGroupWithTest(child);
        return child;
    }

    static void stopProcess(pid_t child) {
        if (child <= 0) return;
        ::kill(-child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        releaseGroup(child);
    }

    // Output of a shell command against this server.
    std::string capture(const std::string& command) const {
        const std::string line = "PULSE_SERVER=" + address() + " " + command;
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

    // One of the server's programs in a group of its own, in the scratch
    // folder's home and runtime folder, its output dropped.
    pid_t launch(std::vector<std::string> args) const {
        const std::string dir = scratch_.path().string();
        std::vector<std::string> env = {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "PATH=/usr/bin:/bin"};
        if (bus_) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (child > 0) ::setpgid(child, child);  // before the watcher is told of the group
        endGroupWithTest(child);
        return child;
    }

    bool restartWith(bool sessionManager) {
        if (options_.program != SoundServerProgram::pipewire) return false;
        stop();
        options_.sessionManager = sessionManager;
        return start();
    }

    bool load(const std::string& name) {
        const std::string module = capture("pactl load-module module-pipe-source source_name=" + name + " file=" +
                                           pipePath(name) + " format=s16le rate=" + std::to_string(pipeRate) +
                                           " channels=1 2>/dev/null");
        if (module.empty() || !std::isdigit(static_cast<unsigned char>(module.front()))) return false;
        plugged_[name] = std::atoi(module.c_str());
        return true;
    }

    SoundServerOptions options_;
    ScratchDir scratch_;
    std::string socket_;
    std::map<std::string, int> plugged_;  // input name -> its module while the server runs, else -1
    std::unique_ptr<SessionBusFixture> bus_;  // PipeWire's session manager wants one
    std::vector<pid_t> processes_;
    std::optional<std::string> previousServer_;
};

}  // namespace tvtest
