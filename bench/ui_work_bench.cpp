// The tool pages' per-redraw work: the style preview of the sample in each
// mode (the dictation's own cleanup plus the vocabulary) and the vocabulary
// page's search over 5,000 entries (case folding over NFC forms per entry).
// The transcribe page's import of a 200 MB file: the longest wait between
// two turns of the event loop while it runs, and the private copy's time
// over std::filesystem::copy_file of the same file. The install of the
// fixture model set from a fake hub on 127.0.0.1: the longest wait between
// two turns of the event loop while it downloads and checks.

#include "talvero/AppEnvironment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/AudioImport.h"
#include "talvero/pages/StyleModel.h"
#include "talvero/pages/TranscribeModel.h"
#include "talvero/pages/VocabularyModel.h"

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"
#include "talvero/ModelDescriptor.h"

#include <HubFixture.h>
#include <TestSupport.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace pages = talvero::pages;

// Each run gets one mode: the benchmark argument is cast straight to CleanupMode, so the numbers
// registered below must be valid values of that enum. The sample and the rules are built before
// the loop, so their construction stays out of the timed part.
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
// DenseRange includes both ends, so this registers four runs, with arguments 0, 1, 2 and 3. A mode
// with a value outside that range is not measured until the range is widened.
BENCHMARK(BM_StylePreview)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The entries are inserted and saved before the loop, so only the filtering is timed.
// DoNotOptimize keeps the compiler from dropping a result that nothing else reads.
void BM_VocabularyFilter(benchmark::State& state) {
    auto container = talvero::ModelContainer::inMemory();
    auto& context = container->mainContext();
    const auto start = std::chrono::system_clock::now();
    for (int i = 0; i < 5000; ++i) {
        talvero::VocabularyEntry::Values values;
        values.id = talvero::Uuid::random();
        // Every seventh entry carries the word searched for: i = 0, 7, ... 4998, which makes 715
        // of the 5,000 terms. The accented letters give the folding non-ASCII text to work on in
        // every term.
        values.term = "Términø " + std::to_string(i) + (i % 7 == 0 ? " Kubernetes" : " Maren");
        values.createdAt = start + std::chrono::seconds(i);
        context.insert(std::make_shared<talvero::VocabularyEntry>(std::move(values)));
    }
    context.save();
    pages::VocabularyModel model(context, "en_US");
    // Upper case against "Kubernetes" in the terms, so a match depends on case folding.
    model.search = "KUBER";
    for (auto _ : state) benchmark::DoNotOptimize(model.filteredEntries());
    // Filters once more after the timed loop, just to put the match count in the label; a changed
    // count shows that the work measured has changed too.
    state.SetLabel(std::to_string(model.filteredEntries().size()) + " of 5000 match");
}
BENCHMARK(BM_VocabularyFilter)->Unit(benchmark::kMillisecond);

constexpr std::size_t kImportBytes = 200u * 1000 * 1000;

// A 200 MB file of varied bytes (named like audio; its content is never decoded here).
std::filesystem::path writeImportSource(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "Long interview.wav";
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    // Keeps the low byte of the shifted product, so the pattern is the same in every run: i = 0
    // gives 0, i = 1 gives the byte 187.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The size is not a multiple of the 1,048,576-byte block: 190 full blocks make 199,229,440
    // bytes and the 191st write is cut to the remaining 770,560. The subtraction cannot wrap,
    // since the loop condition keeps written below kImportBytes.
    for (std::size_t written = 0; written < kImportBytes; written += block.size()) {
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kImportBytes - written)));
    }
    // The stream is closed as the function returns, so its buffered bytes are flushed before the
    // caller opens the file.
    return file;
}

