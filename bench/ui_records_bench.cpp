// The pages that hold records, in the application's main window as a user
// meets them: a real store file of 100,000 dictations of about 600
// characters (DictationRecords.h), opened as at launch, an environment over
// it, and the window (offscreen) with the application's pages; History's and
// Insights' indexes are kept for the store's life and shared by every visit,
// as the application keeps them. Every action is the user's, delivered through
// Qt's input path (QTest): a click on a sidebar row, a segment, a button, a
// key in the search box; "Delete everything" is confirmed by a click on its
// sheet's button. The process is warm: opening pages in a fresh process (and
// with the store out of the page cache) is ui_window_bench's.
// - DeleteEverythingGap: History and Insights visited first (their indexes
//   made), then Settings, its Privacy segment and "Delete" clicked and the
//   sheet's "Delete everything" clicked: the longest gap between two 1 ms
//   ticks of the event loop from that click until three ticks after the pages
//   were told (`delete_ms`: until they were told; `slowest_gap_ms` and
//   `slowest_delete_ms`: the worst iteration's). The store is refilled and
//   opened again between iterations; with while_checking 1 it is opened as at
//   launch and not yet checked at the click: the check runs during the
//   deletion, which waits for it on the eraser's thread.
// - QuitDuringDeleteEverything: the same confirmation, then after 0 or 100 ms
//   the quit's part that waits for the store (the erasure stopped, work
//   kept, the check stopped, window, environment and store closed;
//   `slowest_quit_ms`: the worst iteration's); `rows_left` says whether the deletion was left to the
//   next start, `next_start_ms` how long that start's store opening took.
// - InsightsRangeChange: on Insights, a click on 7D, 30D or 90D in turn, to
//   the new figures laid out and painted.
// - HistorySearchFirstKey: on History, the first key of a search (the box
//   empty before), from the key to the list laid out and painted; a different
//   key each time, common and rare ones (slowest_ms: the slowest key), each
//   after a new dictation was saved, so no search kept from before serves it.
// - HistorySearchLaterKey: the keys after it, typing "café m" and erasing it
//   (each word after a new dictation).
// - SaveWithHistoryShown: a new dictation saved while History is shown, with
//   the page's update and paint (Insights' figures follow it too).
// - ResidentMemory: the process's resident memory after the window showed
//   every section, a range change and a search (`rss_mib`), and what that
//   added to the window as it opened (`added_mib`), read as the application
//   has it (nothing is handed back to the system first).

#include "DictationRecords.h"
#include "PageBenchSupport.h"
#include "PeakMemory.h"
#include "StoreFileQuery.h"
#include "TestSupport.h"
#include "talvero/AppEnvironment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/EnvironmentOperations.h"
#include "talvero/pages/HistoryModel.h"
#include "talvero/pages/StoreIndexes.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/HomePage.h"
#include "talvero/ui/InsightsPage.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/NoteTakerPage.h"
#include "talvero/ui/SettingsPage.h"
#include "talvero/ui/SidebarView.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/SegmentedControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using talvero::AppSection;

constexpr std::size_t kRecords = 100'000;

