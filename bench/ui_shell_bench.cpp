// The shell over a store of 10,000 transcripts (scratch folders, offscreen):
// opening the store and the first painted main window; a plain section switch
// against the rebuild an appearance change makes (sidebar and page anew),
// both painted; and resident memory after visiting every section against
// after start-up (counter `rss_ratio`). The desktop's backends (X11, portals)
// are left out: they do not depend on the window.
#include "TestSupport.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/RootModel.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/ShellApplication.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/AudioCapture.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <fstream>
#include <memory>

namespace {

constexpr int kTranscripts = 10'000;

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class ShellBenchCore {
public:
    ShellBenchCore()
        : environment_({{"XDG_DATA_HOME", (scratch_ / "data").string()},
                        {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
                        {"XDG_CONFIG_HOME", (scratch_ / "config").string()}}) {
        auto writer = talvero::ModelContainer::open(storeFile());
        auto& context = writer->mainContext();
        const auto now = talvero::WallTime(std::chrono::seconds(1'780'000'000));
        for (int i = 0; i < kTranscripts; ++i) {
            context.insert(std::make_shared<talvero::TranscriptRecord>(talvero::TranscriptRecord::Values{
                talvero::Uuid::random(), "notes for the review " + std::to_string(i),
                "Notes for the review " + std::to_string(i) + ".", now - std::chrono::seconds(60 * i), 3.5, "auto",
                "parakeet-v3", "dictation", "Text Editor", false, std::nullopt}));
        }
        context.save();
        settings_.hasCompletedOnboarding.set(true);
    }

    std::filesystem::path storeFile() const { return scratch_ / "data" / "Vurer.store"; }

    talvero::ui::ShellContext context() {
        auto c = talvero::ui::shellContextOver(settings_, *models_, permissions_, notifications_, scheduler_, state_,
                                               listening_, liveStatus_, appearanceVersion_);
        c.arguments = {"talvero-voice"};
        return c;
    }
    platform::Observable<int>& appearanceVersion() { return appearanceVersion_; }

private:
    tvtest::ScratchDir scratch_;
    ombrisonic::ScopedEnvironment environment_;
    talvero::SettingsStore settings_{std::make_shared<talvero::IniUserDefaults>(scratch_ / "config" / "s.ini")};
    talvero::PermissionsCenter permissions_{talvero::PermissionsCenter::Services{
        [] { return platform::audio::CaptureAccess::granted; }, [] { return true; }, {}, {}, {}}};
    std::shared_ptr<talvero::ModelStore> models_ = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
    talvero::NotificationCenter notifications_;
    std::shared_ptr<talvero::ManualTimerScheduler> scheduler_ = std::make_shared<talvero::ManualTimerScheduler>();
    platform::Observable<talvero::RecordingState> state_;
    platform::Observable<bool> listening_{false};
    platform::Observable<std::string> liveStatus_{std::string("Off")};
    platform::Observable<int> appearanceVersion_{0};
};

ShellBenchCore& core() {
    static ShellBenchCore shared;
    return shared;
}

void paint(QWidget& window) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    benchmark::DoNotOptimize(window.grab());
}

void BM_StoreAndFirstPaintedWindow(benchmark::State& state) {
    auto& bench = core();
    for (auto _ : state) {
        auto container = talvero::ModelContainer::open(bench.storeFile());
        benchmark::DoNotOptimize(container->mainContext());
        talvero::ui::ShellApplication shell(bench.context());
        shell.openMainWindow();
        paint(*shell.window());
    }
}
BENCHMARK(BM_StoreAndFirstPaintedWindow)->Unit(benchmark::kMillisecond);

void BM_SectionSwitch(benchmark::State& state) {
    talvero::ui::MainWindow window(core().context());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    paint(window);
    bool about = false;
    for (auto _ : state) {
        about = !about;
        window.root().setSelection(about ? talvero::AppSection::about : talvero::AppSection::history);
        paint(window);
    }
}
BENCHMARK(BM_SectionSwitch)->Unit(benchmark::kMillisecond);

void BM_AppearanceRebuild(benchmark::State& state) {
    talvero::ui::MainWindow window(core().context());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.root().setSelection(talvero::AppSection::about);
    window.show();
    paint(window);
    auto& version = core().appearanceVersion();
    for (auto _ : state) {
        version.set(version.get() + 1);
        paint(window);
    }
}
BENCHMARK(BM_AppearanceRebuild)->Unit(benchmark::kMillisecond);

void BM_ResidentAfterEverySection(benchmark::State& state) {
    for (auto _ : state) {
        talvero::ui::ShellApplication shell(core().context());
        shell.openMainWindow();
        paint(*shell.window());
        const long start = residentKiB();
        for (const auto section : talvero::allAppSections()) {
            shell.window()->root().setSelection(section);
            paint(*shell.window());
        }
        const long visited = residentKiB();
        state.counters["rss_start_kib"] = static_cast<double>(start);
        state.counters["rss_visited_kib"] = static_cast<double>(visited);
        state.counters["rss_ratio"] = static_cast<double>(visited) / static_cast<double>(start);
    }
}
BENCHMARK(BM_ResidentAfterEverySection)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    talvero::uikit::registerKitFonts();
    talvero::uikit::Motion::setAnimationsEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