// Made on the first call and shared afterwards, since Qt allows one application object at a time.
// QCoreApplication keeps references to argc and argv, which is why they are static as well.
// Benchmarks that run the event loop call this first.
QCoreApplication& benchApplication() {
    static int argc = 1;
    static char name[] = "ui_work_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Runs the event loop until `done`, returning the longest wait between two turns (ms).
template <typename Done>
double longestEventLoopGap(Done done) {
    // Timing starts here, so the wait before the first turn counts, but work the caller did before
    // this call does not.
    auto last = std::chrono::steady_clock::now();
    double gap = 0;
    QTimer turns;
    // A zero interval makes the timer due on every pass of the loop, so the time between two
    // timeouts is how long other work held the thread. Turns at 0, 2 and 9 ms give a gap of 7.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        gap = std::max(gap, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    // The loop below polls without sleeping and has no time limit, so `done` must become true
    // through work that is already under way or that these events carry out.
    turns.start();
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return gap;
}

void BM_ImportEventLoopGap(benchmark::State& state) {
    benchApplication();
    tvtest::ScratchDir scratch;
    const std::filesystem::path source = writeImportSource(scratch.path());
    std::filesystem::create_directories(scratch.path() / "copies");
    auto context = std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(),
                                                          std::make_shared<talvero::ManualTimerScheduler>(), 2);
    talvero::AppEnvironment::Services services;
    services.context = context;
    services.settings = std::make_shared<talvero::SettingsStore>(
        std::make_shared<talvero::IniUserDefaults>(scratch.path() / "settings.ini"));
    services.modelStore = talvero::ModelStore::create({context->executor(), {}});
    services.engine = std::make_shared<talvero::TranscriptionEngine>();
    services.container = talvero::ModelContainer::inMemory();
    auto env = talvero::AppEnvironment::make(std::move(services));
    pages::TranscribeModel model(env, {{}, {}, scratch.path() / "copies", {}});

    double longestGap = 0;
    double importTime = 0;
    for (auto _ : state) {
        // Puts the state back to idle so that each import starts from the same point.
        env->state.set(talvero::RecordingState::idle());
        const auto start = std::chrono::steady_clock::now();
        model.importFile(source);
        longestGap = std::max(longestGap, longestEventLoopGap([&] { return model.lastImport().isDone(); }));
        // Unlike the gap, this covers the importFile call itself as well as the wait for its
        // result.
        importTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["import_s"] = importTime / static_cast<double>(state.iterations());
    state.SetLabel("200 MB import, copy on a worker");
}
BENCHMARK(BM_ImportEventLoopGap)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ImportCopyOverCopyFile(benchmark::State& state) {
    tvtest::ScratchDir scratch;
    const std::filesystem::path source = writeImportSource(scratch.path());
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        const std::filesystem::path copy = pages::copyForTranscription(source, scratch.path(), pages::kImportCopyPrefix);
        const auto b = std::chrono::steady_clock::now();
        // copy_file without options fails if the target exists, so plain.wav has to be removed at
        // the end of every iteration.
        std::filesystem::copy_file(source, scratch.path() / "plain.wav");
        const auto c = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(b - a).count();
        plain += std::chrono::duration<double>(c - b).count();
        // Both removals come after the last timestamp, so they count in neither total, though the
        // benchmark's own time per iteration includes them.
        pages::removeImportCopy(copy);
        std::filesystem::remove(scratch.path() / "plain.wav");
    }
    // A ratio of totals, so the iteration count cancels out: 0.6 s against 0.5 s gives 1.2.
    state.counters["import_over_copy_file"] = ours / plain;
    state.counters["import_s"] = ours / static_cast<double>(state.iterations());
    state.counters["copy_file_s"] = plain / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImportCopyOverCopyFile)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ModelInstallEventLoopGap(benchmark::State& state) {
    benchApplication();
    const ombrisonic::AsrModelVersion version = ombrisonic::AsrModelVersion::v3;
    std::map<std::string, std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(tvtest::fixturePath("asr/" + version.repo().folderName()))) {
        files[entry.path().filename().string()] = dltest::readFile(entry.path());
    }
    dltest::FakeHub hub;
    dltest::publishFiles(hub, version.repo().remotePath(), "main", files);
    // This row must describe the same model set as `version` above, because the hub holds just the
    // files published from that folder.
    const talvero::ModelDescriptor& row = *talvero::ModelDescriptor::find("parakeet-v3");

    double longestGap = 0;
    for (auto _ : state) {
        tvtest::ScratchDir scratch;  // a fresh models folder each time
        // Set before the store is created and kept until the iteration ends. Locals are destroyed
        // in reverse order, so the store goes first, then these variables, then the scratch folder
        // they point to.
        ombrisonic::ScopedEnvironment environment{
            {{"REGISTRY_URL", hub.baseURL()}, {"XDG_DATA_HOME", scratch.path().string()}}};
        auto store = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
        // The callback holds this by reference, which works because the wait below does not return
        // until it has been set.
        bool finished = false;
        store->install(row, [&] { finished = true; });
        longestGap = std::max(longestGap, longestEventLoopGap([&] { return finished; }));
        if (!store->installState(row).isInstalled()) state.SkipWithError("the fixture set did not install");
    }
    state.counters["longest_gap_ms"] = longestGap;
    state.SetLabel("fixture set from a fake hub on 127.0.0.1");
}
BENCHMARK(BM_ModelInstallEventLoopGap)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
