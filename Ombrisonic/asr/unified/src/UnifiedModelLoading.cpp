/*
 * Prepares what a unified engine needs around its encoder: compute units that suit the precision,
 * the loaded model and the optional prompt input. Loading uses the configuration exactly as given,
 * so a caller has to run the configuration step first to get the narrowing.
 */
#include "UnifiedModelLoading.h"

#include "ombrisonic/foundation/AppLogger.h"

#include <string>
#include <vector>

namespace ombrisonic {

namespace ml = platform::ml;

ml::ModelConfiguration unifiedEncoderConfiguration(UnifiedEncoderPrecision precision,
                                                   ml::ModelConfiguration configuration) {
    // A caller's explicit choice of other units is kept; just the pair of int8 and all units is
    // changed.
    if (precision == UnifiedEncoderPrecision::int8 && configuration.computeUnits == ml::ComputeUnits::all) {
        ml::ModelConfiguration narrowed;
        narrowed.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
        return narrowed;
    }
    return configuration;
}

std::shared_ptr<ml::Model> loadUnifiedEncoder(const std::filesystem::path& file, UnifiedEncoderPrecision precision,
                                              const ml::ModelConfiguration& configuration, AppLogger& logger) {
    try {
        return ml::Model::load(file, configuration);
    } catch (const std::exception& error) {
        if (precision == UnifiedEncoderPrecision::int8) {
            logger.error("int8 unified encoder failed to load; retry with the fp16 encoder. Underlying error: " +
                         std::string(error.what()));
        }
        // A bare throw passes on the original exception with its own type, so callers can still
        // catch by type.
        throw;
    }
}

std::shared_ptr<ml::MultiArray> unifiedPromptArray(const UnifiedModelFamily& family) {
    const auto id = family.promptId();
    if (!id) return nullptr;
    auto prompt = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    prompt->data<std::int32_t>()[0] = static_cast<std::int32_t>(*id);
    return prompt;
}

}  // namespace ombrisonic
