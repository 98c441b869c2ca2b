/*
 * Supplies the parts that a greedy decoding loop calls on each run: a view of the token prefix, an
 * output buffer and an argmax over a row of logits, plus summed run statistics. The loop calls
 * optionsFor before a run and learnFrom after it, so a width the model does not declare is learned
 * on the first run and used from the second.
 */
#include "GreedyDecoding.h"

#include <cmath>
#include <limits>

namespace ombrisonic::g2pdetail {

namespace ml = platform::ml;

// The view borrows the vector's storage, so values must outlive it and must not reallocate while
// it is in use.
std::shared_ptr<ml::MultiArray> int32PrefixView(std::vector<std::int32_t>& values, std::int64_t count) {
    return std::make_shared<ml::MultiArray>(values.data(), std::vector<std::int64_t>{1, count}, ml::DataType::int32,
                                            std::vector<std::int64_t>{count, 1});
}

std::optional<std::int64_t> bestLogitIndex(const ml::MultiArray& logits, std::int64_t row) {
    const auto& shape = logits.shape();
    if (shape.size() != 3 || row < 0 || row >= shape[1] || shape[0] < 1) return std::nullopt;
    const std::int64_t width = shape[2];
    const auto& strides = logits.strides();
    float best = -std::numeric_limits<float>::infinity();
    std::int64_t bestIndex = 0;
    if (logits.dataType() == ml::DataType::float32) {
        // Strides count elements, not bytes. With strides {12, 4, 1}, row 2 and k 3 read element
        // 2*4 + 3*1 = 11.
        const float* base = logits.data<float>() + row * strides[1];
        for (std::int64_t k = 0; k < width; ++k) {
            const float v = base[k * strides[2]];
            if (v > best) {
                best = v;
                bestIndex = k;
            }
        }
        return bestIndex;
    }
    for (std::int64_t k = 0; k < width; ++k) {
        const auto v = static_cast<float>(logits.value({0, row, k}));
        if (v > best) {
            best = v;
            bestIndex = k;
        }
    }
    return bestIndex;
}

ml::ModelRunStatistics combinedRunStatistics(const EncoderDecoder& models) {
    ml::ModelRunStatistics total;
    for (const auto& model : {models.encoder, models.decoder}) {
        if (!model) continue;
        const auto statistics = model->runStatistics();
        total.calls += statistics.calls;
        total.time += statistics.time;
    }
    return total;
}

LogitsBacking::LogitsBacking(const ml::Model& decoder, std::int64_t maxRows) : maxRows_(maxRows) {
    const auto& outputs = decoder.modelDescription().outputDescriptionsByName;
    if (const auto found = outputs.find("logits"); found != outputs.end()) {
        const auto& description = found->second;
        if (description.dataType == ml::DataType::float32 && description.shape.size() == 3 &&
            description.shape[2] > 0) {
            width_ = description.shape[2];
            // Sized once for the largest run: 10 rows of width 50 take 500 floats.
            storage_.resize(static_cast<std::size_t>(maxRows_ * width_));
        }
    }
}

ml::PredictionOptions LogitsBacking::optionsFor(std::int64_t rows) {
    ml::PredictionOptions options;
    // More rows than maxRows_ would run past the buffer, so such a run gets no backing. Backed
    // runs share the same memory from its start, so logits must be read before the next run.
    if (width_ > 0 && rows <= maxRows_) {
        options.outputBackings["logits"] = std::make_shared<ml::MultiArray>(
            storage_.data(), std::vector<std::int64_t>{1, rows, width_}, ml::DataType::float32,
            std::vector<std::int64_t>{rows * width_, width_, 1});
    }
    return options;
}

void LogitsBacking::learnFrom(const ml::MultiArray& logits) {
    // Once the width is known the storage must stay put, since a resize could move it under a live
    // view.
    if (width_ > 0) return;
    const auto& shape = logits.shape();
    if (logits.dataType() != ml::DataType::float32 || shape.size() != 3 || shape[2] <= 0) return;
    width_ = shape[2];
    storage_.resize(static_cast<std::size_t>(maxRows_ * width_));
}

}  // namespace ombrisonic::g2pdetail
