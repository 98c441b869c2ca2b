#pragma once
// Pieces the two neural G2P models share: prefix views over preallocated
// buffers and the argmax over one row of the logits.

#include "platform/ml/ML.h"

#include <cstdint>
#include <memory>
#include <optional>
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

}  // namespace ombrisonic::g2pdetail
