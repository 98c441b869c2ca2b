// The main window as the user meets it over a large history: every section
// opened by a click on its sidebar row. Each round is a fresh process of this
// binary running the application's own start-up (talvero::app::runApplication,
// what main runs: the real core over a scratch XDG home, the shell, its
// window) on a private X server (Xvfb, the xcb platform) and session bus, over
// a real store of 100,000 dictations of about 600 characters
// (DictationRecords.h) as the previous version wrote it (its schema, without
// word counts: tests/support/FirstSchemaStore.h), so the first round is the
// first start after an upgrade and the later ones start over the store that
// start left. The store file is in the page cache (it was just
// written or read), as the libraries are; the *ColdStore benchmarks drop it
// from the page cache before each process (posix_fadvise; `store_cached_mib`
// says how much stayed), so the process reads it from disk, as the first
// start after a reboot does. As soon as the window's first frame has been
// painted (a user clicks as soon as the window is up, not once it is idle),
// each row is clicked through
// the X server (XTest: pointer moved to the row's middle, button pressed and
// released; the Tools header clicked first for the Tools rows): first every
// section once (the first visit in the process; Home is the start page, so it
// has no first visit by click), then every section again (a later visit, each
// after another section, half a second after the previous page's frame).
// - BM_SectionFirstVisit, BM_SectionLaterVisit: per section `<section>_ms`,
//   from the click to the end of the first frame that painted the new page
//   (medians over the rounds); `<section>_max_ms` the slowest round;
//   `slowest_ms` the slowest section's median;
//   `sidebar_ms` the slowest median from the click to the end of the frame
//   that painted the clicked row selected; `gap_ms` the longest the event
//   loop went without a turn of a 1 ms timer, from a click until 300 ms after
//   the page's frame (the slowest round and section); `<section>_cpu_ms` the
//   main thread's processor time from the click to that frame (the steadier
//   figure on a busy machine).
// - BM_HistorySearchOnFirstVisit: 300 ms after History's first frame (first
//   visit), the search box clicked and the key "q" typed (XTest): from the key
//   to the end of the first frame that painted the list holding exactly the
//   records a reference filter over the generated texts finds (`answer_ms`,
//   median; `gap_ms` as above), and to the end of the first frame that
//   painted the list holding any rows for it (`first_rows_ms`, median: the
//   newest matches, found while the index is still being made). A wrong
//   answer never counts: the bench waits
//   for the right one (a minute at most, then it fails).
// - The same three with the store out of the page cache (*ColdStore).
// TV_BENCH_ROUNDS sets the number of processes for each (5); TV_BENCH_ROUND_LOG
// names a file that gets every process's lines (each click's figures).
#include "DictationRecords.h"
#include "FirstSchemaStore.h"
#include "RunApplication.h"
#include "SessionBusFixture.h"
#include "TestSupport.h"
#include "XvfbFixture.h"
#include "talvero/AppSection.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/HistoryFilter.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/SidebarView.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <time.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using talvero::AppSection;

constexpr std::size_t kRecords = 100'000;
constexpr const char* kChildFlag = "--window-child";
constexpr const char* kSearchKey = "q";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The calling thread's processor time, in milliseconds.
double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// ---------------------------------------------------------------- the child

// One click to measure: a section's row, or the Tools header (no page).
struct Step {
    enum class Kind { row, tools, search } kind;
    AppSection section = AppSection::home;
    bool first = false;
};

std::vector<Step> steps() {
    using K = Step::Kind;
    std::vector<Step> list;
    const AppSection primary[] = {AppSection::noteTaker, AppSection::history, AppSection::insights};
    const AppSection tools[] = {AppSection::transcribe, AppSection::calendar, AppSection::vocabulary,
                                AppSection::style, AppSection::models};
    const AppSection system[] = {AppSection::settings, AppSection::about};
    for (const AppSection section : primary) {
        list.push_back({K::row, section, true});
        if (section == AppSection::history) list.push_back({K::search, section, true});
    }
    list.push_back({K::tools});
    for (const AppSection section : tools) list.push_back({K::row, section, true});
    for (const AppSection section : system) list.push_back({K::row, section, true});
    list.push_back({K::row, AppSection::home, false});
    for (const AppSection section : primary) list.push_back({K::row, section, false});
    for (const AppSection section : tools) list.push_back({K::row, section, false});
    for (const AppSection section : system) list.push_back({K::row, section, false});
    list.push_back({K::row, AppSection::home, false});
    return list;
}