// Runs what the event loop has waiting, the deletions the pages asked for
// included (processEvents alone leaves them, as no loop runs here).
void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Runs the event loop until `done` (a few minutes at most).
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 300'000) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A click at a widget's middle, or at a point of it.
void clickOn(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// The segment of a segmented control labelled `label`, clicked.
void clickSegment(talvero::uikit::SegmentedControl* control, const QString& label) {
    const int index = static_cast<int>(control->labels().indexOf(label));
    const int count = static_cast<int>(control->labels().size());
    const QPoint at((2 * index + 1) * control->width() / (2 * count), control->height() / 2);
    QTest::mouseClick(control, Qt::LeftButton, {}, at);
}

// The store file, written once per process and again after a deletion (by a
// connection of its own, as an earlier run of the application would have);
// `open` opens it again as a launch does, with an environment and the
// window's world over it.
class RecordsWorld {
public:
    RecordsWorld() { refill(); }

    static RecordsWorld& shared() {
        static RecordsWorld world;
        return world;
    }

    void refill() {
        close();
        {
            auto writer = talvero::ModelContainer::open(file());
            auto& context = writer->mainContext();
            for (std::size_t i = 0; i < kRecords; ++i) {
                context.insert(std::make_shared<talvero::TranscriptRecord>(
                    benchsupport::dictationValues(i, benchsupport::kPageBenchNow)));
                if (i % 5000 == 4999) context.save();
            }
            context.save();
        }
        open();
    }

    void close() {
        indexes_.reset();
        env_.reset();
        container_.reset();
    }

    // `check`: whileReading opens it as the application does, read before
    // its check; the check starts with the first write (here "Delete
    // everything"), as when the user confirms before the window's first frame.
    void open(talvero::IntegrityCheck check = talvero::IntegrityCheck::beforeOpening) {
        close();
        container_ = talvero::ModelContainer::open(file(), check);
        talvero::AppEnvironment::Services services;
        services.context = main_;
        services.settings = settings_;
        services.permissions = permissions_;
        services.modelStore = models_;
        services.container = container_;
        env_ = talvero::AppEnvironment::make(std::move(services));
        indexes_ = std::make_shared<talvero::pages::StoreIndexes>(container_->mainContext(), benchsupport::pageBenchDates());
    }

    talvero::ModelContext& context() { return container_->mainContext(); }

    // What the application's quit does first: the erasure under way
    // stopped, the work under way kept, the store's check stopped.
    void quit() {
        container_->stopErasing();
        env_->keepWorkForQuit();
        container_->stopIntegrityCheck();
    }

    // The rows in the file as it is now, read behind the store's back.
    std::int64_t storedRows() const { return tvtest::queryStoreInteger(file(), "SELECT count(*) FROM TranscriptRecord"); }

    // The window's context, with the application's pages over this world.
    talvero::ui::ShellContext shell() {
        auto c = talvero::ui::shellContextOver(*settings_, *models_, *permissions_, notifications_, timers_,
                                               env_->state, env_->isLiveListening, env_->liveStatus,
                                               env_->appearanceVersion);
        c.arguments = {"talvero-voice"};
        c.operations = talvero::pages::environmentOperations(env_);
        c.operations.bootstrap = {};  // no desktop to register shortcuts with
        c.makePage = [this](AppSection section) -> QWidget* {
            talvero::ui::PageServices services;
            services.env = env_;
            services.context = &container_->mainContext();
            services.indexes = indexes_;
            services.dates = benchsupport::pageBenchDates();
            services.scheduler = timers_;
            switch (section) {
                case AppSection::home: return talvero::ui::makeHomePage(services);
                case AppSection::noteTaker: return talvero::ui::makeNoteTakerPage(services);
                case AppSection::history: return talvero::ui::makeHistoryPage(services);
                case AppSection::insights: return talvero::ui::makeInsightsPage(services);
                case AppSection::settings: return talvero::ui::makeSettingsPage(services);
                default: return nullptr;
            }
        };
        return c;
    }

private:
    std::filesystem::path file() const { return scratch_.path() / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
    std::shared_ptr<talvero::TimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> main_ =
        std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers_, 1);
    std::shared_ptr<talvero::SettingsStore> settings_ = std::make_shared<talvero::SettingsStore>(
        std::make_shared<talvero::IniUserDefaults>(scratch_.path() / "settings.ini"));
    std::shared_ptr<talvero::PermissionsCenter> permissions_ =
        std::make_shared<talvero::PermissionsCenter>(talvero::PermissionsCenter::Services{});
    std::shared_ptr<talvero::ModelStore> models_ =
        talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
    talvero::NotificationCenter notifications_;
    std::shared_ptr<talvero::ModelContainer> container_;
    std::shared_ptr<talvero::AppEnvironment> env_;
    std::shared_ptr<talvero::pages::StoreIndexes> indexes_;
};

// The main window over the world, shown; sections opened by clicks on their rows.
class Window {
public:
    explicit Window(RecordsWorld& world) : window_(world.shell()) {
        window_.setAttribute(Qt::WA_DeleteOnClose, false);
        window_.resize(1200, 900);
        window_.show();
        settle();
    }

    talvero::ui::MainWindow& window() { return window_; }

    void open(AppSection section) {
        const auto rows = window_.sidebar()->rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [section](auto* r) { return r->section() == section; });
        if (row == rows.end()) {
            clickOn(window_.sidebar()->toolsButton());
            settle();
            open(section);
            return;
        }
        clickOn(*row);
        settle();
    }

    talvero::ui::HistoryPage& history() {
        open(AppSection::history);
        auto* page = dynamic_cast<talvero::ui::HistoryPage*>(window_.page());
        waitUntil([page] { return page->model().ready(); });
        return *page;
    }

    talvero::ui::InsightsPage& insights() {
        open(AppSection::insights);
        auto* page = dynamic_cast<talvero::ui::InsightsPage*>(window_.page());
        waitUntil([page] { return !page->showsPendingState(); });
        return *page;
    }

private:
    talvero::ui::MainWindow window_;
};

