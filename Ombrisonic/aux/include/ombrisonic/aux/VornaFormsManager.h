#pragma once
// Picks the most fitting of 2 to 32 option texts for a context text with one
// call of the VornaForms classifier, which reads raw UTF-8 bytes.
// Thread-safe: one lock serialises the calls on a manager.

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

struct VornaFormsResult {
    std::int64_t selectedIndex = 0;
    std::string selectedOption;
    std::vector<float> probabilities;
    std::vector<float> rawProbabilities;
    std::vector<float> logits;
    bool contextWasTruncated = false;
    std::vector<std::int64_t> truncatedOptionIndices;
};

class VornaFormsError : public std::runtime_error {
public:
    enum class Kind { invalidOptionCount, emptyOption, invalidModel, invalidOutput, emptyContext };

    static VornaFormsError invalidOptionCount(std::int64_t count);
    static VornaFormsError emptyOption(std::int64_t position);
    static VornaFormsError invalidModel(const std::string& text);
    static VornaFormsError invalidOutput(const std::string& text);
    static VornaFormsError emptyContext();

    Kind kind() const noexcept { return kind_; }
    // The count, position or text the error carries ("" / 0 when none).
    const std::string& detail() const noexcept { return detail_; }
    bool operator==(const VornaFormsError& other) const { return kind_ == other.kind_ && detail_ == other.detail_; }

private:
    VornaFormsError(Kind kind, std::string detail, const std::string& description)
        : std::runtime_error(description), kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

// The model inputs of one call: ids are UTF-8 bytes + 1, 0 is padding.
struct VornaFormsEncoding {
    std::vector<std::int32_t> contextIds;  // 224
    std::vector<std::int32_t> optionIds;   // 32 × 96
    std::vector<std::int32_t> optionMask;  // 32
    bool contextWasTruncated = false;
    std::vector<std::int64_t> truncatedOptionIndices;
};

class VornaFormsManager {
public:
    static constexpr std::int64_t contextByteLimit = 224;
    static constexpr std::int64_t optionByteLimit = 96;
    static constexpr std::int64_t maximumOptions = 32;

    // Throws VornaFormsError(invalidModel) when the model breaks the tensor contract.
    explicit VornaFormsManager(std::shared_ptr<platform::ml::Model> model);

    // From the models cache (<cache or default>/vorna-forms), fetching what is missing.
    static std::unique_ptr<VornaFormsManager> load(
        const std::optional<std::filesystem::path>& cacheDirectory,
        platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine,
        const ProgressHandler& progressHandler = {});
    // From a ".mlmodelc" or ".mlpackage" location given as a URL or plain path;
    // either names the one model file here (links resolved, nothing copied).
    static std::unique_ptr<VornaFormsManager> loadFrom(
        const std::string& location,
        platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine);

    VornaFormsResult score(const std::string& context, const std::vector<std::string>& options);

    static VornaFormsEncoding encode(const std::string& context, const std::vector<std::string>& options);
    // Softmax over the live logits and the checks on the model's outputs.
    static VornaFormsResult select(const std::vector<float>& logits, const std::vector<float>& probabilities,
                                   std::size_t optionCount);

private:
    std::shared_ptr<platform::ml::Model> model_;
    std::mutex lock_;
};

}  // namespace ombrisonic
