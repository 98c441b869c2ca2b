#pragma once
// Projects 256-value speaker embeddings to the 128-value PLDA space through
// the PldaRho model, in batches of at most 32, and carries the PLDA psi for
// VBx. Immutable after construction; the pool serialises its own access, but
// two transforms must not run on one instance at the same time.

#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

class PLDATransform {
public:
    static constexpr std::size_t embeddingDimension = 256;
    static constexpr std::size_t rhoDimension = 128;
    static constexpr std::size_t maxBatchSize = 32;

    PLDATransform(std::shared_ptr<const platform::ml::Model> pldaRhoModel, std::vector<double> psi);

    const std::vector<double>& phiParameters() const { return psi_; }

    // One row of 128 doubles per embedding, in order. Throws
    // invalidConfiguration for an embedding of another length (before any
    // prediction), processingFailed without a "rho" output,
    // platform::CancellationError between batches, and model errors unchanged.
    std::vector<std::vector<double>> transform(const std::vector<std::vector<float>>& embeddings,
                                               std::stop_token stop = {});
    std::vector<double> transform(std::span<const float> embedding, std::stop_token stop = {});

    // One prediction on a zero row; failures are only logged.
    void warmUp();
    // At most maxBatchSize embeddings of the right length.
    std::vector<std::vector<double>> transformBatch(std::span<const std::vector<float>> embeddings);

    // Cosine similarity; 0 for lists that are not both rhoDimension long or
    // have no length.
    static double score(std::span<const double> a, std::span<const double> b);

private:
    std::shared_ptr<const platform::ml::Model> model_;
    std::vector<double> psi_;
    std::unique_ptr<ANEMemoryOptimizer> memoryOptimizer_ = std::make_unique<ANEMemoryOptimizer>();
    AppLogger logger_{"OfflinePLDA"};
};

}  // namespace ombrisonic
