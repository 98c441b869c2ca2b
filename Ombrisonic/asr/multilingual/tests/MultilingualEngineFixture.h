#pragma once
// The multilingual engine's fixture set (tools/make_nemotron_fixture_sets.py,
// multilingual/engine): chunks of 2,560 samples, two encoder frames of 1,280
// samples each; tones code tokens (ToneCode.h), silence is the blank. A copy is
// cut down to the step models and encoder a test wants.

#include "ombrisonic/asr/multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualSettings.h"
#include "TestSupport.h"
#include "ToneCode.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ombrisonic::multilingualtest {

namespace fs = std::filesystem;

inline constexpr std::size_t kFrameSamples = 1280;
inline constexpr std::size_t kChunkSamples = 2560;
inline constexpr int kRepeat = 15;
inline constexpr int kSilence = -1;

inline fs::path engineSet() { return tvtest::fixturePath("asr/nemotron/multilingual/engine"); }
inline fs::path engineParts() { return tvtest::fixturePath("asr/nemotron/multilingual/engine-parts"); }

inline std::vector<float> tones(const std::vector<int>& codes) { return asrtest::toneFrames(codes, kFrameSamples); }

inline const std::vector<std::string>& allStepModels() {
    static const std::vector<std::string> names{"decoder",         "joint", "decoder_joint", "decoder_joint_argmax",
                                                "decoder_joint_noencproj", "joint_noencproj_batched"};
    return names;
}

// A copy of the set with only `keep` of the step models; a stateful encoder
// (encoder_v2) when asked.
inline fs::path variantCopy(const fs::path& into, const std::set<std::string>& keep, bool stateful = false) {
    fs::remove_all(into);
    fs::copy(engineSet(), into, fs::copy_options::recursive);
    for (const auto& name : allStepModels()) {
        if (!keep.contains(name)) fs::remove(into / (name + ".onnx"));
    }
    if (stateful) fs::copy_file(engineParts() / "encoder_stateful.onnx", into / "encoder_v2.onnx");
    return into;
}

inline std::unique_ptr<StreamingNemotronMultilingualAsrManager> loadEngine(const fs::path& folder,
                                                                            bool splitEncoder = false) {
    auto engine = std::make_unique<StreamingNemotronMultilingualAsrManager>(platform::ml::ModelConfiguration{});
    engine->loadModels(folder, splitEncoder ? std::optional<fs::path>(engineParts() / "split") : std::nullopt);
    return engine;
}

// Settings are read once per process; a test that sets switches reads them again.
struct FreshSettings {
    FreshSettings() { NemotronMultilingualSettings::resetForTesting(); }
    ~FreshSettings() { NemotronMultilingualSettings::resetForTesting(); }
};

}  // namespace ombrisonic::multilingualtest
