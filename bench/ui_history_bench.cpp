// The history and insights pages over a real store file of 100,000
// transcripts with distinct texts (some with accents and dashes), as the user
// meets them: one search keystroke, from the key event to the list laid out
// again (typing "café m" and erasing it, key by key), and one insights
// recompute (a range change, 30 and 90 days in turn: figures and cards, then
// painted; recompute_ms is without the paint).
// Then the insights figures alone over the same records (90 days): the page's
// sum of its per-day tallies, and the plain functions over every record.

#include "PageBenchSupport.h"
#include "TestSupport.h"
#include "InsightsFiguresOneByOne.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/pages/InsightsDays.h"
#include "talvero/pages/InsightsFigures.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/InsightsPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <chrono>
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
            for (std::size_t i = 0; i < kRecords; ++i) writer->mainContext().insert(benchsupport::pageBenchRecord(i, true));
            writer->mainContext().save();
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

void BM_HistorySearchKeystroke(benchmark::State& state) {
    auto& store = BenchStore::shared();
    talvero::ui::HistoryPage page(store.services());
    page.resize(1200, 900);
    page.show();
    QApplication::processEvents();
    QLineEdit* search = page.parts().search;
    const QString word = QString::fromUtf8("café m");
    int typed = 0;
    bool erasing = false;
    std::size_t shown = 0;
    for (auto _ : state) {
        if (!erasing) {
            benchsupport::typeKey(search, 0, word.mid(typed, 1));
            if (++typed == word.size()) erasing = true;
        } else {
            benchsupport::typeKey(search, Qt::Key_Backspace, QString());
            if (--typed == 0) erasing = false;
        }
        page.parts().list->doItemsLayout();
        QApplication::processEvents();
        shown += static_cast<std::size_t>(page.parts().list->model()->rowCount());
    }
    state.counters["rows_per_key"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HistorySearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_InsightsRangeRecompute(benchmark::State& state) {
    auto& store = BenchStore::shared();
    talvero::ui::InsightsPage page(store.services());
    page.resize(1240, 1100);
    page.show();
    QApplication::processEvents();
    bool longRange = false;
    QElapsedTimer clock;
    qint64 recomputing = 0;
    for (auto _ : state) {
        longRange = !longRange;
        clock.start();
        page.setRangeDays(longRange ? 90 : 30);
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
    const pages::InsightsDays days(BenchStore::shared().context(), benchsupport::pageBenchDates());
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
