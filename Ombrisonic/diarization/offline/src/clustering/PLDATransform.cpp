/*
 * Turns speaker embeddings into rho vectors by running a model over them in batches, and compares
 * two such vectors by cosine similarity. The list form of transform checks each size, warms the
 * model up and then hands consecutive slices to transformBatch, which copies floats in and reads
 * doubles out. The single-embedding form goes through the same path. Output order follows input
 * order throughout.
 */
#include "ombrisonic/diarization/offline/clustering/PLDATransform.h"

#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Model.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ombrisonic {

PLDATransform::PLDATransform(std::shared_ptr<const platform::ml::Model> pldaRhoModel, std::vector<double> psi)
    : model_(std::move(pldaRhoModel)), psi_(std::move(psi)) {}

// Runs the model once on a zero embedding ahead of the real batches. A standard exception is only
// logged, so a failed warm-up does not stop the transform.
void PLDATransform::warmUp() {
    try {
        auto input = memoryOptimizer_->getPooledBuffer(
            "offline_plda_warmup_embedding_" + std::to_string(embeddingDimension),
            {1, static_cast<std::int64_t>(embeddingDimension)}, platform::ml::DataType::float32);
        std::fill_n(input->data<float>(), embeddingDimension, 0.0F);
        model_->prediction(ZeroCopyDiarizerFeatureProvider({{"embeddings", input}}));
    } catch (const std::exception& error) {
        logger_.debug(std::string("PLDA warmup skipped due to error: ") + error.what());
    }
}

// Row i of the result belongs to embedding i. The batch limit is checked before the input array is
// created.
std::vector<std::vector<double>> PLDATransform::transformBatch(std::span<const std::vector<float>> embeddings) {
    const std::size_t b = embeddings.size();
    if (b > maxBatchSize) {
        throw OfflineDiarizationError::invalidBatchSize("PldaRho batch size must be <= 32, got " + std::to_string(b));
    }
    auto input = memoryOptimizer_->createAlignedArray(
        {static_cast<std::int64_t>(b), static_cast<std::int64_t>(embeddingDimension)}, platform::ml::DataType::float32);
    float* rows = input->data<float>();
    for (std::size_t i = 0; i < b; ++i) {
        // Rows lie end to end, so row i starts at i * embeddingDimension. The min keeps a longer
        // embedding from spilling into the next row.
        std::copy_n(embeddings[i].begin(), std::min(embeddings[i].size(), embeddingDimension),
                    rows + i * embeddingDimension);
    }
    const auto output = model_->prediction(ZeroCopyDiarizerFeatureProvider({{"embeddings", input}}));
    const auto rho = output.multiArrayValue("rho");
    // The rows are read as dense float32, so anything else is no usable output.
    if (!rho || rho->dataType() != platform::ml::DataType::float32 || !rho->isContiguous() ||
        rho->count() < static_cast<std::int64_t>(b * rhoDimension)) {
        throw OfflineDiarizationError::processingFailed("PldaRho model did not produce rho output");
    }
    // The count test above is a minimum, so an output with more rows than were sent is accepted
    // and the surplus is ignored.
    const float* values = rho->data<float>();
    std::vector<std::vector<double>> out(b);
    for (std::size_t i = 0; i < b; ++i) {
        out[i].assign(values + i * rhoDimension, values + (i + 1) * rhoDimension);
    }
    return out;
}

std::vector<std::vector<double>> PLDATransform::transform(const std::vector<std::vector<float>>& embeddings,
                                                          std::stop_token stop) {
    if (embeddings.empty()) return {};
    // All sizes are checked before the model runs, so one wrong embedding fails the whole call
    // with no work done. Without this, transformBatch would silently cut a longer one.
    for (const auto& embedding : embeddings) {
        if (embedding.size() != embeddingDimension) {
            throw OfflineDiarizationError::invalidConfiguration("Expected 256-dim embeddings, got " +
                                                                std::to_string(embedding.size()));
        }
    }
    warmUp();
    std::vector<std::vector<double>> rows;
    rows.reserve(embeddings.size());
    // With the limit of 32 named in the error text, 70 embeddings go out as 32, 32 and 6.
    // Cancellation is checked ahead of each batch, not during one.
    for (std::size_t start = 0; start < embeddings.size(); start += maxBatchSize) {
        platform::checkCancellation(stop);
        const std::size_t count = std::min(maxBatchSize, embeddings.size() - start);
        auto batch = transformBatch(std::span(embeddings).subspan(start, count));
        for (auto& row : batch) rows.push_back(std::move(row));
    }
    return rows;
}

// Wraps the embedding in a list of one, so each call also pays for a warm-up run.
std::vector<double> PLDATransform::transform(std::span<const float> embedding, std::stop_token stop) {
    if (embedding.size() != embeddingDimension) {
        throw OfflineDiarizationError::invalidConfiguration("Expected 256-dim embedding, got " +
                                                            std::to_string(embedding.size()));
    }
    auto rows = transform(std::vector<std::vector<float>>{std::vector<float>(embedding.begin(), embedding.end())},
                          std::move(stop));
    return rows.empty() ? std::vector<double>{} : std::move(rows.front());
}

// Cosine similarity, independent of vector length. Vectors of the wrong or differing size score 0,
// the same value as unrelated ones, so a caller cannot tell the two apart.
double PLDATransform::score(std::span<const double> a, std::span<const double> b) {
    if (a.size() != rhoDimension || a.size() != b.size()) return 0.0;
    double dot = 0.0;
    double na = 0.0;
    double nb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    // Taking the roots before multiplying keeps the product of two large or tiny squared norms
    // from overflowing or vanishing. A zero vector gives 0 here and scores 0 instead of dividing
    // by it.
    const double denominator = std::sqrt(nb) * std::sqrt(na);
    return denominator <= 0 ? 0.0 : dot / denominator;
}

}  // namespace ombrisonic
