// Start-up as the user meets it: the optimised application binary started as a
// new process (posix_spawn) on a private X server (Xvfb) with a private D-Bus
// session bus, over a data folder holding a real store of 10,000 transcripts of
// dictation length (about 600 characters, 100 a day up to now), timed from the
// exec until its main window is mapped, as an X client watching MapNotify on
// the root window's children sees it. Each start is then ended (SIGTERM).
// - BM_FirstStartToWindowMapped: the first start over a fresh home (the store
//   never opened by the application before, its caches empty; the store file
//   was just written, so it is in the page cache, as are the libraries).
// - BM_FirstStartOverPreviousVersionStore: the first start after an upgrade: a
//   fresh home whose store the previous version wrote (its schema, without
//   word counts; written by tests/support/FirstSchemaStore.h with SQLite
//   alone), so this start is the one that brings it up to date.
// - BM_StartToWindowMapped: repeated starts over the same home.
// Counters: `mapped_ms` (median of the starts), `fastest_ms` (the least a
// busy machine added), `libraries` (shared libraries
// mapped into the application when its window was mapped) and `cpu_ms` (the
// application's processor time until then, the steadier figure on a busy machine).
// TV_BENCH_APPLICATION names another build's binary to time instead (to
// compare two builds on the same machine, alternating). `ui_shell_bench`
// times main's sequence from `main` offscreen beside this.
#include "FirstSchemaStore.h"
#include "SessionBusFixture.h"
#include "TestSupport.h"
#include "XvfbFixture.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/SettingsStore.h"
#include "talvero/TranscriptRecord.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTranscripts = 10'000;

// About 600 characters: a dictated paragraph, its own in every record.
std::string dictationText(int i) {
    static const char* const sentences[] = {
        "Can you send the launch notes to Maren before Friday, because I want one more pass over the numbers.",
        "Meet at the café at noon and bring the printed agenda for the quarterly review with the whole team.",
        "Fix the flaky test in the download module and rerun the whole suite tonight so we know where we stand.",
        "Dear Jonas, thank you for the quick answer, that works for me and I will confirm the room tomorrow.",
        "The customer asked whether the export keeps the original timestamps, so please check that first.",
        "Remind me to call the dentist on Tuesday morning and to move the budget meeting to Thursday.",
        "Write down that the second prototype draws less power but runs warmer under sustained load.",
    };
    std::string text = "Note " + std::to_string(i) + ".";
    for (int k = 0; text.size() < 600; ++k) text.append(" ").append(sentences[(i + k) % 7]);
    return text;
}

// Which version wrote the home's store.
enum class StoreWriter { thisVersion, previousVersion };

// A home (data, config, cache, runtime folders) whose store holds 10,000
// transcripts, 100 a day over the last 100 days, with onboarding done.
class StartHome {
public:
    explicit StartHome(StoreWriter writer = StoreWriter::thisVersion) {
        for (const char* name : {"data", "config", "cache", "runtime"}) {
            std::filesystem::create_directories(scratch_ / name);
            ::chmod((scratch_ / name).c_str(), 0700);
        }
        const auto data = scratch_ / "data" / "Talvero Vurer";
        std::filesystem::create_directories(data);
        const auto now = std::chrono::system_clock::now();
        std::vector<talvero::TranscriptRecord::Values> records;
        for (int i = 0; i < kTranscripts; ++i) {
            std::string text = dictationText(i);
            records.push_back({talvero::Uuid::random(), "um " + text, text, now - std::chrono::seconds(864 * i), 35.0,
                               "auto", "parakeet-v3", "dictation", "Text Editor", false, std::nullopt});
        }
        if (writer == StoreWriter::previousVersion) {
            tvtest::writeFirstSchemaStore(data / "Vurer.store", records);
        } else {
            auto store = talvero::ModelContainer::open(data / "Vurer.store");
            auto& context = store->mainContext();
            for (auto& values : records) context.insert(std::make_shared<talvero::TranscriptRecord>(std::move(values)));
            context.save();
        }
        talvero::SettingsStore settings(std::make_shared<talvero::IniUserDefaults>(
            scratch_ / "config" / "Talvero Vurer" / "settings.ini"));
        settings.hasCompletedOnboarding.set(true);
    }

    // The application's whole environment: nothing of the bench's own session.
    std::vector<std::string> environment(const std::string& display, const std::string& bus) const {
        const auto at = [this](const char* name) { return (scratch_ / name).string(); };
        const char* path = std::getenv("PATH");
        const char* lang = std::getenv("LANG");
        return {"HOME=" + scratch_.path().string(),
                "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                "LANG=" + std::string(lang ? lang : "C.UTF-8"),
                "DISPLAY=" + display,
                "DBUS_SESSION_BUS_ADDRESS=" + bus,
                "QT_QPA_PLATFORM=xcb",
                "XDG_SESSION_TYPE=x11",
                "XDG_DATA_HOME=" + at("data"),
                "XDG_CONFIG_HOME=" + at("config"),
                "XDG_CACHE_HOME=" + at("cache"),
                "XDG_RUNTIME_DIR=" + at("runtime")};
    }

private:
    tvtest::ScratchDir scratch_;
};

