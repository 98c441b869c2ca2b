// The shell over a store of 10,000 transcripts, 100 a day up to now
// (scratch folders, offscreen),
// with the real home, history, insights, vocabulary, style, models and
// settings pages over an AppEnvironment on that store:
// - BM_StartToFirstPaint: a fresh process of this binary doing what main does
//   (QApplication, single-instance guard, typefaces, the application's own
//   core with every service over a scratch XDG home, the shell and its window)
//   until the main window's first frame is painted, timed inside the process
//   from entry; the phases are counters: `app_ms` (QApplication and guard),
//   `typefaces_ms` (main's registration), `environment_ms` (the core and its
//   services), `window_ms` (the window built and shown), `first_paint_ms`
//   (shown until the frame is done), and within those `pages_ms` (pages built)
//   and `bootstrap_ms` (start-up work), counted before the first frame only;
//   `cpu_ms` is the child's processor time until then (steadier when busy).
// - BM_MainToFirstPaintedWindow: a fresh process of this binary from `main`
//   (QApplication, typefaces, store, environment, window) until the main
//   window's first frame is painted; the child reports its own time.
// - BM_AppearanceRebuildOverSectionSwitch: the rebuild an appearance change
//   makes (sidebar and page anew, palette changed) against a plain section
//   switch (a click on the row), both painted, over the same pages
//   (`rebuild_over_switch`).
// - BM_ResidentAfterEverySection: resident memory after visiting every
//   section (a click on each row) against after start-up (`rss_ratio`).
// The desktop's backends (X11, portals) are left out: the window does not
// depend on them.
#include "ApplicationCore.h"
#include "AppDelegate.h"
#include "PageBenchSupport.h"
#include "TestSupport.h"
#include "talvero/AppEnvironment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/pages/EnvironmentOperations.h"
#include "talvero/pages/RootModel.h"
#include "talvero/pages/StoreIndexes.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/HomePage.h"
#include "talvero/ui/InsightsPage.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/ModelsPage.h"
#include "talvero/ui/PageServices.h"
#include "talvero/ui/SettingsPage.h"
#include "talvero/ui/ShellApplication.h"
#include "talvero/ui/SidebarView.h"
#include "talvero/ui/SingleInstanceGuard.h"
#include "talvero/ui/StylePage.h"
#include "talvero/ui/VocabularyPage.h"
#include "talvero/uikit/ApplicationAppearance.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/MotionPreference.h"
#include "talvero/uikit/SystemColorScheme.h"

#include "platform/audio/AudioCapture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTranscripts = 10'000;
constexpr const char* kChildFlag = "--first-window-child";
constexpr const char* kStartChildFlag = "--start-child";

