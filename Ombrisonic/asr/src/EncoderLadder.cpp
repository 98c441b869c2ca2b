/*
 * Builds the list of encoders for fixed audio lengths, one entry for each asset function whose
 * name carries a length in milliseconds, sorted shortest first. The length gives an expected mel
 * frame count, and that count decides whether the encoder already in memory is shared or the
 * function is loaded as a model of its own. A function that fails to load is logged and left out,
 * while a failure to read the asset itself gives an empty ladder.
 */
#include "ombrisonic/asr/AsrModels.h"

#include "platform/ml/ModelAsset.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;

// The last dimension of the model's "mel" input; nothing when it has none or it is symbolic.
std::optional<int> melFrameCount(const platform::ml::Model& model) {
    const auto& inputs = model.modelDescription().inputDescriptionsByName;
    const auto mel = inputs.find("mel");
    if (mel == inputs.end() || mel->second.shape.empty() || mel->second.shape.back() <= 0) return std::nullopt;
    return static_cast<int>(mel->second.shape.back());
}

// Milliseconds of a function named "enc_<digits>ms".
std::optional<long> functionMilliseconds(const std::string& name) {
    static constexpr std::string_view prefix = "enc_";
    static constexpr std::string_view suffix = "ms";
    // The size test demands at least one character between prefix and suffix, so "enc_ms" is
    // refused.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits keep the value at 999999999 or less, which fits a 32-bit long, so std::stol
    // below cannot go out of range. The digit test also refuses the signs and spaces that
    // std::stol would accept.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stol(digits);
}

// A hundred frames a second plus one: 15 s gives 1501.
int framesForSeconds(double seconds) { return static_cast<int>(std::floor(seconds * 100)) + 1; }

}  // namespace

std::vector<EncoderLadderFunction> AsrModels::loadEncoderLadder(const fs::path& encoderFile,
                                                                platform::ml::ComputeUnits computeUnits,
                                                                const ModelPointer& loadedEncoder, int intraOpThreadCount) {
    std::vector<EncoderLadderFunction> ladder;
    try {
        const auto& log = logger();
        const auto asset = platform::ml::ModelAsset::fromPath(encoderFile);
        // Stays empty without a loaded encoder or with a symbolic mel length; then nothing can be
        // shared and each matching function is loaded.
        const std::optional<int> baseFrames = loadedEncoder ? melFrameCount(*loadedEncoder) : std::nullopt;
        for (const std::string& name : asset.functionNames()) {
            const auto milliseconds = functionMilliseconds(name);
            if (!milliseconds) continue;
            const double seconds = static_cast<double>(*milliseconds) / 1000.0;
            // The default function already serves this length: no second load.
            if (baseFrames && *baseFrames == framesForSeconds(seconds)) {
                ladder.push_back({seconds, *baseFrames, loadedEncoder});
                continue;
            }
            platform::ml::ModelConfiguration configuration;
            configuration.computeUnits = computeUnits;
            configuration.allowLowPrecisionAccumulationOnGPU = true;
            configuration.functionName = name;
            configuration.intraOpThreadCount = intraOpThreadCount;
            // Caught per function, so that one failed load costs one entry and not the whole
            // ladder.
            try {
                const auto started = std::chrono::steady_clock::now();
                auto model = platform::ml::Model::load(encoderFile, configuration);
                const double elapsed =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                // The length the model declares wins over the one computed from its name. It is
                // read before the next line moves the pointer away.
                const int frames = melFrameCount(*model).value_or(framesForSeconds(seconds));
                ladder.push_back({seconds, frames, std::move(model)});
                char milliText[32];
                std::snprintf(milliText, sizeof milliText, "%.2f", elapsed);
                log.info("Loaded encoder function " + name + " in " + milliText + " ms");
            } catch (const std::exception& error) {
                log.warning("Encoder function " + name + " failed to load: " + error.what());
            }
        }
    } catch (const std::exception&) {
        // Entries gathered before the failure are dropped too, so a caller gets no half-read
        // ladder.
        return {};
    }
    // Entries of equal length, as from "enc_5000ms" and "enc_05000ms", stay in the asset's order.
    std::stable_sort(ladder.begin(), ladder.end(),
                     [](const EncoderLadderFunction& a, const EncoderLadderFunction& b) { return a.seconds < b.seconds; });
    return ladder;
}

}  // namespace ombrisonic