// History and Insights visited (their indexes made), then Settings' Privacy
// segment, its "Delete" and the sheet's "Delete everything" clicked as a user
// does; `confirming` runs just before that last click. False when a button
// was missing.
bool confirmDeleteEverything(Window& window, const std::function<void()>& confirming) {
    window.history();
    window.insights();
    window.open(AppSection::settings);
    auto* settings = dynamic_cast<talvero::ui::SettingsPage*>(window.window().page());
    clickSegment(settings->picker(), "Privacy");
    settle();
    talvero::uikit::KitButton* erase = nullptr;
    for (auto* button : settings->findChildren<talvero::uikit::KitButton*>()) {
        if (button->text() == "Delete" && button->isVisible()) erase = button;
    }
    if (!erase) return false;
    bool confirmed = false;
    // The sheet opens in a loop of its own; its button is clicked there.
    QTimer::singleShot(20, [&] {
        auto* sheet = QApplication::activeModalWidget();
        if (!sheet) return;
        for (auto* button : sheet->findChildren<talvero::uikit::KitButton*>()) {
            if (button->text() != "Delete everything") continue;
            confirming();
            confirmed = true;
            clickOn(button);
            return;
        }
    });
    clickOn(erase);
    return confirmed;
}

void BM_DeleteEverythingGap(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    const bool whileChecking = state.range(0) != 0;
    double slowestGap = 0, slowestDelete = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (whileChecking) world.open(talvero::IntegrityCheck::whileReading);
        state.ResumeTiming();
        auto window = std::make_unique<Window>(world);
        bool told = false;
        const auto watch = world.context().observeSaves([&] { told = true; });
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, confirmedAt = -1, toldAt = -1;
        int ticksAfter = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (confirmedAt >= 0) longest = std::max(longest, now - last);
            last = now;
            if (told && toldAt < 0) toldAt = now;
            if (told) ++ticksAfter;
        });
        tick.start();
        const bool confirmed = confirmDeleteEverything(*window, [&] { confirmedAt = last = clock.nsecsElapsed(); });
        if (!confirmed || !waitUntil([&] { return ticksAfter >= 3; })) {
            state.SkipWithError("the deletion was not confirmed or never ended");
            return;
        }
        tick.stop();
        state.SetIterationTime(static_cast<double>(longest) / 1e9);
        state.counters["delete_ms"] = static_cast<double>(toldAt - confirmedAt) / 1e6;
        // The time is the iterations' mean: the worst of them too.
        slowestGap = std::max(slowestGap, static_cast<double>(longest) / 1e6);
        slowestDelete = std::max(slowestDelete, static_cast<double>(toldAt - confirmedAt) / 1e6);
        state.counters["slowest_gap_ms"] = slowestGap;
        state.counters["slowest_delete_ms"] = slowestDelete;
        state.PauseTiming();
        window.reset();
        settle();
        world.refill();
        state.ResumeTiming();
    }
}
// while_checking 1: the store opened as at launch and the deletion confirmed
// while its check still runs.
BENCHMARK(BM_DeleteEverythingGap)
    ->ArgName("while_checking")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Quit while "Delete everything" runs: confirmed as above, then `after` ms of