// Drives the running application's window through the X server and times
// its frames: a frame is the window's handling of one update request, which
// paints and flushes it; the event filter runs that handling itself to see
// when it ends.
class WindowDriver : public QObject {
public:
    explicit WindowDriver(int referenceRows) : referenceRows_(referenceRows), steps_(steps()) {
        display_ = XOpenDisplay(nullptr);
        qApp->installEventFilter(this);
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(1);
        connect(&ticks_, &QTimer::timeout, this, [this] { tick(); });
        ticks_.start();
    }
    ~WindowDriver() override {
        if (display_) XCloseDisplay(display_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && inFrame_) notePaint(watched);
        if (event->type() != QEvent::UpdateRequest || !window_ || inFrame_) return false;
        if (watched != window_ && watched != static_cast<QObject*>(window_->windowHandle())) return false;
        inFrame_ = true;
        paintedPage_ = paintedRow_ = paintedList_ = false;
        watched->event(event);  // the window paints and flushes this frame
        inFrame_ = false;
        const auto at = Clock::now();
        if (!firstFrameAt_) firstFrameAt_ = at;
        frameEnded(at);
        return true;
    }

private:
    void notePaint(QObject* watched) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return;
        QWidget* page = window_->page();
        if (page && page != oldPage_ && (widget == page || page->isAncestorOf(widget))) paintedPage_ = true;
        // The row of the section clicked, drawn selected (rows may be made anew).
        if (auto* row = qobject_cast<talvero::ui::SidebarRow*>(widget);
            row && waiting_ && row->section() == steps_[next_].section && row->isSelectedRow())
            paintedRow_ = true;
        if (auto* history = dynamic_cast<talvero::ui::HistoryPage*>(page)) {
            if (history->parts().list->viewport()->isAncestorOf(widget) || widget == history->parts().list->viewport())
                paintedList_ = true;
        }
    }

    void frameEnded(Clock::time_point at) {
        if (!waiting_) return;
        const Step& step = steps_[next_];
        if (step.kind == Step::Kind::row) {
            if (!sidebarMs_ && paintedRow_) sidebarMs_ = msBetween(clicked_, at);
            if (!pageMs_ && paintedPage_) {
                pageMs_ = msBetween(clicked_, at);
                pageCpuMs_ = threadCpuMs() - clickedCpuMs_;
                pageAt_ = at;
            }
        } else if (step.kind == Step::Kind::search && !pageMs_ && paintedList_) {
            auto* history = dynamic_cast<talvero::ui::HistoryPage*>(window_->page());
            if (!firstRowsMs_ && history && history->parts().search->text() == kSearchKey &&
                history->parts().list->model()->rowCount() > 0) {
                firstRowsMs_ = msBetween(clicked_, at);
            }
            if (history && history->parts().search->text() == kSearchKey &&
                history->parts().list->model()->rowCount() == referenceRows_) {
                pageMs_ = msBetween(clicked_, at);
                pageCpuMs_ = threadCpuMs() - clickedCpuMs_;
                pageAt_ = at;
            }
        }
    }

    QPoint middleOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }

    void click(QPoint at) {
        XTestFakeMotionEvent(display_, -1, at.x(), at.y(), 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        clicked_ = Clock::now();
        clickedCpuMs_ = threadCpuMs();
        XFlush(display_);
    }

    void type(const char* key) {
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key));
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        clicked_ = Clock::now();
        clickedCpuMs_ = threadCpuMs();
        XFlush(display_);
    }

    void fail(const std::string& what) {
        std::printf("failed %s\n", what.c_str());
        std::fflush(stdout);
        QCoreApplication::exit(3);
        ticks_.stop();
    }

    void tick() {
        const auto now = Clock::now();
        if (lastTick_ && waiting_) longestGap_ = std::max(longestGap_, msBetween(*lastTick_, now));
        lastTick_ = now;
        if (!window_) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = dynamic_cast<talvero::ui::MainWindow*>(widget); window && window->isVisible())
                    window_ = window;
            }
            return;
        }
        if (!waiting_) {
            // The first click at once after the window's first frame, then a moment between clicks.
            if (!firstFrameAt_ || (next_ > 0 && msBetween(idleSince_, now) < 200)) return;
            startStep();
            return;
        }
        if (msBetween(clicked_, now) > 60'000) {
            fail("step " + std::to_string(next_) + " took over a minute");
            return;
        }
        const Step& step = steps_[next_];
        const bool done = step.kind == Step::Kind::tools ? msBetween(clicked_, now) > 300
                                                         : pageMs_ && msBetween(pageAt_, now) > 300;
        if (done) finishStep(now);
    }

    void startStep() {
        const Step& step = steps_[next_];
        pageMs_.reset();
        sidebarMs_.reset();
        firstRowsMs_.reset();
        longestGap_ = 0;
        oldPage_ = window_->page();
        if (step.kind == Step::Kind::tools) {
            click(middleOf(window_->sidebar()->toolsButton()));
        } else if (step.kind == Step::Kind::search) {
            auto* history = dynamic_cast<talvero::ui::HistoryPage*>(window_->page());
            if (!history) return fail("no history page to search");
            oldPage_ = nullptr;
            click(middleOf(history->parts().search));
            XSync(display_, False);
            type(kSearchKey);
        } else {
            talvero::ui::SidebarRow* row = nullptr;
            for (auto* candidate : window_->sidebar()->rows()) {
                if (candidate->section() == step.section) row = candidate;
            }
            if (!row) return fail("no row for " + std::string(talvero::rawValue(step.section)));
            click(middleOf(row));
        }
        waiting_ = true;
    }

    void finishStep(Clock::time_point now) {
        const Step& step = steps_[next_];
        if (step.kind == Step::Kind::row) {
            std::printf("visit %s %s %.3f %.3f %.3f %.3f\n", std::string(talvero::rawValue(step.section)).c_str(),
                        step.first ? "first" : "later", sidebarMs_.value_or(-1), *pageMs_, longestGap_, pageCpuMs_);
        } else if (step.kind == Step::Kind::search) {
            std::printf("search %.3f %d %.3f %.3f %.3f\n", *pageMs_, referenceRows_, longestGap_, pageCpuMs_,
                        firstRowsMs_.value_or(*pageMs_));
        }
        std::fflush(stdout);
        waiting_ = false;
        idleSince_ = now;
        // The search follows History's first visit at once, as a user types.
        if (++next_ < steps_.size() && steps_[next_].kind == Step::Kind::search) idleSince_ = now - std::chrono::hours(1);
        if (next_ == steps_.size()) {
            ticks_.stop();
            QCoreApplication::exit(0);
        }
    }

    int referenceRows_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    Display* display_ = nullptr;
    QTimer ticks_;
    talvero::ui::MainWindow* window_ = nullptr;
    QWidget* oldPage_ = nullptr;
    bool inFrame_ = false, paintedPage_ = false, paintedRow_ = false, paintedList_ = false;
    bool waiting_ = false;
    Clock::time_point idleSince_, clicked_, pageAt_;
    std::optional<Clock::time_point> lastTick_, firstFrameAt_;
    std::optional<double> pageMs_, sidebarMs_, firstRowsMs_;
    double longestGap_ = 0, clickedCpuMs_ = 0, pageCpuMs_ = 0;
};

