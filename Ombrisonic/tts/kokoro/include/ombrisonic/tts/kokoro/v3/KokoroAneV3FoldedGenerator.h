#pragma once
// The folded generator: one model per frame bucket that runs the waveform
// generator on overlapping slices ("folds") of an utterance side by side in
// the batch dimension, then a fixed inverse STFT on the CPU. Immutable once
// loaded and shared read-only; the static helpers are pure.

#include "ombrisonic/tts/kokoro/KokoroAneVariant.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic {

class KokoroAneV3FoldedGenerator {
public:
    // Counted in x_pre frames (two per acoustic frame).
    struct Geometry {
        std::int64_t rows = 0;  // folds per pass
        std::int64_t core = 0;  // frames each fold owns; rows * core = 2 * bucket
        std::int64_t halo = 0;  // context on each side
        std::int64_t width() const noexcept { return core + 2 * halo; }
        bool operator==(const Geometry&) const = default;
    };

    // Operations per preferred device of a package's compute plan.
    struct Placement {
        std::int64_t neuralEngine = 0;
        std::int64_t gpu = 0;
        std::int64_t cpu = 0;
        std::int64_t other = 0;
        std::int64_t unplaced = 0;
        bool operator==(const Placement&) const = default;
    };
    struct PlacementKey {
        std::int64_t bytes = 0;
        std::string operatingSystem;
        std::string hardware;
        bool operator==(const PlacementKey&) const = default;
    };
    struct PlacementRecord {
        PlacementKey key;
        Placement placement;
        bool operator==(const PlacementRecord&) const = default;
    };
    // A package that would not run on the Neural Engine. what() is package + " " + reason.
    class PlacementRefusal : public std::runtime_error {
    public:
        PlacementRefusal(std::string package, std::string reason);
        const std::string& package() const noexcept { return package_; }
        const std::string& reason() const noexcept { return reason_; }

    private:
        std::string package_;
        std::string reason_;
    };
    // Where placements come from. The runtime here has no compute plan, so in
    // production there is none and every package is accepted unmeasured.
    struct PlacementPlanner {
        // Throws when no plan can be made; platform::CancellationError when stopped.
        std::function<Placement(const std::filesystem::path& compiledModel, platform::ml::ComputeUnits units,
                                std::stop_token stop)>
            measure;
        std::function<std::string()> operatingSystem;  // version string; uname by default
        std::function<std::string()> hardware;         // hardware model; uname machine by default
    };

    static constexpr const char* packagePrefix = "KokoroGeneratorFold_";
    static constexpr const char* placementCacheName = "placement-cache.json";
    static constexpr std::int64_t haloFrames = 10;

    // Loads every listed bucket's package from the fold directory and checks
    // its eight inputs against the bucket's geometry. Throws KokoroAneV3Error
    // or the loader's error; nothing partial is kept.
    KokoroAneV3FoldedGenerator(const std::filesystem::path& foldDirectory, const std::vector<std::int64_t>& buckets);

    const std::map<std::int64_t, std::shared_ptr<platform::ml::Model>>& models() const noexcept { return models_; }
    const std::map<std::int64_t, Geometry>& geometries() const noexcept { return geometries_; }
    const std::map<std::int64_t, std::filesystem::path>& compiledURLs() const noexcept { return compiledURLs_; }

    // Nothing when the flag is off, the variant is Mandarin or the feature is
    // switched off; OMBRISONIC_KOKORO_FOLD_DIR when set; release/"fold" for
    // English, Spanish and French; nothing for Japanese.
    static std::optional<std::filesystem::path> resolveFoldDirectory(const std::filesystem::path& releaseDirectory,
                                                                     KokoroAneVariant variant, bool flag);
    // OMBRISONIC_KOKORO_FOLDED_GENERATOR: off only for 0, false, off, no (trimmed, any case).
    static bool isEnabled();
    // Buckets of "KokoroGeneratorFold_<F>.onnx" files, ascending; never fails.
    static std::vector<std::int64_t> discoverBuckets(const std::filesystem::path& directory);
    static std::optional<Geometry> geometry(std::int64_t frames);

    // --- one pass ---
    // Features [1, 512, 2T], har 22 x (120T + 1) channel-major, 128 style
    // values; gives the eight Float16 fold inputs. Throws invalidInput
    // "Folded generator holds ..." when they do not fit the geometry.
    static platform::ml::FeatureDictionary makeInputs(const platform::ml::MultiArray& features,
                                                      const std::vector<float>& har, const std::vector<float>& style,
                                                      std::int64_t frames, std::int64_t rows, std::int64_t core,
                                                      std::int64_t halo);
    struct Masks {
        std::vector<float> ownership;
        std::vector<float> validity;
    };
    // rows x (b + a * width) values each, for stage scale a, extra length b and valid length V.
    static Masks foldMasks(std::int64_t a, std::int64_t b, std::int64_t valid, std::int64_t rows, std::int64_t core,
                           std::int64_t halo);
    // Runs the bucket's package; the logits as floats [rows, 22, 1, L].
    std::vector<float> predict(std::int64_t frames, const platform::ml::FeatureDictionary& inputs,
                               std::stop_token stop = {}) const;
    static std::vector<float> readLogits(const platform::ml::MultiArray& array);
    // The owned frames of each fold joined, then inverse STFT: 600 x frames samples.
    static std::vector<float> stitch(const std::vector<float>& logits, std::int64_t frames, std::int64_t rows,
                                     std::int64_t core, std::int64_t halo);
    // 22 x a channel-major (log-magnitudes, phase logits) -> 5a - 5 samples.
    static std::vector<float> inverseSTFT(const std::vector<float>& spectrum, std::int64_t a);

    // --- placement ---
    // Accepts every package when there is no planner. Otherwise measures (or
    // reuses from "placement-cache.json") each package in ascending bucket
    // order and throws PlacementRefusal for the first below 95 % Neural Engine.
    static void checkPlacement(const std::map<std::int64_t, std::filesystem::path>& compiledURLs,
                               const std::filesystem::path& foldDirectory, const PlacementPlanner* planner,
                               std::stop_token stop = {});
    // Size of a file, or of all regular files under a directory; 0 when unreadable.
    static std::int64_t packageBytes(const std::filesystem::path& location);
    // Writes the cache whole and atomically; failures are logged.
    static void rememberPlacements(const std::map<std::string, PlacementRecord>& records,
                                   const std::filesystem::path& foldDirectory);

private:
    std::map<std::int64_t, std::shared_ptr<platform::ml::Model>> models_;
    std::map<std::int64_t, Geometry> geometries_;
    std::map<std::int64_t, std::filesystem::path> compiledURLs_;
};

}  // namespace ombrisonic
