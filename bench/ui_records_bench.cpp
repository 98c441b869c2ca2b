// The pages that hold records, as a user meets them: a real store file of
// 100,000 dictations of about 600 characters (distinct texts, some accents,
// every source), opened as at launch, with Home, Notes, History, Insights
// and Settings built and shown together.
// - DeleteEverythingGap: the longest gap between two 1 ms ticks of the event
//   loop from the confirmation of "Delete everything" until three ticks after
//   the pages were told (the store is refilled, opened and the pages built
//   again between iterations).
// - InsightsFirstOpen: a cold first open of Insights after start (the store
//   opened again, then the page built, shown and painted).
// - InsightsRangeChange: one click on 7D, 30D or 90D in turn, with the paint.
// - HistorySearchFirstKey: the first key of a search (the box empty before),
//   from the key event to the list laid out and painted; a different key
//   each time, common and rare ones (slowest_ms: the slowest key), each
//   after a new dictation was saved, so no search kept from before serves it.
// - HistorySearchLaterKey: the keys after it, typing "café m" and erasing it
//   (each word after a new dictation).
// - SaveWithPagesOpen: a new dictation saved while every page is open, with
//   the pages' updates and paint.
// - ResidentMemory: the process's resident memory with every page open, and
//   what opening the pages added (one iteration).

#include "PageBenchSupport.h"
#include "PeakMemory.h"
#include "TestSupport.h"
#include "talvero/AppEnvironment.h"
#include "talvero/AudioDevices.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/HomePage.h"
#include "talvero/ui/InsightsPage.h"
#include "talvero/ui/NoteTakerPage.h"
#include "talvero/ui/SettingsPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecords = 100'000;

// A dictation of about 600 characters: sentences drawn from a vocabulary with
// a few accented words, the record's number in it so every text is its own;
// the raw text is the same speech in lower case with fillers.
std::shared_ptr<talvero::TranscriptRecord> dictation(std::size_t i) {
    static const std::vector<std::string> words{
        "the", "launch", "notes", "for", "Maren", "before", "Friday", "and", "we", "should", "review", "agenda",
        "meeting", "café", "budget", "numbers", "quarter", "customer", "feedback", "release", "schedule", "team",
        "design", "draft", "send", "please", "update", "Zürich", "office", "travel", "résumé", "candidate",
        "interview", "tomorrow", "morning", "afternoon", "project", "timeline", "risk", "deadline", "server",
        "deploy", "test", "module", "download", "flaky", "suite", "tonight", "invoice", "contract", "Jonas",
        "thanks", "quick", "answer", "works", "naïve", "approach", "measure", "memory", "search", "history",
        "insights", "record", "dictation", "keyboard", "window", "screen", "follow", "up", "with", "legal",
        "about", "pricing", "page", "copy", "change", "bring", "printed", "slides", "to", "a", "of", "in", "on"};
    static const char* const apps[] = {"Slack", "Mail", "Terminal", "iPhone companion", "Notes", "Code", ""};
    static const char* const sources[] = {"dictation", "dictation", "dictation", "live", "dictation",
                                          "note",      "dictation", "file",      "dictation", "live"};
    static const char* const languages[] = {"auto", "en", "de", "en"};
    std::uint64_t state = 0x9E3779B97F4A7C15ULL * (i + 1);
    const auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    };
    std::string text, raw;
    bool sentenceStart = true;
    while (text.size() < 590) {
        std::string word = words[next() % words.size()];
        std::string spoken = word;
        if (!spoken.empty() && spoken[0] >= 'A' && spoken[0] <= 'Z') spoken[0] = static_cast<char>(spoken[0] + 32);
        if (sentenceStart && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
        if (!text.empty()) text += ' ';
        if (!raw.empty()) raw += ' ';
        if (next() % 9 == 0) raw += "um ";
        text += word;
        raw += spoken;
        sentenceStart = next() % 12 == 0;
        if (sentenceStart) text += next() % 4 == 0 ? "?" : ".";
    }
    text += " Number " + std::to_string(i) + ".";
    raw += " number " + std::to_string(i);
    talvero::TranscriptRecord::Values values;
    values.id = talvero::Uuid::random();
    values.text = std::move(text);
    values.rawText = std::move(raw);
    values.createdAt = benchsupport::kPageBenchNow - std::chrono::seconds(static_cast<long long>(i) * 103);
    values.duration = 20.0 + static_cast<double>(i % 40);
    values.language = languages[i % 4];
    values.modelID = "parakeet-tdt-0.6b-v3";
    values.sourceRaw = sources[i % 10];
    values.appName = std::string(apps[i % 7]);
    return std::make_shared<talvero::TranscriptRecord>(std::move(values));
}

