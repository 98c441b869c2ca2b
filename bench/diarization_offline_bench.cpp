// A whole recording through the tone-voice fixture models, from memory and from
// a real file on disk, then the clustering of a whole recording: the
// centroid-linkage core at the embedding counts long recordings reach (3 local
// speakers per 2 s window, so a 3 h file gives up to 16,200), and VBx over
// 128-value PLDA features.

#include <benchmark/benchmark.h>

#include "DiarizationVoices.h"
#include "PeakMemory.h"
#include "VoiceSampleSource.h"
#include "TestSupport.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerManager.h"
#include "ombrisonic/diarization/offline/clustering/AHCClustering.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/ml/Model.h"
#include "ombrisonic/diarization/offline/clustering/CentroidLinkage.h"
#include "ombrisonic/diarization/offline/clustering/VBxClustering.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Unit vectors scattered around a handful of speaker directions.
std::vector<double> speakerLikeRows(std::size_t n, std::size_t d, std::size_t speakers) {
    std::uint64_t state = 42;
    const auto uniform = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    };
    std::vector<double> centres(speakers * d);
    for (auto& x : centres) x = uniform();
    std::vector<double> rows(n * d);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t s = i % speakers;
        double norm = 0.0;
        for (std::size_t k = 0; k < d; ++k) {
            rows[i * d + k] = centres[s * d + k] + 0.3 * uniform();
            norm += rows[i * d + k] * rows[i * d + k];
        }
        for (std::size_t k = 0; k < d; ++k) rows[i * d + k] /= std::sqrt(norm);
    }
    return rows;
}

// The three tone voices in turns of 3.5 to 4.5 s with 0.6 s pauses, every
// fourth overlapping the previous by 1 s, for `seconds`.
std::vector<dltest::VoiceTurn> voiceTurns(std::int64_t seconds) {
    std::vector<dltest::VoiceTurn> turns;
    double previousEnd = 0.0;
    for (int i = 0;; ++i) {
        const double start = i % 4 == 3 ? previousEnd - 1.0 : previousEnd + 0.6;
        const double end = start + 3.5 + 0.5 * (i % 3);
        if (end > static_cast<double>(seconds)) break;
        turns.push_back({i % 3, std::llround(start * 16000), std::llround(end * 16000)});
        previousEnd = end;
    }
    return turns;
}

// A manager holding the tone-voice fixture models; `all` lists them for their run statistics.
struct VoiceDiarizer {
    VoiceDiarizer() {
        const auto load = [](const char* name) {
            return platform::ml::Model::load(tvtest::fixturePath(std::string("diarization/offline/voices/") + name));
        };
        ombrisonic::OfflineDiarizerModels models;
        models.segmentationModel = load("Segmentation.onnx");
        models.fbankModel = load("FBank.onnx");
        models.embeddingModel = load("Embedding.onnx");
        models.pldaRhoModel = load("PldaRho.onnx");
        models.pldaPsi.assign(128, 1.0);
        all = {models.segmentationModel, models.fbankModel, models.embeddingModel, models.pldaRhoModel};
        manager.initialize(models);
    }

    ombrisonic::OfflineDiarizerManager manager{ombrisonic::OfflineDiarizerConfig::defaultConfig()};
    std::vector<std::shared_ptr<const platform::ml::Model>> all;
};

// Runs `process` once per iteration and reports its real-time factor, the
// share of the time inside the models and in each stage, the speakers found
// and the process's peak resident memory; returns the last run's seconds.
template <class Process>
double reportWholeRecording(benchmark::State& state, double seconds, VoiceDiarizer& diarizer, Process process) {
    double total = 0.0;
    double inModels = 0.0;
    std::size_t speakers = 0;
    ombrisonic::PipelineTimings timings;
    for (auto _ : state) {
        for (const auto& model : diarizer.all) model->resetRunStatistics();
        const auto started = std::chrono::steady_clock::now();
        const auto result = process();
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        inModels = 0.0;
        for (const auto& model : diarizer.all) {
            inModels += std::chrono::duration<double>(model->runStatistics().time).count();
        }
        timings = *result.timings;
        speakers = result.speakerDatabase ? result.speakerDatabase->size() : 0;
        benchmark::DoNotOptimize(result.segments.data());
    }
    state.counters["rtf"] = total / seconds;
    state.counters["modelShare"] = inModels / total;
    state.counters["segmentationShare"] = timings.segmentationSeconds / total;
    state.counters["embeddingShare"] = timings.embeddingExtractionSeconds / total;
    state.counters["clusteringShare"] = timings.speakerClusteringSeconds / total;
    state.counters["postShare"] = timings.postProcessingSeconds / total;
    state.counters["speakers"] = static_cast<double>(speakers);
    state.counters["peak_MB"] = benchsets::peakResidentMiB();
    return total;
}

