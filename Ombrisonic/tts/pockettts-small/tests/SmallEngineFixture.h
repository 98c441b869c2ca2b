#pragma once
// An engine over a committed pack, and the fixture models' known answers.

#include "ombrisonic/tts/pockettts-small/PocketTtsSmallEngine.h"
#include "platform/ml/Float16.h"

#include "SmallPackFixture.h"

#include <memory>

namespace smalltest {

using ombrisonic::PocketTtsSmallConstants;
using ombrisonic::PocketTtsSmallEngine;
using ombrisonic::PocketTtsSmallMimiPrecision;
using ombrisonic::PocketTtsSmallModels;

inline std::shared_ptr<const PocketTtsSmallConstants> loadConstants(const std::filesystem::path& pack = englishPack()) {
    return std::make_shared<const PocketTtsSmallConstants>(PocketTtsSmallConstants::load(pack));
}

inline PocketTtsSmallModels loadModels(PocketTtsSmallMimiPrecision precision,
                                       const std::filesystem::path& pack = englishPack()) {
    return PocketTtsSmallModels::load(pack, platform::ml::ComputeUnits::cpuOnly, precision);
}

struct EngineSet {
    std::shared_ptr<const PocketTtsSmallConstants> constants;
    PocketTtsSmallModels models;
    std::unique_ptr<PocketTtsSmallEngine> engine;

    explicit EngineSet(PocketTtsSmallMimiPrecision precision, const std::filesystem::path& pack = englishPack())
        : constants(loadConstants(pack)),
          models(loadModels(precision, pack)),
          engine(std::make_unique<PocketTtsSmallEngine>(models, constants)) {}
};

// The fixture's end-of-speech score at a step: position + 1 - C - 2T - 4.5,
// C the marked conditioning slots and T the marked text slots.
inline float fixtureEos(float position, float conditioned, float text) {
    return position + 1.0F - conditioned - 2.0F * text - 4.5F;
}

// A snapshot of `slots` marked conditioning positions (element 1 of head 0),
// the way the committed voices are made, at that position.
inline ombrisonic::PocketTtsStateEngine::Fp16Snapshot markedVoice(std::int64_t slots, std::int64_t layers = 2,
                                                                 std::int64_t cache = 64) {
    ombrisonic::PocketTtsStateEngine::Fp16Snapshot snapshot;
    for (std::int64_t i = 0; i < layers; ++i) {
        std::vector<std::uint16_t> keys(static_cast<std::size_t>(cache * 8), 0);
        for (std::int64_t s = 0; s < slots; ++s) keys[static_cast<std::size_t>(s * 8 + 1)] = platform::ml::floatToFloat16(1.0F);
        snapshot.kBuffers.push_back(keys);
        snapshot.vBuffers.push_back(std::vector<std::uint16_t>(keys.size(), 0));
    }
    snapshot.position = static_cast<float>(slots);
    return snapshot;
}

}  // namespace smalltest