// The store file, written once per process and again after a deletion (by
// a connection of its own, as an earlier run of the application would have);
// `open` opens it again as a launch does, with an environment for the pages.
class RecordsWorld {
public:
    RecordsWorld() { refill(); }

    void refill() {
        {
            auto writer = talvero::ModelContainer::open(file());
            fill(writer->mainContext());
        }
        open();
    }

    static RecordsWorld& shared() {
        static RecordsWorld world;
        return world;
    }

    void open() {
        env_.reset();
        container_.reset();
        container_ = talvero::ModelContainer::open(file());
        talvero::AppEnvironment::Services services;
        services.context = main_;
        services.settings = std::make_shared<talvero::SettingsStore>(
            std::make_shared<talvero::IniUserDefaults>(scratch_.path() / "settings.ini"));
        services.permissions = std::make_shared<talvero::PermissionsCenter>(talvero::PermissionsCenter::Services{});
        services.modelStore = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
        services.container = container_;
        env_ = talvero::AppEnvironment::make(std::move(services));
    }

    void fill(talvero::ModelContext& context) {
        for (std::size_t i = 0; i < kRecords; ++i) context.insert(dictation(i));
        context.save();
    }

    talvero::ModelContext& context() { return container_->mainContext(); }

    talvero::ui::PageServices services() {
        talvero::ui::PageServices services;
        services.env = env_;
        services.context = &container_->mainContext();
        services.dates = benchsupport::pageBenchDates();
        services.scheduler = timers_;
        services.confirm = [](QWidget*, const QString&, const QString&, const QString&) { return true; };
        return services;
    }

    talvero::ui::SettingsPageServices settingsServices() {
        auto page = talvero::ui::settingsPageServices(services());
        page.model.listDevices = [] { return std::vector<talvero::AudioInputDevice>{}; };
        page.model.haptic = {};
        page.loginItem = nullptr;
        page.scheduler = timers_;
        page.confirm = [](QWidget*, const QString&, const QString&, const QString&) { return true; };
        return page;
    }

private:
    std::filesystem::path file() const { return scratch_.path() / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
    std::shared_ptr<talvero::TimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> main_ =
        std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers_, 1);
    std::shared_ptr<talvero::ModelContainer> container_;
    std::shared_ptr<talvero::AppEnvironment> env_;
};

// Runs what the event loop has waiting, the deletions the pages asked for
// included (processEvents alone leaves them, as no loop runs here).
void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Every page that holds records, built and shown side by side.
struct OpenPages {
    explicit OpenPages(RecordsWorld& world)
        : home(talvero::ui::makeHomePage(world.services())),
          notes(talvero::ui::makeNoteTakerPage(world.services())),
          history(new talvero::ui::HistoryPage(world.services())),
          insights(new talvero::ui::InsightsPage(world.services())),
          settings(new talvero::ui::SettingsPage(world.settingsServices())) {
        for (QWidget* page : {home.get(), notes.get(), static_cast<QWidget*>(history.get()),
                              static_cast<QWidget*>(insights.get()), static_cast<QWidget*>(settings.get())}) {
            page->resize(1200, 900);
            page->show();
        }
        settings->model().setPane(talvero::pages::SettingsPane::privacy);
        settle();
    }

    std::unique_ptr<QWidget> home;
    std::unique_ptr<QWidget> notes;
    std::unique_ptr<talvero::ui::HistoryPage> history;
    std::unique_ptr<talvero::ui::InsightsPage> insights;
    std::unique_ptr<talvero::ui::SettingsPage> settings;
};

// Runs the event loop until `done`, then three more 1 ms ticks; gives the
// longest gap between ticks from `start` (a call made on the first tick).
struct GapWatch {
    qint64 longest = 0;

    template <typename Start, typename Done>
    void run(Start start, Done done) {
        QElapsedTimer clock;
        qint64 last = 0;
        int ticksAfter = 0;
        bool started = false;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (started) longest = std::max(longest, now - last);
            last = now;
            if (!started) {
                started = true;
                last = clock.nsecsElapsed();
                start();
                longest = std::max(longest, clock.nsecsElapsed() - last);
                last = clock.nsecsElapsed();
            } else if (done()) {
                ++ticksAfter;
            }
        });
        clock.start();
        tick.start();
        while (ticksAfter < 3) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        tick.stop();
    }
};

