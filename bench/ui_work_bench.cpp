// The tool pages' per-redraw work: the style preview of the sample in each
// mode (the dictation's own cleanup plus the vocabulary) and the vocabulary
// page's search over 5,000 entries (case folding over NFC forms per entry).

#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/pages/StyleModel.h"
#include "talvero/pages/VocabularyModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace pages = talvero::pages;

void BM_StylePreview(benchmark::State& state) {
    const auto mode = static_cast<talvero::CleanupMode>(state.range(0));
    const std::vector<talvero::VocabularyRule> vocabulary{{"launch", "Launch v2", true}, {"Maren", "Marenka", false}};
    const std::string sample = pages::StyleModel::kSample;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            pages::StyleModel::previewText(sample, mode, talvero::CustomCleanupRules::defaults(), vocabulary));
    }
    state.SetLabel(std::string(talvero::rawValue(mode)));
}
BENCHMARK(BM_StylePreview)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_VocabularyFilter(benchmark::State& state) {
    auto container = talvero::ModelContainer::inMemory();
    auto& context = container->mainContext();
    const auto start = std::chrono::system_clock::now();
    for (int i = 0; i < 5000; ++i) {
        talvero::VocabularyEntry::Values values;
        values.id = talvero::Uuid::random();
        values.term = "Términø " + std::to_string(i) + (i % 7 == 0 ? " Kubernetes" : " Maren");
        values.createdAt = start + std::chrono::seconds(i);
        context.insert(std::make_shared<talvero::VocabularyEntry>(std::move(values)));
    }
    context.save();
    pages::VocabularyModel model(context, "en_US");
    model.search = "KUBER";
    for (auto _ : state) benchmark::DoNotOptimize(model.filteredEntries());
    state.SetLabel(std::to_string(model.filteredEntries().size()) + " of 5000 match");
}
BENCHMARK(BM_VocabularyFilter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