// The X server, the session bus and an X client that hears every top-level
// window being mapped.
class Desktop {
public:
    Desktop() {
        if (!xvfb_.ready() || !bus_.ready()) return;
        display_ = XOpenDisplay(xvfb_.display().c_str());
        if (!display_) return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
    }
    ~Desktop() {
        if (display_) XCloseDisplay(display_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool ready() const { return display_ != nullptr; }
    const std::string& display() const { return xvfb_.display(); }
    const std::string& bus() const { return bus_.address(); }

    // Waits until a top-level window of window size (not a helper window or a
    // popup) is mapped on the root; the time it was heard of, or nothing
    // when `child` ends first or a minute goes by.
    std::optional<Clock::time_point> waitForMappedWindow(pid_t child) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type != MapNotify || event.xmap.override_redirect) continue;
                const auto heard = Clock::now();
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display_, event.xmap.window, &attributes) && attributes.width >= 200 &&
                    attributes.height >= 200) {
                    return heard;
                }
            }
            if (::waitpid(child, nullptr, WNOHANG) == child) return std::nullopt;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&connection, 1, 100);
        }
        return std::nullopt;
    }

    // Drops what earlier starts left in the queue (their windows going away).
    void forget() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

private:
    tvtest::XvfbFixture xvfb_;
    tvtest::SessionBusFixture bus_;
    Display* display_ = nullptr;
};

Desktop& desktop() {
    static Desktop shared;
    return shared;
}

// Distinct shared libraries in a process's mappings.
int sharedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash);
        if (file.find(".so") != std::string::npos) files.insert(file);
    }
    return static_cast<int>(files.size());
}

double processorMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0.0;
    // Fields 14 and 15 of the line: user and system time, in clock ticks.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) ticks += std::stod(field);
    }
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Start {
    double mappedMs = 0;
    int libraries = 0;
    double cpuMs = 0;
};

// One start of the application: exec to its window mapped, then ended.
std::optional<Start> startOnce(const StartHome& home) {
    Desktop& x = desktop();
    x.forget();
    const std::vector<std::string> variables = home.environment(x.display(), x.bus());
    std::vector<char*> envp;
    for (const auto& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const char* other = std::getenv("TV_BENCH_APPLICATION");
    char* argv[] = {const_cast<char*>(other ? other : TV_APPLICATION_BINARY), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const auto started = Clock::now();
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    const auto mapped = x.waitForMappedWindow(child);
    Start start;
    if (mapped) {
        start.mappedMs = std::chrono::duration<double, std::milli>(*mapped - started).count();
        start.libraries = sharedLibraries(child);
        start.cpuMs = processorMs(child);
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    if (!mapped) return std::nullopt;
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each iteration one start; `fresh` gives every start a home of its own.
void runStarts(benchmark::State& state, bool fresh, StoreWriter writer = StoreWriter::thisVersion) {
    if (!desktop().ready()) {
        state.SkipWithError("no Xvfb or dbus-daemon");
        return;
    }
    std::optional<StartHome> home;
    std::vector<Start> starts;
    for (auto _ : state) {
        if (fresh || !home) home.emplace(writer);
        const auto start = startOnce(*home);
        if (!start) {
            state.SkipWithError("the application mapped no window");
            return;
        }
        state.SetIterationTime(start->mappedMs / 1e3);
        starts.push_back(*start);
    }
    std::vector<double> mapped, cpu;
    for (const auto& start : starts) {
        mapped.push_back(start.mappedMs);
        cpu.push_back(start.cpuMs);
    }
    state.counters["mapped_ms"] = median(mapped);
    state.counters["fastest_ms"] = *std::min_element(mapped.begin(), mapped.end());
    state.counters["cpu_ms"] = median(cpu);
    state.counters["libraries"] = starts.back().libraries;
}

void BM_FirstStartToWindowMapped(benchmark::State& state) { runStarts(state, true); }
BENCHMARK(BM_FirstStartToWindowMapped)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FirstStartOverPreviousVersionStore(benchmark::State& state) {
    runStarts(state, true, StoreWriter::previousVersion);
}
BENCHMARK(BM_FirstStartOverPreviousVersionStore)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StartToWindowMapped(benchmark::State& state) { runStarts(state, false); }
BENCHMARK(BM_StartToWindowMapped)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
