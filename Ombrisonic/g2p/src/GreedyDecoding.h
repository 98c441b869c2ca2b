#pragma once
// Pieces the two neural G2P models share: loading an encoder-decoder pair,
// prefix views over preallocated buffers, the argmax over one row of the
// logits and the greedy decoding loop around them.

#include "platform/ml/ML.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic::g2pdetail {

// An int32 [1, count] view of the first count elements of values (not copied).
std::shared_ptr<platform::ml::MultiArray> int32PrefixView(std::vector<std::int32_t>& values, std::int64_t count);

// Index of the largest of logits[0, row, 0..V-1]: the first of equal maxima,
// never a NaN, 0 when no element beats negative infinity. Nothing when the
// array is not three-dimensional (no last dimension to scan).
std::optional<std::int64_t> bestLogitIndex(const platform::ml::MultiArray& logits, std::int64_t row);

// Reuses one float buffer for the decoder's logits [1, T, V] once V is known
// (V from the model's declared output when fixed, else from the first run).
class LogitsBacking {
public:
    LogitsBacking(const platform::ml::Model& decoder, std::int64_t maxRows);
    // The options for a run with T rows: a backing when V is known.
    platform::ml::PredictionOptions optionsFor(std::int64_t rows);
    // Learns V from a run made without a backing.
    void learnFrom(const platform::ml::MultiArray& logits);

private:
    std::int64_t maxRows_;
    std::int64_t width_ = -1;
    std::vector<float> storage_;
};

struct EncoderDecoder {
    std::shared_ptr<platform::ml::Model> encoder;
    std::shared_ptr<platform::ml::Model> decoder;
};

// Both models from folder, CPU only. A missing file throws
// missing("<file> not found at <path>"); load errors pass through.
template <class Missing>
EncoderDecoder loadEncoderDecoder(const std::filesystem::path& folder, const char* encoderFile,
                                  const char* decoderFile, Missing&& missing) {
    for (const char* name : {encoderFile, decoderFile}) {
        const std::filesystem::path path = folder / name;
        if (!std::filesystem::exists(path)) throw missing(std::string(name) + " not found at " + path.string());
    }
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    return {platform::ml::Model::load(folder / encoderFile, configuration),
            platform::ml::Model::load(folder / decoderFile, configuration)};
}

// Calls into and time inside both models (an absent one counts nothing).
platform::ml::ModelRunStatistics combinedRunStatistics(const EncoderDecoder& models);

// The named output of one run; a failed run or a missing output throws failed().
template <class Failed>
std::shared_ptr<platform::ml::MultiArray> predictOutput(const platform::ml::Model& model,
                                                        const platform::ml::FeatureProvider& input,
                                                        const char* output, Failed&& failed,
                                                        const platform::ml::PredictionOptions& options = {}) {
    std::shared_ptr<platform::ml::MultiArray> value;
    try {
        value = model.prediction(input, options).multiArrayValue(output);
    } catch (...) {
        throw failed();
    }
    if (!value) throw failed();
    return value;
}

// Greedy decoding without a key-value cache: run r feeds inputFor(rows) the
// first rows tokens (tokens[0] set by the caller, tokens sized maxSteps + 1) and
// appends the argmax of the last row, until endId or maxSteps runs. Returns the
// token count. Any failed run, or an id that does not fit 32 bits, throws failed().
template <class InputFor, class Failed>
std::int64_t greedyDecode(const platform::ml::Model& decoder, std::vector<std::int32_t>& tokens, int maxSteps,
                          std::int64_t endId, InputFor&& inputFor, Failed&& failed) {
    LogitsBacking backing(decoder, maxSteps);
    std::int64_t rows = 1;
    for (int run = 0; run < maxSteps; ++run) {
        const platform::ml::DictionaryFeatureProvider input = inputFor(rows);
        const auto logits = predictOutput(decoder, input, "logits", failed, backing.optionsFor(rows));
        backing.learnFrom(*logits);
        const auto best = bestLogitIndex(*logits, rows - 1);
        if (!best) throw failed();
        if (*best == endId) break;
        if (*best > std::numeric_limits<std::int32_t>::max()) throw failed();
        tokens[static_cast<std::size_t>(rows++)] = static_cast<std::int32_t>(*best);
    }
    return rows;
}

}  // namespace ombrisonic::g2pdetail
