/*
 * Picks which Core ML vocoder a pass uses and runs the stage before it, SourceGenerator. The
 * precision is settled from the pass length and the compute units, and vocoderModel then returns
 * either the model registered in models_ or a float32 one that is loaded on demand and kept in
 * vocoderFloat32_ under onDemandMutex_. runSourceGenerator builds its input set from the names the
 * registered model declares, so differently exported models run through the same call. Its result
 * holds either finished audio or the features still to be vocoded, never both.
 */
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"

#include <chrono>

namespace ombrisonic {
namespace {

// Units that merely permit the GPU count as on it. Any other value is treated as off the GPU,
// which is what allows the float32 vocoder to be chosen.
bool vocoderOnGpu(platform::ml::ComputeUnits units) {
    return units == platform::ml::ComputeUnits::cpuAndGPU || units == platform::ml::ComputeUnits::all;
}

}  // namespace

KokoroAneVocoderPrecision KokoroAneV3Pipeline::effectiveVocoderPrecision(std::int64_t frames) const {
    using P = KokoroAneVocoderPrecision::Case;
    // An explicit setting wins over both the pass length and the compute units.
    if (vocoderPrecision_.value() != P::automatic) return vocoderPrecision_;
    // The threshold is inclusive: a pass of exactly float32Frames frames already takes float32,
    // one frame fewer stays at float16.
    return frames >= KokoroAneVocoderPrecision::float32Frames && !vocoderOnGpu(vocoderUnits_) ? P::float32
                                                                                              : P::float16;
}

std::shared_ptr<platform::ml::Model> KokoroAneV3Pipeline::vocoderModel(KokoroAneVocoderPrecision precision,
                                                                       std::int64_t frames,
                                                                       Milliseconds& milliseconds) {
    using P = KokoroAneVocoderPrecision::Case;
    // The on-demand model serves the automatic setting alone. With an explicit float32 setting the
    // call falls through to the entry registered as "Vocoder".
    if (precision.value() == P::float32 && vocoderPrecision_.value() == P::automatic && !vocoderOnGpu(vocoderUnits_)) {
        {
            // The lock covers the look-up and is released before the slow load. Two first callers
            // may therefore both load; the later store replaces the earlier, whose caller keeps
            // its own shared_ptr.
            std::lock_guard lock(onDemandMutex_);
            if (vocoderFloat32_) return vocoderFloat32_;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto name =
            std::filesystem::path(KokoroAneVocoderPrecision::vocoderFileName(P::float32)).stem().string();
        auto model = loadOrCompileCoreMLModel(baseDirectory_, name, vocoderUnits_, true).model;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        milliseconds["VocoderLoad"] += ms;
        logger_.info("Loaded " + name + " (fp32) in " + std::to_string(static_cast<long long>(ms)) + " ms for a " +
                     std::to_string(frames) +
                     "-frame pass: from 640 acoustic frames the fp16 Vocoder corrupts the opening on the Core ML CPU "
                     "path (#1135)");
        std::lock_guard lock(onDemandMutex_);
        vocoderFloat32_ = model;
        return model;
    }
    const auto it = models_.find("Vocoder");
    if (it == models_.end()) throw KokoroAneV3Error::missingModel("Vocoder");
    return it->second;
}

KokoroAneV3Pipeline::SourceGeneratorOutput KokoroAneV3Pipeline::runSourceGenerator(
    const ArrayPtr& features, const std::vector<float>& har, const std::vector<float>& voice,
    const ArrayPtr& style16, std::int64_t frames, Milliseconds& milliseconds, std::stop_token stop) {
    namespace A = KokoroAneArrays;
    // Both the harmonic array and the x60 inputs have this length. For 10 frames h is 1201, so har
    // must hold 22 * 1201 = 26422 values.
    const std::int64_t h = 120 * frames + 1;
    const auto harArray = A::float32({1, 22, h}, har);
    platform::ml::FeatureDictionary inputs{{"features", features}, {"har", harArray}, {"style_timbre", style16}};
    const auto registered = models_.find("SourceGenerator");
    // With no registered model the description stays null, declares answers false for any name and
    // the default three inputs are passed on.
    const platform::ml::ModelDescription* description =
        registered == models_.end() ? nullptr : &registered->second->modelDescription();
    const auto declares = [&](const std::string& name) {
        return description != nullptr && description->inputDescriptionsByName.contains(name);
    };
    const auto ones = [](std::int64_t n) { return std::vector<float>(static_cast<std::size_t>(n), 1.0f); };
    // A model that declares ref_s gets a whole new input map, not additions to the default one.
    // Nothing is padded here, so the masks are all ones; for 10 frames they are 20, 200 and 1201
    // long.
    if (declares("ref_s")) {
        inputs = {{"x_pre", features},
                  {"har", harArray},
                  {"ref_s", A::float32({1, 256}, voice)},
                  {"mask", A::float32({1, 1, 2 * frames}, ones(2 * frames))},
                  {"mask_x10", A::float32({1, 1, 20 * frames}, ones(20 * frames))},
                  {"mask_x60", A::float32({1, 1, h}, ones(h))}};
    }
    if (declares("weights_x10")) {
        const auto& shape = description->inputDescriptionsByName.at("weights_x10").shape;
        // The declared shape decides where the length goes: [1, 1, n] when the second dimension is
        // 1, otherwise [1, n, 1].
        const bool flat = shape.size() > 1 && shape[1] == 1;
        const auto layout = [&](std::int64_t n) {
            return flat ? std::vector<std::int64_t>{1, 1, n} : std::vector<std::int64_t>{1, n, 1};
        };
        // The weight is 2^-10, which float16 represents exactly, so the conversion loses nothing.
        const auto weights = [](std::int64_t n) { return std::vector<float>(static_cast<std::size_t>(n), 0.0009765625f); };
        inputs.insert_or_assign("weights_x10", A::float16(layout(20 * frames), weights(20 * frames)));
        inputs.insert_or_assign("weights_x60", A::float16(layout(h), weights(h)));
    }
    const auto out = runStage("SourceGenerator", std::move(inputs), nullptr, milliseconds, stop);
    // Finished audio is looked for first under its two names. x_pre fills the second member
    // instead, and its absence is what the error reports.
    if (auto audio = out.multiArrayValue("audio")) return {std::move(audio), nullptr};
    if (auto waveform = out.multiArrayValue("waveform")) return {std::move(waveform), nullptr};
    if (auto xPre = out.multiArrayValue("x_pre")) return {nullptr, std::move(xPre)};
    throw KokoroAneV3Error::missingOutput("x_pre");
}

}  // namespace ombrisonic
