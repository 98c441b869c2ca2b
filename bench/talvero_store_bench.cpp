// Cost of the transcript store on a real file (WAL, full sync on commit):
// saving one new record (insert + a one-row transaction), the whole
// saveTranscriptRecord operation with 30-day retention over 100,000 records
// (the save and the pruning fetch that follows), and the retention fetch
// among 100,000 records, with 1,000 and with none older than the cutoff.
// Each fetch builds its objects afresh, as at launch.

#include "TestSupport.h"
#include "talvero/Clock.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/TranscriptHistory.h"
#include "talvero/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kRecords = 100'000;
constexpr int kOlderThanCutoff = 1'000;
const talvero::WallTime kNow = talvero::WallTime(std::chrono::seconds(1'780'000'000));

std::shared_ptr<talvero::TranscriptRecord> benchRecord(int index, talvero::WallTime createdAt) {
    return std::make_shared<talvero::TranscriptRecord>(talvero::TranscriptRecord::Values{
        talvero::Uuid::random(), "so the meeting moves to friday " + std::to_string(index),
        "So the meeting moves to Friday " + std::to_string(index) + ".", createdAt, 4.2, "auto", "parakeet-v3",
        "dictation", "Text Editor", false, std::nullopt});
}

// 100,000 records, one every 20 s back from now; the oldest 1,000 lie more
// than 30 days back. Written once per process by one container, then opened
// by another, as at launch.
class HundredThousandRecords {
public:
    HundredThousandRecords() {
        {
            auto writer = talvero::ModelContainer::open(file());
            auto& context = writer->mainContext();
            const auto cutoff = *talvero::retentionCutoff(kNow, 30);
            for (int i = 0; i < kRecords - kOlderThanCutoff; ++i) {
                context.insert(benchRecord(i, kNow - std::chrono::seconds(20 * (i + 1))));
            }
            for (int i = 0; i < kOlderThanCutoff; ++i) {
                context.insert(benchRecord(i, cutoff - std::chrono::hours(1 + i)));
            }
            context.save();
        }
        container_ = talvero::ModelContainer::open(file());
    }
    talvero::ModelContext& context() { return container_->mainContext(); }
    static HundredThousandRecords& shared() {
        static HundredThousandRecords store;
        return store;
    }

private:
    std::filesystem::path file() const { return scratch_ / "Vurer.store"; }

    tvtest::ScratchDir scratch_;
    std::unique_ptr<talvero::ModelContainer> container_;
};

void BM_SaveOneRecord(benchmark::State& state) {
    tvtest::ScratchDir scratch;
    auto container = talvero::ModelContainer::open(scratch / "Vurer.store");
    auto& context = container->mainContext();
    int index = 0;
    for (auto _ : state) {
        context.insert(benchRecord(index, kNow + std::chrono::seconds(index)));
        context.save();
        ++index;
    }
}
BENCHMARK(BM_SaveOneRecord)->Unit(benchmark::kMillisecond);

void BM_SaveTranscriptRecordAmong100k(benchmark::State& state) {
    auto& store = HundredThousandRecords::shared();
    talvero::MemoryUserDefaults settings;
    settings.set("retentionDays", 30.0);
    const auto clock = std::make_shared<talvero::ManualClock>(kNow);
    platform::Observable<std::optional<talvero::Uuid>> lastRecordID;
    std::optional<talvero::Uuid> liveSessionRecordID;
    talvero::TranscriptHistory history(
        {store.context(), settings, clock, [] { return std::optional<std::string>("Mail"); }, lastRecordID,
         liveSessionRecordID});
    // Pruned once first, so each timed call's pruning finds nothing, as after any save.
    history.pruneHistory();
    talvero::TranscriptionOutput output{"text", 0.9F, 4.2, 0.3, "parakeet-v3"};
    for (auto _ : state) {
        clock->advance(std::chrono::seconds(1));
        history.saveTranscriptRecord("raw text", "Clean text.", output, talvero::TranscriptSource::dictation, 4.2);
    }
}

void BM_RetentionFetchAmong100k(benchmark::State& state) {
    auto& store = HundredThousandRecords::shared();
    const auto cutoff = state.range(0) == 0 ? kNow - std::chrono::hours(24 * 365 * 10)
                                            : *talvero::retentionCutoff(kNow, 30);
    std::size_t found = 0;
    for (auto _ : state) {
        found = store.context().transcriptsCreatedBefore(cutoff).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["older"] = static_cast<double>(found);
}
// Registered after the pruning benchmark would have emptied the old rows: the fetch runs first.
BENCHMARK(BM_RetentionFetchAmong100k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTranscriptRecordAmong100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
