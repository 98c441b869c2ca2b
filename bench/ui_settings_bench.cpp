// The settings page over a large store (10,000 transcripts, 1,000 vocabulary
// entries, whose count the "Style & vocabulary" card fetches at each build):
// building each pane, switching panes, and the longest gap in the event loop
// while "Delete everything" empties a store of 10,000 or 100,000 transcripts,
// from the confirmation to the save that tells the pages.

#include "PageBenchSupport.h"
#include "talvero/AppEnvironment.h"
#include "talvero/AudioDevices.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/VocabularyEntry.h"
#include "talvero/ui/SettingsPage.h"

#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>

namespace {

using talvero::pages::SettingsPane;

constexpr std::size_t kTranscripts = 10000;
constexpr std::size_t kVocabulary = 1000;

// One real core over a SQLite store in a scratch folder.
struct SettingsBenchWorld {
    SettingsBenchWorld() {
        talvero::AppEnvironment::Services services;
        services.context = context;
        services.settings = std::make_shared<talvero::SettingsStore>(
            std::make_shared<talvero::IniUserDefaults>(scratch.path() / "settings.ini"));
        services.permissions = std::make_shared<talvero::PermissionsCenter>(talvero::PermissionsCenter::Services{});
        services.modelStore = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
        services.container = container;
        env = talvero::AppEnvironment::make(std::move(services));
        auto& store = container->mainContext();
        for (std::size_t i = 0; i < kVocabulary; ++i) {
            store.insert(std::make_shared<talvero::VocabularyEntry>("term " + std::to_string(i), "Term"));
        }
        fillTranscripts(kTranscripts);
    }

    void fillTranscripts(std::size_t count) {
        auto& store = container->mainContext();
        for (std::size_t i = 0; i < count; ++i) {
            store.insert(std::make_shared<talvero::TranscriptRecord>(
                "um send the notes " + std::to_string(i), "Send the notes " + std::to_string(i), 4.0, "en",
                "parakeet-v3", talvero::TranscriptSource::dictation));
        }
        store.save();
    }

    talvero::ui::SettingsPageServices services() {
        talvero::ui::PageServices pages;
        pages.env = env;
        pages.context = &container->mainContext();
        auto page = talvero::ui::settingsPageServices(pages);
        page.model.listDevices = [] { return std::vector<talvero::AudioInputDevice>{}; };
        page.model.haptic = {};
        page.loginItem = nullptr;
        page.scheduler = std::make_shared<talvero::ManualTimerScheduler>();
        page.confirm = [](QWidget*, const QString&, const QString&, const QString&) { return true; };
        return page;
    }

    tvtest::ScratchDir scratch;
    std::shared_ptr<talvero::ModelContainer> container = talvero::ModelContainer::open(scratch.path() / "Vurer.store");
    std::shared_ptr<talvero::TimerScheduler> timers = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> context =
        std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers, 1);
    std::shared_ptr<talvero::AppEnvironment> env;
};

SettingsBenchWorld& benchWorld() {
    static SettingsBenchWorld world;
    return world;
}

// Builds the page and lays out the pane, as the router does on a visit.
void BM_SettingsPaneBuild(benchmark::State& state) {
    auto& world = benchWorld();
    const auto pane = static_cast<SettingsPane>(state.range(0));
    const auto services = world.services();
    for (auto _ : state) {
        talvero::ui::SettingsPage page(services);
        page.model().setPane(pane);
        page.resize(1000, 900);
        page.layout()->activate();
        benchmark::DoNotOptimize(page.cards().size());
    }
}
BENCHMARK(BM_SettingsPaneBuild)
    ->ArgName("pane")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

// One pane switch on a shown page: Essentials, Audio, App, Privacy, in turn.
void BM_SettingsPaneSwitch(benchmark::State& state) {
    auto& world = benchWorld();
    talvero::ui::SettingsPage page(world.services());
    page.resize(1000, 900);
    page.show();
    QApplication::processEvents();
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % 4;
        page.model().setPane(static_cast<SettingsPane>(next));
        page.layout()->activate();
    }
}
BENCHMARK(BM_SettingsPaneSwitch)->Unit(benchmark::kMillisecond);

// The longest gap between two 1 ms ticks of the event loop from the
// confirmation of "Delete everything" (the confirmation's own call included)
// until three ticks after the save that tells the pages (reported as the
// time); the store is refilled afterwards.
void BM_SettingsDeleteEverythingGap(benchmark::State& state) {
    auto& world = benchWorld();
    const auto count = static_cast<std::size_t>(state.range(0));
    auto& store = world.container->mainContext();
    const auto held = store.transcriptsNewestFirst().size();
    if (held < count) world.fillTranscripts(count - held);
    talvero::ui::SettingsPage page(world.services());
    page.model().setPane(SettingsPane::privacy);
    QApplication::processEvents();
    // The fill's freed objects would otherwise be gathered by the allocator at
    // the first large allocation, inside the timed action.
    malloc_trim(0);
    bool saved = false;
    const auto watch = store.observeSaves([&] { saved = true; });
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        qint64 longestEnd = 0;
        QTimer tick;
        tick.setInterval(1);
        bool done = false;
        int ticksAfter = 0;  // ticks since the deletion returned
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (now - last > longest) {
                longest = now - last;
                longestEnd = now;
            }
            last = now;
            if (done) ++ticksAfter;
        });
        qint64 deleting = 0;
        qint64 start = 0;
        saved = false;
        clock.start();
        tick.start();
        qint64 before = 0;  // the longest gap before the confirmation (the loop settling)
        QTimer::singleShot(5, [&] {
            start = clock.nsecsElapsed();
            before = longest;
            longest = 0;
            last = start;
            page.confirmDeleteHistory();
        });
        const auto watchDone = store.observeSaves([&] {
            deleting = clock.nsecsElapsed() - start;
            done = true;
        });
        while (ticksAfter < 3) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        tick.stop();
        state.SetIterationTime(static_cast<double>(longest) / 1e9);
        state.counters["delete_ms"] = static_cast<double>(deleting) / 1e6;
        // Where the longest gap ended, from the confirmation.
        state.counters["gap_end_ms"] = static_cast<double>(longestEnd - start) / 1e6;
        state.counters["gap_before_ms"] = static_cast<double>(before) / 1e6;
        state.counters["deleted"] = static_cast<double>(count);
        state.PauseTiming();
        if (!saved || !store.transcriptsNewestFirst().empty()) state.SkipWithError("not emptied");
        world.fillTranscripts(count);
        malloc_trim(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsDeleteEverythingGap)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runPageBenchmarks(argc, argv); }