int& childReferenceRows() {
    static int rows = 0;
    return rows;
}

// Runs when runApplication makes its QApplication: the driver starts with it.
void startDriver() {
    QTimer::singleShot(0, qApp, [] { new WindowDriver(childReferenceRows()); });
}

int runChild(char** argv) {
    childReferenceRows() = std::atoi(argv[2]);
    qAddPreRoutine(startDriver);
    int applicationArgc = 1;
    return talvero::app::runApplication(applicationArgc, argv);
}

// ---------------------------------------------------------------- the bench

// The home every round starts the application in: its store of 100,000
// dictations, settings with the guide done; and the reference answer.
class WindowHome {
public:
    WindowHome() {
        for (const char* name : {"data", "config", "cache", "runtime"}) {
            std::filesystem::create_directories(scratch_ / name);
            ::chmod((scratch_ / name).c_str(), 0700);
        }
        std::filesystem::create_directories(store().parent_path());
        const auto newest = std::chrono::system_clock::now();
        std::vector<talvero::TranscriptRecord::Values> records;
        records.reserve(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i) {
            auto values = benchsupport::dictationValues(i, newest);
            const bool found = talvero::pages::searchFolded(values.text).find(kSearchKey) != std::string::npos ||
                               talvero::pages::searchFolded(values.rawText).find(kSearchKey) != std::string::npos ||
                               (values.appName &&
                                talvero::pages::searchFolded(*values.appName).find(kSearchKey) != std::string::npos);
            if (found) ++referenceRows_;
            records.push_back(std::move(values));
        }
        tvtest::writeFirstSchemaStore(store(), records);
        talvero::SettingsStore settings(std::make_shared<talvero::IniUserDefaults>(
            scratch_ / "config" / "Talvero Vurer" / "settings.ini"));
        settings.hasCompletedOnboarding.set(true);
    }