Clock::time_point& mainEntered() {
    static Clock::time_point entered;
    return entered;
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The store of 10,000 transcripts and the settings file, made once per run
// in a scratch folder; child processes open the same files.
class ShellBenchFiles {
public:
    ShellBenchFiles() {
        std::filesystem::create_directories(folder() / "data");
        auto writer = talvero::ModelContainer::open(storeFile());
        auto& context = writer->mainContext();
        // A heavy daily user: 100 a day over the last 100 days up to now, so
        // home has today's records and a 100-day streak to count.
        const auto now = std::chrono::system_clock::now();
        for (int i = 0; i < kTranscripts; ++i) {
            context.insert(std::make_shared<talvero::TranscriptRecord>(talvero::TranscriptRecord::Values{
                talvero::Uuid::random(), "notes for the review " + std::to_string(i),
                "Notes for the review " + std::to_string(i) + ".", now - std::chrono::seconds(864 * i), 3.5, "auto",
                "parakeet-v3", "dictation", "Text Editor", false, std::nullopt}));
        }
        context.save();
        talvero::SettingsStore settings(std::make_shared<talvero::IniUserDefaults>(settingsFile(folder())));
        settings.hasCompletedOnboarding.set(true);
    }

    const std::filesystem::path& folder() const { return scratch_.path(); }
    static std::filesystem::path storeFile(const std::filesystem::path& folder) { return folder / "data" / "Vurer.store"; }
    static std::filesystem::path settingsFile(const std::filesystem::path& folder) { return folder / "settings.ini"; }
    std::filesystem::path storeFile() const { return storeFile(folder()); }

private:
    tvtest::ScratchDir scratch_;
};

// The application's core as main builds it, less the desktop: an environment
// over the bench's store and settings, and the shell context with the real pages.
class ShellBenchWorld {
public:
    explicit ShellBenchWorld(const std::filesystem::path& folder) {
        talvero::AppEnvironment::Services services;
        services.context = context_;
        services.settings = settings_ = std::make_shared<talvero::SettingsStore>(
            std::make_shared<talvero::IniUserDefaults>(ShellBenchFiles::settingsFile(folder)));
        services.permissions = permissions_ = std::make_shared<talvero::PermissionsCenter>(
            talvero::PermissionsCenter::Services{[] { return platform::audio::CaptureAccess::granted; },
                                                 [] { return true; }, {}, {}, {}});
        services.modelStore = models_ = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
        services.container = container_ = talvero::ModelContainer::open(ShellBenchFiles::storeFile(folder));
        env_ = talvero::AppEnvironment::make(std::move(services));
        indexes_ = std::make_shared<talvero::pages::StoreIndexes>(container_->mainContext(),
                                                                  talvero::pages::DateEnvironment{});
    }

    talvero::ui::ShellContext context() {
        auto c = talvero::ui::shellContextOver(*settings_, *models_, *permissions_, notifications_, timers_,
                                               env_->state, env_->isLiveListening, env_->liveStatus,
                                               env_->appearanceVersion);
        c.arguments = {"talvero-voice"};
        c.operations = talvero::pages::environmentOperations(env_);
        c.operations.bootstrap = {};  // no desktop to register shortcuts with
        c.makePage = [this](talvero::AppSection section) { return makePage(section); };
        return c;
    }

    // What main does on an appearance change, then the change itself.
    void changeAppearance() {
        dark_ = !dark_;
        const auto mode = dark_ ? talvero::uikit::AppearanceMode::dark : talvero::uikit::AppearanceMode::light;
        talvero::uikit::setCurrentAppearanceMode(mode);
        talvero::uikit::applyApplicationAppearance(mode, talvero::uikit::ColorScheme::light);
        env_->appearanceVersion.set(env_->appearanceVersion.get() + 1);
    }

private:
    QWidget* makePage(talvero::AppSection section) {
        talvero::ui::PageServices services;
        services.env = env_;
        services.context = &container_->mainContext();
        services.indexes = indexes_;
        switch (section) {
            case talvero::AppSection::home: return talvero::ui::makeHomePage(services);
            case talvero::AppSection::history: return talvero::ui::makeHistoryPage(services);
            case talvero::AppSection::insights: return talvero::ui::makeInsightsPage(services);
            case talvero::AppSection::vocabulary: return talvero::ui::makeVocabularyPage(services);
            case talvero::AppSection::style: return talvero::ui::makeStylePage(services);
            case talvero::AppSection::models: return talvero::ui::makeModelsPage(services);
            case talvero::AppSection::settings: return talvero::ui::makeSettingsPage(services);
            default: return nullptr;
        }
    }

    std::shared_ptr<talvero::TimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> context_ =
        std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers_, 1);
    std::shared_ptr<talvero::SettingsStore> settings_;
    std::shared_ptr<talvero::PermissionsCenter> permissions_;
    std::shared_ptr<talvero::ModelStore> models_;
    std::shared_ptr<talvero::ModelContainer> container_;
    std::shared_ptr<talvero::AppEnvironment> env_;
    std::shared_ptr<talvero::pages::StoreIndexes> indexes_;
    talvero::NotificationCenter notifications_;
    bool dark_ = false;
};