// the event loop, then the quit's part that waits for the store (the work
// under way kept, the window, the environment and the store closed), timed;
// `rows_left`: the rows still in the file after it (the deletion is then the
// next start's), and `next_start_ms`: opening the store again (the
// integrity check, and the deletion when it was left), which leaves none.
void BM_QuitDuringDeleteEverything(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    const auto after = state.range(0);
    double slowestQuit = 0;
    for (auto _ : state) {
        auto window = std::make_unique<Window>(world);
        if (!confirmDeleteEverything(*window, [] {})) {
            state.SkipWithError("the deletion was not confirmed");
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < after) QApplication::processEvents(QEventLoop::AllEvents, 1);
        QElapsedTimer quit;
        quit.start();
        world.quit();
        window.reset();
        world.close();
        state.SetIterationTime(static_cast<double>(quit.nsecsElapsed()) / 1e9);
        slowestQuit = std::max(slowestQuit, static_cast<double>(quit.nsecsElapsed()) / 1e6);
        state.counters["slowest_quit_ms"] = slowestQuit;
        state.PauseTiming();
        settle();
        state.counters["rows_left"] = static_cast<double>(world.storedRows());
        QElapsedTimer start;
        start.start();
        world.open();
        state.counters["next_start_ms"] = static_cast<double>(start.nsecsElapsed()) / 1e6;
        if (world.context().transcriptCount() != 0) state.SkipWithError("the next start left rows of the deletion");
        world.refill();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuitDuringDeleteEverything)
    ->ArgName("after_ms")
    ->Arg(0)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_InsightsRangeChange(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    Window window(world);
    auto& page = window.insights();
    auto* picker = page.findChild<talvero::uikit::SegmentedControl*>();
    const QString ranges[] = {"30D", "90D", "7D"};
    int next = 0;
    for (auto _ : state) {
        clickSegment(picker, ranges[next]);
        next = (next + 1) % 3;
        settle();  // laid out and painted
    }
}
BENCHMARK(BM_InsightsRangeChange)->Unit(benchmark::kMillisecond);

// A new dictation saved, as happens between two searches; it also makes the
// next search start afresh rather than from one kept before.
void dictateOne() {
    static std::size_t next = kRecords;
    auto values = benchsupport::dictationValues(next++, benchsupport::kPageBenchNow);
    values.createdAt = benchsupport::kPageBenchNow - std::chrono::seconds(1);
    RecordsWorld::shared().context().insert(std::make_shared<talvero::TranscriptRecord>(std::move(values)));
    RecordsWorld::shared().context().save();
}

// From the key to the list laid out and painted.
void searchKey(talvero::ui::HistoryPage& page, Qt::Key key, const QString& text) {
    if (key == Qt::Key_unknown) {
        // Each character with its text, as the keyboard layout delivers it.
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, page.parts().search, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    } else {
        QTest::keyClick(page.parts().search, key);
    }
    page.parts().list->doItemsLayout();
    settle();
}

void BM_HistorySearchFirstKey(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    Window window(world);
    auto& page = window.history();
    const QString keys = QString::fromUtf8("ecmzéq7ü");
    int next = 0;
    std::size_t shown = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer key;
        key.start();
        searchKey(page, Qt::Key_unknown, keys.mid(next, 1));
        slowest = std::max(slowest, key.nsecsElapsed());
        shown += static_cast<std::size_t>(page.parts().list->model()->rowCount());
        state.PauseTiming();
        next = (next + 1) % static_cast<int>(keys.size());
        searchKey(page, Qt::Key_Backspace, {});
        dictateOne();
        settle();
        state.ResumeTiming();
    }
    state.counters["rows_per_key"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
    state.counters["slowest_ms"] = static_cast<double>(slowest) / 1e6;
}
BENCHMARK(BM_HistorySearchFirstKey)->Unit(benchmark::kMillisecond);

void BM_HistorySearchLaterKey(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    Window window(world);
    auto& page = window.history();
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
            searchKey(page, Qt::Key_unknown, word.mid(typed++, 1));
        }
        state.ResumeTiming();
        QElapsedTimer key;
        key.start();
        if (!erasing) {
            searchKey(page, Qt::Key_unknown, word.mid(typed, 1));
            if (++typed == word.size()) erasing = true;
        } else {
            searchKey(page, Qt::Key_Backspace, {});
            if (--typed == 1) erasing = false;
        }
        slowest = std::max(slowest, key.nsecsElapsed());
        shown += static_cast<std::size_t>(page.parts().list->model()->rowCount());
        if (!erasing && typed == 1) {
            state.PauseTiming();
            searchKey(page, Qt::Key_Backspace, {});
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.counters["rows_per_key"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
    state.counters["slowest_ms"] = static_cast<double>(slowest) / 1e6;
}
BENCHMARK(BM_HistorySearchLaterKey)->Unit(benchmark::kMillisecond);

void BM_SaveWithHistoryShown(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    Window window(world);
    window.insights();  // its figures are kept, and follow the save too
    window.history();
    for (auto _ : state) {
        dictateOne();
        settle();  // the page's update and paint
    }
}
BENCHMARK(BM_SaveWithHistoryShown)->Unit(benchmark::kMillisecond);

void BM_ResidentMemory(benchmark::State& state) {
    auto& world = RecordsWorld::shared();
    world.open();
    for (auto _ : state) {
        Window window(world);
        const long opened = benchsets::currentResidentKiB();
        for (const AppSection section : {AppSection::noteTaker, AppSection::settings, AppSection::home}) {
            window.open(section);
        }
        auto& insights = window.insights();
        auto* picker = insights.findChild<talvero::uikit::SegmentedControl*>();
        for (const QString range : {"30D", "90D", "7D"}) {
            clickSegment(picker, range);
            settle();
        }
        auto& history = window.history();
        searchKey(history, Qt::Key_unknown, QString::fromUtf8("café"));
        for (int i = 0; i < 4; ++i) searchKey(history, Qt::Key_Backspace, {});
        const long after = benchsets::currentResidentKiB();
        state.counters["rss_mib"] = static_cast<double>(after) / 1024.0;
        state.counters["added_mib"] = static_cast<double>(after - opened) / 1024.0;
    }
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runPageBenchmarks(argc, argv); }
