#pragma once
// A scratch copy of the v3 fixture release (base, fast, decoder, fold), so a
// test can add or remove packages, and a pipeline built from it.

#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"

#include "TestSupport.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace ombrisonic::kokorov3test {

class TestRelease {
public:
    TestRelease() {
        for (const auto* folder : {"base", "fast", "decoder", "fold"}) {
            std::filesystem::copy(tvtest::fixturePath(std::string("tts/kokoro_v3/") + folder), dir_ / folder,
                                  std::filesystem::copy_options::recursive);
        }
    }
    std::filesystem::path base() const { return dir_ / "base"; }
    std::filesystem::path fast() const { return dir_ / "fast"; }
    std::filesystem::path decoder() const { return dir_ / "decoder"; }
    std::filesystem::path fold() const { return dir_ / "fold"; }
    const std::filesystem::path& root() const { return dir_.path(); }

    // allAne by default: the folded route with the fold folder.
    std::unique_ptr<KokoroAneV3Pipeline> pipeline(
        KokoroAneComputeUnits units = KokoroAneComputeUnits::allAne(), bool withFolds = true,
        KokoroAneVocoderPrecision precision = KokoroAneVocoderPrecision::Case::automatic,
        std::shared_ptr<const KokoroAneV3FoldedGenerator::PlacementPlanner> planner = nullptr) const {
        return std::make_unique<KokoroAneV3Pipeline>(
            base(), fast(), decoder(), withFolds ? std::optional(fold()) : std::nullopt, units, precision,
            std::move(planner));
    }

private:
    tvtest::ScratchDir dir_;
};

// 256 values: decoder (timbre) half first, its [0] the timbre marker; prosody half
// second, its [0] an offset added to every predicted duration.
inline std::vector<float> testStyle(float timbreMarker = 0.5f, float durationOffset = 0.0f) {
    std::vector<float> style(256, 0.0f);
    style[0] = timbreMarker;
    style[128] = durationOffset;
    return style;
}

}  // namespace ombrisonic::kokorov3test