    std::filesystem::path store() const { return scratch_ / "data" / "Talvero Vurer" / "Vurer.store"; }
    int referenceRows() const { return referenceRows_; }

    QProcessEnvironment environment(const std::string& display, const std::string& bus) const {
        QProcessEnvironment environment;
        const auto set = [&environment](const char* name, const std::string& value) {
            environment.insert(name, QString::fromStdString(value));
        };
        const char* path = std::getenv("PATH");
        const char* lang = std::getenv("LANG");
        set("HOME", scratch_.path().string());
        set("PATH", path ? path : "/usr/bin:/bin");
        set("LANG", lang ? lang : "C.UTF-8");
        set("DISPLAY", display);
        set("DBUS_SESSION_BUS_ADDRESS", bus);
        set("QT_QPA_PLATFORM", "xcb");
        set("XDG_SESSION_TYPE", "x11");
        set("XDG_DATA_HOME", (scratch_ / "data").string());
        set("XDG_CONFIG_HOME", (scratch_ / "config").string());
        set("XDG_CACHE_HOME", (scratch_ / "cache").string());
        set("XDG_RUNTIME_DIR", (scratch_ / "runtime").string());
        return environment;
    }

private:
    tvtest::ScratchDir scratch_;
    int referenceRows_ = 0;
};

// Drops a file from the page cache; what stays resident, in MiB.
double dropFromPageCache(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    struct stat status {};
    double resident = 0;
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> pages((size + page - 1) / page);
            if (::mincore(mapped, size, pages.data()) == 0) {
                for (const unsigned char held : pages) resident += (held & 1) ? static_cast<double>(page) : 0;
            }
            ::munmap(mapped, size);
        }
    }
    ::close(fd);
    return resident / (1024.0 * 1024.0);
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Visit {
    double sidebarMs = 0, pageMs = 0, gapMs = 0, cpuMs = 0;
    double firstRowsMs = 0;  // a search's
};

// Every round's measurements, taken once for the three benchmarks.
struct Rounds {
    std::map<std::pair<std::string, bool>, std::vector<Visit>> visits;  // (section, first)
    std::vector<Visit> searches;
    std::vector<double> cachedMiB;
    std::string failure;
};

// The X server, the session bus and the home, made once for every round.
struct WindowDesktop {
    tvtest::XvfbFixture xvfb{"1600x1000"};
    tvtest::SessionBusFixture bus;
    std::optional<WindowHome> home;
    WindowDesktop() {
        if (xvfb.ready() && bus.ready()) home.emplace();
    }
};

WindowDesktop& windowDesktop() {
    static WindowDesktop desktop;
    return desktop;
}

