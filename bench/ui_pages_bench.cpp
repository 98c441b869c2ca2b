// The pages' figures over large stores: history filtering per keystroke, a
// full insights recompute and today's numbers, at 10,000 and 100,000 records
// (the pages keep no index or cache, so the cost should grow linearly), and an
// offscreen paint of the insights page.

#include "InsightsFiguresOneByOne.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/pages/HistoryFilter.h"
#include "talvero/pages/HomeMetrics.h"
#include "talvero/pages/InsightsFigures.h"
#include "talvero/ui/InsightsPage.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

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

// 2026-03-31 10:00 in Berlin.
const pages::TimePoint kBenchNow{std::chrono::seconds(1774944000)};

pages::DateEnvironment benchDates() { return {"en_US", "Europe/Berlin", [] { return kBenchNow; }}; }

std::shared_ptr<talvero::TranscriptRecord> benchRecord(std::size_t i) {
    static const char* const texts[] = {
        "Can you send the launch notes to Maren before Friday? I want one more pass.",
        "Meet at the café at noon and bring the printed agenda for the review.",
        "Fix the flaky test in the download module and rerun the whole suite tonight.",
        "Dear Jonas, thank you for the quick answer — that works for me.",
    };
    static const char* const apps[] = {"Slack", "Mail", "Terminal", "iPhone companion", "Notes", ""};
    static const char* const sources[] = {"dictation", "live", "note", "file", "dictation"};
    static const char* const languages[] = {"auto", "en", "de", "EN"};
    talvero::TranscriptRecord::Values values;
    values.id = talvero::Uuid::random();
    values.text = texts[i % 4];
    values.rawText = std::string("um ") + texts[(i + 1) % 4];
    values.createdAt = kBenchNow - std::chrono::minutes(static_cast<long long>(i * 7 % (60 * 24 * 120)));
    values.duration = 3.0 + static_cast<double>(i % 40);
    values.language = languages[i % 4];
    values.sourceRaw = sources[i % 5];
    values.appName = std::string(apps[i % 6]);
    return std::make_shared<talvero::TranscriptRecord>(std::move(values));
}

const pages::RecordList& benchRecords(std::size_t count) {
    static std::map<std::size_t, pages::RecordList> made;
    auto& records = made[count];
    if (records.empty()) {
        for (std::size_t i = 0; i < count; ++i) records.push_back(benchRecord(i));
        std::sort(records.begin(), records.end(),
                  [](const auto& a, const auto& b) { return a->createdAt.get() > b->createdAt.get(); });
    }
    return records;
}

void BM_HistoryFilterKeystroke(benchmark::State& state) {
    const auto& records = benchRecords(static_cast<std::size_t>(state.range(0)));
    const pages::CalendarHelper calendar(benchDates());
    const pages::HistoryFilter filter{"café", std::nullopt, 30};
    for (auto _ : state) benchmark::DoNotOptimize(pages::filterHistory(records, filter, calendar));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistoryFilterKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsightsRecompute(benchmark::State& state) {
    const auto& records = benchRecords(static_cast<std::size_t>(state.range(0)));
    const pages::CalendarHelper calendar(benchDates());
    for (auto _ : state) {
        benchsupport::computeInsightsOneByOne(records, calendar, kBenchNow);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsightsRecompute)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HomeMetrics(benchmark::State& state) {
    const auto& records = benchRecords(static_cast<std::size_t>(state.range(0)));
    const pages::CalendarHelper calendar(benchDates());
    for (auto _ : state) benchmark::DoNotOptimize(pages::computeHomeMetrics(records, calendar));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HomeMetrics)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsightsPagePaint(benchmark::State& state) {
    auto container = talvero::ModelContainer::inMemory();
    auto& context = container->mainContext();
    for (std::size_t i = 0; i < static_cast<std::size_t>(state.range(0)); ++i) context.insert(benchRecord(i));
    context.save();
    talvero::ui::PageServices services;
    services.context = &context;
    services.dates = benchDates();
    talvero::ui::InsightsPage page(services);
    page.resize(1240, 1100);
    page.show();
    QApplication::processEvents();
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        page.render(&painter);
    }
}
BENCHMARK(BM_InsightsPagePaint)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    talvero::uikit::registerKitFonts();
    talvero::uikit::Motion::setAnimationsEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
