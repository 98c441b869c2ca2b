// The history and insights pages alone (each built by itself, not in the
// window: opening them there is ui_window_bench's, the window's other uses
// ui_records_bench's), over a real store file of 100,000 dictations of about
// 600 characters (DictationRecords.h), each page's index made first (waited
// for): one search keystroke, from the key (QTest, in the search box) to the
// list laid out again (typing "café m" and erasing it, key by key), and one
// insights recompute (a click on 30D and 90D in turn: figures and cards, then
// painted; recompute_ms is without the paint).
// History's index made on its own thread from a snapshot of the store, to
// ready (what a search typed at a first visit waits for).
// Then the insights figures alone over the same records (90 days): the page's
// sum of its per-day tallies, and the plain functions over every record (all
// of them as objects: what the pages no longer do).

#include "DictationRecords.h"
#include "InsightsFiguresOneByOne.h"
#include "PageBenchSupport.h"
#include "TestSupport.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/pages/HistoryIndex.h"
#include "talvero/pages/InsightsDays.h"
#include "talvero/pages/InsightsFigures.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/InsightsPage.h"
#include "talvero/uikit/SegmentedControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace pages = talvero::pages;

constexpr std::size_t kRecords = 100'000;

// Written once per process, then opened again, as at launch.
class BenchStore {
public:
    BenchStore() {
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
        container_ = talvero::ModelContainer::open(file());
    }
    static BenchStore& shared() {
        static BenchStore store;
        return store;
    }
    talvero::ModelContext& context() { return container_->mainContext(); }
    talvero::ui::PageServices services() {
        talvero::ui::PageServices services;
        services.context = &container_->mainContext();
        services.dates = benchsupport::pageBenchDates();
        return services;
    }

private:
    std::filesystem::path file() const { return scratch_ / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
    std::unique_ptr<talvero::ModelContainer> container_;
};

// Runs the event loop until `done` (a few minutes at most).
void waitUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 300'000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

void BM_HistorySearchKeystroke(benchmark::State& state) {
    auto& store = BenchStore::shared();
    talvero::ui::HistoryPage page(store.services());
    page.resize(1200, 900);
    page.show();
    waitUntil([&page] { return page.model().ready(); });
    QApplication::processEvents();
    QLineEdit* search = page.parts().search;
    const QString word = QString::fromUtf8("café m");
    int typed = 0;
    bool erasing = false;
    std::size_t shown = 0;
    for (auto _ : state) {
        if (!erasing) {
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, word.mid(typed, 1), Qt::NoModifier);
            if (++typed == word.size()) erasing = true;
        } else {
            QTest::keyClick(search, Qt::Key_Backspace);
            if (--typed == 0) erasing = false;
        }
        page.parts().list->doItemsLayout();
        QApplication::processEvents();
        shown += static_cast<std::size_t>(page.parts().list->model()->rowCount());
    }
    state.counters["rows_per_key"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HistorySearchKeystroke)->Unit(benchmark::kMillisecond);

// History's index made from a snapshot on its own thread, as at the page's
// first visit: from the start to the index ready on the main thread (what a
// search typed at once waits for).
void BM_HistoryIndexMade(benchmark::State& state) {
    auto& store = BenchStore::shared();
    for (auto _ : state) {
        pages::HistoryIndex index(store.context());
        waitUntil([&index] { return index.ready(); });
        benchmark::DoNotOptimize(index.index().size());
    }
}
BENCHMARK(BM_HistoryIndexMade)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_InsightsRangeRecompute(benchmark::State& state) {
    auto& store = BenchStore::shared();
    talvero::ui::InsightsPage page(store.services());
    page.resize(1240, 1100);
    page.show();
    waitUntil([&page] { return !page.showsPendingState(); });
    QApplication::processEvents();
    auto* picker = page.findChild<talvero::uikit::SegmentedControl*>();
    bool longRange = false;
    QElapsedTimer clock;
    qint64 recomputing = 0;
    for (auto _ : state) {
        longRange = !longRange;
        // 30D or 90D: the second or third of three segments.
        const int segment = longRange ? 2 : 1;
        const QPoint at((2 * segment + 1) * picker->width() / 6, picker->height() / 2);
        clock.start();
        QTest::mouseClick(picker, Qt::LeftButton, {}, at);
        recomputing += clock.nsecsElapsed();
        QApplication::processEvents();  // the new cards laid out and painted
        // The old cards go, as the running event loop would delete them.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Figures and cards only, without the paint.
    state.counters["recompute_ms"] = static_cast<double>(recomputing) / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InsightsRangeRecompute)->Unit(benchmark::kMillisecond);

void BM_InsightsFiguresFromDays(benchmark::State& state) {
    pages::InsightsDays days(BenchStore::shared().context(), benchsupport::pageBenchDates());
    waitUntil([&days] { return days.ready(); });
    for (auto _ : state) benchmark::DoNotOptimize(days.summary(90));
}
BENCHMARK(BM_InsightsFiguresFromDays)->Unit(benchmark::kMillisecond);

void BM_InsightsFiguresPlain(benchmark::State& state) {
    const auto records = BenchStore::shared().context().transcriptsNewestFirst();
    const pages::CalendarHelper calendar(benchsupport::pageBenchDates());
    for (auto _ : state) {
        benchsupport::computeInsightsOneByOne(records, calendar, benchsupport::kPageBenchNow);
    }
}
BENCHMARK(BM_InsightsFiguresPlain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runPageBenchmarks(argc, argv); }