// `coldStore`: the store file dropped from the page cache before each process.
const Rounds& rounds(bool coldStore) {
    static std::map<bool, Rounds> cache;
    if (const auto found = cache.find(coldStore); found != cache.end()) return found->second;
    Rounds& result = cache[coldStore];
    {
        WindowDesktop& desktop = windowDesktop();
        if (!desktop.home) {
            result.failure = "no Xvfb or dbus-daemon";
            return result;
        }
        const WindowHome& home = *desktop.home;
        const auto& xvfb = desktop.xvfb;
        const auto& bus = desktop.bus;
        const char* wanted = std::getenv("TV_BENCH_ROUNDS");
        const int count = wanted ? std::max(1, std::atoi(wanted)) : 5;
        for (int round = 0; round < count; ++round) {
            if (coldStore) result.cachedMiB.push_back(dropFromPageCache(home.store()));
            QProcess child;
            child.setProcessEnvironment(home.environment(xvfb.display(), bus.address()));
            child.start(QCoreApplication::applicationFilePath(),
                        {kChildFlag, QString::number(home.referenceRows())});
            if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
                result.failure = "round " + std::to_string(round) + ": " + child.readAllStandardOutput().toStdString();
                return result;
            }
            const std::string output = child.readAllStandardOutput().toStdString();
            if (const char* log = std::getenv("TV_BENCH_ROUND_LOG")) {
                std::ofstream(log, std::ios::app) << (coldStore ? "cold" : "warm") << " round " << round << "\n" << output;
            }
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream fields(line);
                std::string kind;
                fields >> kind;
                if (kind == "visit") {
                    std::string section, visit;
                    Visit v;
                    fields >> section >> visit >> v.sidebarMs >> v.pageMs >> v.gapMs >> v.cpuMs;
                    result.visits[{section, visit == "first"}].push_back(v);
                } else if (kind == "search") {
                    Visit v;
                    int rows = 0;
                    fields >> v.pageMs >> rows >> v.gapMs >> v.cpuMs >> v.firstRowsMs;
                    result.searches.push_back(v);
                }
            }
        }
    }
    return result;
}

void reportVisits(benchmark::State& state, bool first, bool coldStore) {
    const Rounds& measured = rounds(coldStore);
    for (auto _ : state) {
        if (!measured.failure.empty()) {
            state.SkipWithError(measured.failure.c_str());
            return;
        }
        double slowest = 0, sidebar = 0, gap = 0;
        for (const auto& [key, visits] : measured.visits) {
            if (key.second != first) continue;
            std::vector<double> pages, sidebars, cpu;
            for (const Visit& visit : visits) {
                pages.push_back(visit.pageMs);
                sidebars.push_back(visit.sidebarMs);
                cpu.push_back(visit.cpuMs);
                gap = std::max(gap, visit.gapMs);
            }
            state.counters[key.first + "_ms"] = median(pages);
            state.counters[key.first + "_cpu_ms"] = median(cpu);
            state.counters[key.first + "_max_ms"] = *std::max_element(pages.begin(), pages.end());
            slowest = std::max(slowest, median(pages));
            sidebar = std::max(sidebar, median(sidebars));
        }
        state.SetIterationTime(slowest / 1e3);
        state.counters["slowest_ms"] = slowest;
        state.counters["sidebar_ms"] = sidebar;
        state.counters["gap_ms"] = gap;
        if (coldStore) state.counters["store_cached_mib"] = median(measured.cachedMiB);
    }
}

void BM_SectionFirstVisit(benchmark::State& state) { reportVisits(state, true, false); }
BENCHMARK(BM_SectionFirstVisit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SectionLaterVisit(benchmark::State& state) { reportVisits(state, false, false); }
BENCHMARK(BM_SectionLaterVisit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void reportSearch(benchmark::State& state, bool coldStore) {
    const Rounds& measured = rounds(coldStore);
    for (auto _ : state) {
        if (!measured.failure.empty()) {
            state.SkipWithError(measured.failure.c_str());
            return;
        }
        std::vector<double> answers, firstRows;
        double gap = 0;
        for (const Visit& search : measured.searches) {
            answers.push_back(search.pageMs);
            firstRows.push_back(search.firstRowsMs);
            gap = std::max(gap, search.gapMs);
        }
        state.SetIterationTime(median(answers) / 1e3);
        state.counters["answer_ms"] = median(answers);
        state.counters["slowest_answer_ms"] = answers.empty() ? -1 : *std::max_element(answers.begin(), answers.end());
        state.counters["gap_ms"] = gap;
        state.counters["first_rows_ms"] = median(firstRows);
    }
}

void BM_HistorySearchOnFirstVisit(benchmark::State& state) { reportSearch(state, false); }
BENCHMARK(BM_HistorySearchOnFirstVisit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SectionFirstVisitColdStore(benchmark::State& state) { reportVisits(state, true, true); }
BENCHMARK(BM_SectionFirstVisitColdStore)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SectionLaterVisitColdStore(benchmark::State& state) { reportVisits(state, false, true); }
BENCHMARK(BM_SectionLaterVisitColdStore)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HistorySearchOnFirstVisitColdStore(benchmark::State& state) { reportSearch(state, true); }
BENCHMARK(BM_HistorySearchOnFirstVisitColdStore)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return runChild(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