// A scratch XDG home (data, config, cache, runtime) holding the application's
// own store of 10,000 transcripts and its settings file, where main's core
// finds them; made once per run, handed to each child by its environment.
class StartHome {
public:
    StartHome() {
        for (const char* name : {"data", "config", "cache", "runtime"}) {
            std::filesystem::create_directories(scratch_.path() / name);
            ::chmod((scratch_.path() / name).c_str(), 0700);
        }
        const auto variables = environment();
        std::map<std::string, std::string> saved;
        for (const auto& [name, value] : variables) {
            if (const char* old = std::getenv(name.c_str())) saved[name] = old;
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::filesystem::create_directories(talvero::storeDirectory());
        std::filesystem::copy_file(files().storeFile(), talvero::storeFilePath());
        std::filesystem::create_directories(talvero::IniUserDefaults::standardFile().parent_path());
        std::filesystem::copy_file(ShellBenchFiles::settingsFile(files().folder()),
                                   talvero::IniUserDefaults::standardFile());
        for (const auto& [name, value] : variables) {
            if (saved.contains(name)) ::setenv(name.c_str(), saved[name].c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::string>> environment() const {
        const auto at = [this](const char* name) { return (scratch_.path() / name).string(); };
        return {{"HOME", scratch_.path().string()}, {"XDG_DATA_HOME", at("data")}, {"XDG_CONFIG_HOME", at("config")},
                {"XDG_CACHE_HOME", at("cache")}, {"XDG_RUNTIME_DIR", at("runtime")}};
    }

private:
    static ShellBenchFiles& files();
    tvtest::ScratchDir scratch_;
};

ShellBenchFiles& files() {
    static ShellBenchFiles shared;
    return shared;
}

ShellBenchFiles& StartHome::files() { return ::files(); }

ShellBenchWorld& world() {
    static ShellBenchWorld shared(files().folder());
    return shared;
}

void paint(QWidget& window) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    benchmark::DoNotOptimize(window.grab());
}

// A section opened as the user opens it: a click on its sidebar row (the
// Tools header clicked first when the row is in the closed group).
void clickSection(talvero::ui::MainWindow& window, talvero::AppSection section) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (auto* row : window.sidebar()->rows()) {
            if (row->section() != section) continue;
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            return;
        }
        QTest::mouseClick(window.sidebar()->toolsButton(), Qt::LeftButton, {},
                          window.sidebar()->toolsButton()->rect().center());
        paint(window);
    }
}

// Notes the window's first paint event; the frame is done once the event
// loop has handled it.
class FirstPaint final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The child: from main's entry to the first painted main window, in microseconds on stdout.
int runFirstWindowChild(int argc, char** argv, const std::filesystem::path& folder) {
    QApplication app(argc, argv);
    talvero::uikit::registerKitFonts();
    talvero::uikit::Motion::setAnimationsEnabled(false);
    ShellBenchWorld core(folder);
    talvero::ui::ShellApplication shell(core.context());
    FirstPaint first;
    shell.openMainWindow();
    shell.window()->installEventFilter(&first);
    while (!first.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - mainEntered());
    std::printf("%lld\n", static_cast<long long>(elapsed.count()));
    return 0;
}

double msSince(Clock::time_point& mark) {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
    return ms;
}

// The child: main's own sequence, with the phases timed; prints
// "total app typefaces environment window pages bootstrap first_paint cpu" in
// milliseconds (cpu: the process's processor time until the frame).
int runStartChild(int argc, char** argv) {
    namespace kit = talvero::uikit;
    Clock::time_point mark = mainEntered();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Talvero Vurer");
    QApplication::setDesktopFileName("com.talvero.voice");
    QApplication::setQuitOnLastWindowClosed(false);
    talvero::ui::SingleInstanceGuard guard;
    if (guard.notifyRunningInstance() || !guard.listen()) return 2;
    talvero::app::StartupReads reads = talvero::app::startStartupReads();
    const double appMs = msSince(mark);

    kit::registerKitFonts();
    const double typefacesMs = msSince(mark);

    kit::SystemColorScheme scheme(kit::portalDesktopSettings(), kit::appearanceArgument(QApplication::arguments()));
    kit::setSystemSchemeProvider([&scheme] { return scheme.current(); });
    kit::MotionPreference motion(kit::portalDesktopSettings());
    kit::Motion::setReduceMotion(motion.reduceMotion());
    std::vector<std::string> arguments{"talvero-voice"};
    talvero::app::ApplicationCore core(arguments, std::move(reads));
    talvero::ui::ShellContext context = core.shellContext();
    kit::setCurrentAppearanceMode(static_cast<kit::AppearanceMode>(context.settings->appearance()));
    kit::applyApplicationAppearance(kit::currentAppearanceMode(), scheme.current());
    const auto appearance = context.appearanceVersion->observe([&context, &scheme](const int&) {
        kit::setCurrentAppearanceMode(static_cast<kit::AppearanceMode>(context.settings->appearance()));
        kit::applyApplicationAppearance(kit::currentAppearanceMode(), scheme.current());
    });
    const double environmentMs = msSince(mark);

    // The pages built and the start-up work done before the first frame,
    // wherever in the window's build and show they happen.
    FirstPaint first;
    double pagesMs = 0, bootstrapMs = 0;
    const auto timedBefore = [&first](double& sum, auto&& work) {
        const auto start = Clock::now();
        auto result = work();
        if (!first.painted) sum += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return result;
    };
    context.makePage = [&, make = context.makePage](talvero::AppSection section) {
        return timedBefore(pagesMs, [&] { return make(section); });
    };
    if (auto bootstrap = context.operations.bootstrap) {
        context.operations.bootstrap = [&, bootstrap] {
            timedBefore(bootstrapMs, [&] {
                bootstrap();
                return 0;
            });
        };
    }
    talvero::ui::ShellApplication shell(context);
    talvero::app::AppDelegate delegate(core, shell, guard, scheme);
    shell.openMainWindow();
    shell.window()->installEventFilter(&first);
    const double windowMs = msSince(mark);

    while (!first.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const double paintMs = msSince(mark);
    const double totalMs = std::chrono::duration<double, std::milli>(mark - mainEntered()).count();
    // On a busy machine the processor time is the steadier figure.
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double cpuMs = static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
    std::printf("%f %f %f %f %f %f %f %f %f\n", totalMs, appMs, typefacesMs, environmentMs, windowMs, pagesMs,
                bootstrapMs, paintMs, cpuMs);
    std::fflush(stdout);
    return 0;
}

StartHome& startHome() {
    static StartHome shared;
    return shared;
}

void BM_StartToFirstPaint(benchmark::State& state) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : startHome().environment()) {
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    const char* names[] = {"app_ms",   "typefaces_ms", "environment_ms", "window_ms",
                           "pages_ms", "bootstrap_ms", "first_paint_ms", "cpu_ms"};
    std::vector<double> sums(std::size(names), 0.0);
    long runs = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {kStartChildFlag});
        if (!child.waitForFinished(120'000) || child.exitCode() != 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(' ');
        if (fields.size() != static_cast<int>(sums.size()) + 1) {
            state.SkipWithError("the child process reported no time");
            return;
        }
        state.SetIterationTime(fields[0].toDouble() / 1e3);
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += fields[static_cast<int>(i) + 1].toDouble();
        ++runs;
    }
    for (std::size_t i = 0; i < sums.size(); ++i) state.counters[names[i]] = sums[i] / static_cast<double>(runs);
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Iterations(15)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_MainToFirstPaintedWindow(benchmark::State& state) {
    const QString folder = QString::fromStdString(files().folder().string());
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {kChildFlag, folder});
        if (!child.waitForFinished(120'000) || child.exitCode() != 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        bool ok = false;
        const double micros = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("the child process reported no time");
            return;
        }
        state.SetIterationTime(micros / 1e6);
    }
}
BENCHMARK(BM_MainToFirstPaintedWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Before the other in-process benchmark, so start-up is what it measures from.
void BM_ResidentAfterEverySection(benchmark::State& state) {
    for (auto _ : state) {
        talvero::ui::ShellApplication shell(world().context());
        shell.openMainWindow();
        paint(*shell.window());
        const long start = residentKiB();
        for (const auto section : talvero::allAppSections()) {
            clickSection(*shell.window(), section);
            paint(*shell.window());
        }
        const long visited = residentKiB();
        state.counters["rss_start_kib"] = static_cast<double>(start);
        state.counters["rss_visited_kib"] = static_cast<double>(visited);
        state.counters["rss_ratio"] = static_cast<double>(visited) / static_cast<double>(start);
    }
}
BENCHMARK(BM_ResidentAfterEverySection)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AppearanceRebuildOverSectionSwitch(benchmark::State& state) {
    talvero::ui::MainWindow window(world().context());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    paint(window);
    double switchSeconds = 0, rebuildSeconds = 0;
    long rounds = 0;
    for (auto _ : state) {
        // The same page each way: a switch makes the page, a rebuild the page and the sidebar.
        const auto section = rounds % 2 == 0 ? talvero::AppSection::history : talvero::AppSection::home;
        auto start = Clock::now();
        clickSection(window, section);
        paint(window);
        switchSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        world().changeAppearance();
        paint(window);
        rebuildSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++rounds;
    }
    state.counters["switch_ms"] = switchSeconds * 1e3 / static_cast<double>(rounds);
    state.counters["rebuild_ms"] = rebuildSeconds * 1e3 / static_cast<double>(rounds);
    state.counters["rebuild_over_switch"] = rebuildSeconds / switchSeconds;
}
BENCHMARK(BM_AppearanceRebuildOverSectionSwitch)->Iterations(40)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    mainEntered() = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return runFirstWindowChild(argc, argv, argv[2]);
    if (argc == 2 && std::strcmp(argv[1], kStartChildFlag) == 0) return runStartChild(argc, argv);
    return benchsupport::runPageBenchmarks(argc, argv);
}