void BM_DeleteEverythingGap(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    for (auto _ : state) {
        state.PauseTiming();
        auto pages = std::make_unique<OpenPages>(world);
        malloc_trim(0);
        state.ResumeTiming();
        bool told = false;
        const auto watch = world.context().observeSaves([&] { told = true; });
        QElapsedTimer clock;
        qint64 deleting = 0;
        GapWatch gap;
        gap.run(
            [&] {
                clock.start();
                pages->settings->confirmDeleteHistory();
            },
            [&] {
                if (told && deleting == 0) deleting = clock.nsecsElapsed();
                return told;
            });
        state.SetIterationTime(static_cast<double>(gap.longest) / 1e9);
        state.counters["delete_ms"] = static_cast<double>(deleting) / 1e6;
        state.PauseTiming();
        pages.reset();
        world.refill();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteEverythingGap)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_InsightsFirstOpen(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    for (auto _ : state) {
        state.PauseTiming();
        world.open();
        malloc_trim(0);
        state.ResumeTiming();
        talvero::ui::InsightsPage page(world.services());
        page.resize(1240, 1100);
        page.show();
        settle();
        benchmark::DoNotOptimize(page.tileValues().size());
    }
}
BENCHMARK(BM_InsightsFirstOpen)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_InsightsRangeChange(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    OpenPages pages(world);
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % 3;
        pages.insights->setRangeDays(next == 0 ? 7 : next == 1 ? 30 : 90);
        settle();  // laid out and painted
    }
}
BENCHMARK(BM_InsightsRangeChange)->Unit(benchmark::kMillisecond);

// A new dictation saved, as happens between two searches; it also makes the
// next search start afresh rather than from one kept before.
void dictateOne() {
    static std::size_t next = kRecords;
    auto record = dictation(next++);
    record->createdAt = benchsupport::kPageBenchNow - std::chrono::seconds(1);
    RecordsWorld::shared().context().insert(record);
    RecordsWorld::shared().context().save();
}

// From the key to the list laid out and painted.
void searchKey(talvero::ui::HistoryPage& page, int key, const QString& text) {
    benchsupport::typeKey(page.parts().search, key, text);
    page.parts().list->doItemsLayout();
    settle();
}

void BM_HistorySearchFirstKey(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    OpenPages pages(world);
    auto& page = *pages.history;
    const QString keys = QString::fromUtf8("ecmzéq7ü");
    int next = 0;
    std::size_t shown = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer key;
        key.start();
        searchKey(page, 0, keys.mid(next, 1));
        slowest = std::max(slowest, key.nsecsElapsed());
        shown += static_cast<std::size_t>(page.parts().list->model()->rowCount());
        state.PauseTiming();
        next = (next + 1) % static_cast<int>(keys.size());
        page.parts().search->clear();
        dictateOne();
        page.parts().list->doItemsLayout();
        settle();
        state.ResumeTiming();
    }
    state.counters["rows_per_key"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
    state.counters["slowest_ms"] = static_cast<double>(slowest) / 1e6;
}
BENCHMARK(BM_HistorySearchFirstKey)->Unit(benchmark::kMillisecond);

void BM_HistorySearchLaterKey(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    OpenPages pages(world);
    auto& page = *pages.history;
    const QString word = QString::fromUtf8("café m");
    int typed = 0;
    bool erasing = false;
    std::size_t shown = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!erasing && typed == 0) {
            // Each word is typed after a new dictation, as a search starts
            // afresh; the first key is the other bench's.
            dictateOne();
            settle();
            searchKey(page, 0, word.mid(typed++, 1));
        }
        state.ResumeTiming();
        QElapsedTimer key;
        key.start();
        if (!erasing) {
            searchKey(page, 0, word.mid(typed, 1));
            if (++typed == word.size()) erasing = true;
        } else {
            searchKey(page, Qt::Key_Backspace, QString());
            if (--typed == 1) erasing = false;
        }
        slowest = std::max(slowest, key.nsecsElapsed());
        shown += static_cast<std::size_t>(page.parts().list->model()->rowCount());
        if (!erasing && typed == 1) {
            state.PauseTiming();
            searchKey(page, Qt::Key_Backspace, QString());
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.counters["rows_per_key"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
    state.counters["slowest_ms"] = static_cast<double>(slowest) / 1e6;
}
BENCHMARK(BM_HistorySearchLaterKey)->Unit(benchmark::kMillisecond);

void BM_SaveWithPagesOpen(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    OpenPages pages(world);
    for (auto _ : state) {
        dictateOne();
        settle();  // the pages' updates and paint
    }
}
BENCHMARK(BM_SaveWithPagesOpen)->Unit(benchmark::kMillisecond);

void BM_ResidentMemory(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    world.open();
    malloc_trim(0);
    const long before = benchsets::currentResidentKiB();
    for (auto _ : state) {
        OpenPages pages(world);
        pages.history->model().setSearch("café");
        settle();
        pages.history->model().setSearch("");
        settle();
        malloc_trim(0);
        const long after = benchsets::currentResidentKiB();
        state.counters["rss_mib"] = static_cast<double>(after) / 1024.0;
        state.counters["pages_mib"] = static_cast<double>(after - before) / 1024.0;
    }
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runPageBenchmarks(argc, argv); }