// A whole recording of the three tone voices through the manager and the
// tone-voice fixture models, made on demand as the diarizer reads it (no
// file). Counters as reportWholeRecording's (run one length per process for
// that length's own peak: --benchmark_filter=BM_WholeFile/3600/).
void BM_WholeFile(benchmark::State& state) {
    const auto seconds = state.range(0);
    const auto source = std::make_shared<benchsets::VoiceSampleSource>(voiceTurns(seconds), seconds * 16000);
    VoiceDiarizer diarizer;
    reportWholeRecording(state, static_cast<double>(seconds), diarizer,
                         [&] { return diarizer.manager.process(source, 0.0); });
}
BENCHMARK(BM_WholeFile)->Arg(600)->Arg(3600)->Arg(10800)->Unit(benchmark::kSecond)->Iterations(1);

// The same recording as a real file on disk, through the file entry
// (OfflineDiarizerManager::process(path)): range(1) 0 is a 16 kHz 16-bit WAV,
// read in place, 1 a FLAC file, decoded into a temporary float file first
// (without a name, in this process's folder under the cache folder, which is
// a scratch folder on disk, as a user's is; the runtime folder, memory on a
// user's desktop, is left as it is, so audio put there would show as memory).
// Both are written from the voices a second at a time into a scratch folder
// at start and removed at the end. Counters as reportWholeRecording's, the
// conversion in `loadShare`; run one per process for its own peak:
// --benchmark_filter=BM_WholeFileFromDisk/10800/1/.
void BM_WholeFileFromDisk(benchmark::State& state) {
    const auto seconds = state.range(0);
    const bool flac = state.range(1) == 1;
    tvtest::ScratchDir scratch;
    const ombrisonic::ScopedEnvironment environment({{"XDG_CACHE_HOME", (scratch / "cache").string()}});
    const auto path = scratch / (flac ? "recording.flac" : "recording.wav");
    {
        const benchsets::VoiceSampleSource voices(voiceTurns(seconds), seconds * 16000);
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = flac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            state.SkipWithError("cannot write the recording");
            return;
        }
        std::vector<float> second(16000);
        for (std::int64_t s = 0; s < seconds; ++s) {
            voices.copySamples(second.data(), s * 16000, 16000);
            sf_writef_float(file, second.data(), 16000);
        }
        sf_close(file);
    }
    VoiceDiarizer diarizer;
    double loading = 0.0;
    const double total = reportWholeRecording(state, static_cast<double>(seconds), diarizer, [&] {
        auto result = diarizer.manager.process(path);
        loading = result.timings->audioLoadingSeconds;
        return result;
    });
    state.counters["loadShare"] = loading / total;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WholeFileFromDisk)
    ->Args({600, 0})
    ->Args({600, 1})
    ->Args({10800, 0})
    ->Args({10800, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_CentroidLinkage(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::size_t d = 256;
    const auto rows = speakerLikeRows(n, d, 8);
    std::vector<double> linkage(4 * (n - 1));
    for (auto _ : state) {
        const auto status = fastcluster_compute_centroid_linkage(rows.data(), n, d, linkage.data(), linkage.size());
        benchmark::DoNotOptimize(status);
    }
    state.counters["embeddings"] = static_cast<double>(n);
}
BENCHMARK(BM_CentroidLinkage)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16200)->Unit(benchmark::kSecond)->Iterations(1);

void BM_VBx(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::size_t d = 128;
    const auto flat = speakerLikeRows(n, d, 8);
    std::vector<std::vector<double>> features(n);
    std::vector<std::int64_t> labels(n);
    for (std::size_t i = 0; i < n; ++i) {
        features[i].assign(flat.begin() + static_cast<long>(i * d), flat.begin() + static_cast<long>(i * d + d));
        labels[i] = static_cast<std::int64_t>(i % 12);
    }
    ombrisonic::VBxClustering vbx;
    vbx.psi.assign(d, 1.0);
    vbx.config.vbx.convergenceTolerance = 0.0;  // every iteration runs
    for (auto _ : state) benchmark::DoNotOptimize(vbx.cluster(features, labels));
}
BENCHMARK(BM_VBx)->Arg(2000)->Arg(16200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
