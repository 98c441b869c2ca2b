// Dictation overhead: the time from the stop of a 10 s recording to the text
// reaching the insertion, divided by the engine's own processing time for
// it. Real recorder (buffer source), real engine on the English fixture set,
// event loop of a QCoreApplication; insertion, panels and cues are no-ops.
// Live path: one transcribed live segment from the engine's output to the
// insertion and the session record (interpretation, vocabulary fetch,
// cleanup, record append in a store in memory), without the engine.
#include "talvero/AppEnvironment.h"
#include "talvero/AudioRecorder.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"

#include "FrameCode.h"
#include "TestSupport.h"

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/BufferCaptureSource.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;

void pumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Ten seconds of audio with the words spread over it.
std::vector<float> tenSeconds() {
    std::vector<asrtest::CodedFrame> frames(125);
    const std::vector<int> words{10, 11, 1, 2, 3, 4, 7, 1, 8, 9};
    for (std::size_t i = 0; i < words.size(); ++i) frames[5 + i * 12] = {words[i], 1, 0.9F};
    auto audio = asrtest::encodeFrames(frames, 160000);
    audio.resize((audio.size() + 2047) / 2048 * 2048, 0.0f);
    return audio;
}

void BM_DictationOverhead(benchmark::State& state) {
    tvtest::ScratchDir scratch;
    fs::create_directories(scratch / "run");
    fs::create_directories(scratch / "capture");
    ombrisonic::ScopedEnvironment environment({{"XDG_DATA_HOME", (scratch / "data").string()},
                                               {"XDG_CONFIG_HOME", (scratch / "config").string()},
                                               {"XDG_RUNTIME_DIR", (scratch / "run").string()}});
    const fs::path cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
    fs::create_directories(cache);
    fs::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), cache, fs::copy_options::recursive);

    auto timers = std::make_shared<talvero::ManualTimerScheduler>();
    auto clock = std::make_shared<talvero::ManualClock>();
    auto context = std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers);
    auto settings = std::make_shared<talvero::SettingsStore>(
        std::make_shared<talvero::IniUserDefaults>(scratch / "config" / "settings.ini"));
    settings->defaultModelID.set("parakeet-v3");
    settings->liveDictationPreview.set(false);
    auto source = std::make_shared<platform::audio::BufferCaptureSource>(
        platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});

    bool inserted = false;
    talvero::AppEnvironment::Services services;
    services.context = context;
    services.clock = clock;
    services.settings = settings;
    services.permissions = std::make_shared<talvero::PermissionsCenter>(talvero::PermissionsCenter::Services{
        [] { return platform::audio::CaptureAccess::granted; }, {}, {}, {}, {}});
    services.modelStore = talvero::ModelStore::create({context->executor(), {}});
    services.recorder = std::make_shared<talvero::AudioRecorder>(source, clock, scratch / "capture");
    services.engine = std::make_shared<talvero::TranscriptionEngine>();
    services.insertText = [&inserted](const std::string&, bool, bool, const std::optional<std::string>&) {
        inserted = true;
        return talvero::InsertionResult{talvero::InsertionOutcome::inserted, {}, {}};
    };
    services.pendingFolder = scratch / "Pending";
    auto env = talvero::AppEnvironment::make(std::move(services));
    const auto audio = tenSeconds();

    double engineSeconds = 0;
    double stopToInsertSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        inserted = false;
        source->append(audio);
        auto start = env->startRecording(talvero::TranscriptSource::dictation, true, false);
        pumpUntil([&] { return start.isDone(); });
        source->feedAll();
        clock->advance(std::chrono::seconds(10));
        state.ResumeTiming();

        const auto began = std::chrono::steady_clock::now();
        auto stop = env->stopRecording(false);
        pumpUntil([&] { return inserted; });
        const auto ended = std::chrono::steady_clock::now();

        state.PauseTiming();
        pumpUntil([&] { return stop.isDone(); });
        stopToInsertSeconds += std::chrono::duration<double>(ended - began).count();
        engineSeconds += env->lastOutput ? env->lastOutput->processingTime : 0;
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["stop_to_insert_ms"] = stopToInsertSeconds / runs * 1000;
    state.counters["engine_ms"] = engineSeconds / runs * 1000;
    state.counters["overhead_ratio"] = engineSeconds > 0 ? stopToInsertSeconds / engineSeconds : 0;
    // The fixture engine takes milliseconds, so the ratio shows mostly the fixed cost
    // of a stop; this is that cost, which a real model's seconds dwarf.
    state.counters["overhead_ms"] = (stopToInsertSeconds - engineSeconds) / runs * 1000;
}
BENCHMARK(BM_DictationOverhead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_LiveSegmentPath(benchmark::State& state) {
    tvtest::ScratchDir scratch;
    auto timers = std::make_shared<talvero::ManualTimerScheduler>();
    auto clock = std::make_shared<talvero::ManualClock>();
    talvero::AppEnvironment::Services services;
    services.context = std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers);
    services.clock = clock;
    services.settings = std::make_shared<talvero::SettingsStore>(
        std::make_shared<talvero::IniUserDefaults>(scratch / "settings.ini"));
    services.modelStore = talvero::ModelStore::create({services.context->executor(), {}});
    services.container = talvero::ModelContainer::inMemory();
    std::size_t typed = 0;
    services.insertText = [&typed](const std::string& text, bool, bool, const std::optional<std::string>&) {
        typed += text.size();
        return talvero::InsertionResult{talvero::InsertionOutcome::inserted, {}, {}};
    };
    services.frontmostApplication = [] { return talvero::ActiveApplication{"org.example.Editor", "Editor"}; };
    services.pendingFolder = scratch / "Pending";
    auto env = talvero::AppEnvironment::make(std::move(services));
    const talvero::TranscriptionOutput output{"so um the quick brown fox comma jumps over the lazy dog period", 0.9f,
                                              3.0, 0.1, "parakeet-v3"};
    for (auto _ : state) {
        env->processLiveSegment(output, 3.0);
        clock->advance(std::chrono::seconds(3));  // a new session record every 100 segments
    }
    benchmark::DoNotOptimize(typed);
}
BENCHMARK(BM_LiveSegmentPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
