// The plain figure functions over records held in memory as objects, at
// 10,000 and 100,000 records of about 75 characters: the reference history
// filter per keystroke, a full insights recompute and today's numbers, one
// pass over every record each, so the cost grows linearly. The pages do not
// run these (History keeps a search index, Insights per-day tallies, Home an
// indexed read: ui_records_bench and ui_window_bench measure those); this is
// the baseline they are compared with. And an offscreen paint of the insights
// page (its figures made first).

#include "PageBenchSupport.h"
#include "InsightsFiguresOneByOne.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/pages/HistoryFilter.h"
#include "talvero/pages/HomeMetrics.h"
#include "talvero/pages/InsightsFigures.h"
#include "talvero/ui/InsightsPage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <map>
#include <memory>

namespace {

namespace pages = talvero::pages;


const pages::RecordList& benchRecords(std::size_t count) {
    static std::map<std::size_t, pages::RecordList> made;
    auto& records = made[count];
    if (records.empty()) {
        for (std::size_t i = 0; i < count; ++i) records.push_back(benchsupport::pageBenchRecord(i, false));
        std::sort(records.begin(), records.end(),
                  [](const auto& a, const auto& b) { return a->createdAt.get() > b->createdAt.get(); });
    }
    return records;
}

void BM_HistoryFilterKeystroke(benchmark::State& state) {
    const auto& records = benchRecords(static_cast<std::size_t>(state.range(0)));
    const pages::CalendarHelper calendar(benchsupport::pageBenchDates());
    const pages::HistoryFilter filter{"café", std::nullopt, 30};
    for (auto _ : state) benchmark::DoNotOptimize(pages::filterHistory(records, filter, calendar));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistoryFilterKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsightsRecompute(benchmark::State& state) {
    const auto& records = benchRecords(static_cast<std::size_t>(state.range(0)));
    const pages::CalendarHelper calendar(benchsupport::pageBenchDates());
    for (auto _ : state) {
        benchsupport::computeInsightsOneByOne(records, calendar, benchsupport::kPageBenchNow);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsightsRecompute)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HomeMetrics(benchmark::State& state) {
    const auto& records = benchRecords(static_cast<std::size_t>(state.range(0)));
    const pages::CalendarHelper calendar(benchsupport::pageBenchDates());
    for (auto _ : state) benchmark::DoNotOptimize(pages::computeHomeMetrics(records, calendar));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HomeMetrics)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsightsPagePaint(benchmark::State& state) {
    auto container = talvero::ModelContainer::inMemory();
    auto& context = container->mainContext();
    for (std::size_t i = 0; i < static_cast<std::size_t>(state.range(0)); ++i) context.insert(benchsupport::pageBenchRecord(i, false));
    context.save();
    talvero::ui::PageServices services;
    services.context = &context;
    services.dates = benchsupport::pageBenchDates();
    talvero::ui::InsightsPage page(services);
    page.resize(1240, 1100);
    page.show();
    while (page.showsPendingState()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QApplication::processEvents();
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        page.render(&painter);
    }
}
BENCHMARK(BM_InsightsPagePaint)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runPageBenchmarks(argc, argv); }
