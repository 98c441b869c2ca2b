#pragma once
// The g2pW polyphone classifier: for chosen characters of a sentence, scores
// every catalogue label and answers the label (Zhuyin + tone digit) of the
// winning reading, constrained by the dictionary's readings when it has some.
// One call at a time per instance (a mutex is held across a call).

#include "ombrisonic/g2p/mandarin/MandarinBertTokenizer.h"
#include "ombrisonic/g2p/mandarin/MandarinPinyinNormalizer.h"
#include "ombrisonic/g2p/mandarin/MandarinPolyphoneCatalog.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::ml {
class Model;
class MultiArray;
struct ModelDescription;
}  // namespace platform::ml

namespace ombrisonic {

class MandarinG2pwModel {
public:
    enum class Feature { inputIds, attentionMask, tokenTypeIds, phonemeMask, charIds, positionIds, probs };
    static constexpr Feature allFeatures[] = {Feature::inputIds,    Feature::attentionMask, Feature::tokenTypeIds,
                                              Feature::phonemeMask, Feature::charIds,       Feature::positionIds,
                                              Feature::probs};
    static const char* featureName(Feature feature);
    static std::optional<Feature> featureNamed(const std::string& name);

    class InferenceError : public std::runtime_error {
    public:
        enum class Case { missingOutput, shapeMismatch, signatureMismatch };
        static InferenceError missingOutput(const std::string& name);
        static InferenceError shapeMismatch(const std::string& detail);
        static InferenceError signatureMismatch(const std::string& detail);
        Case errorCase() const noexcept { return case_; }
        std::string errorDescription() const { return what(); }

    private:
        InferenceError(Case errorCase, const std::string& message) : std::runtime_error(message), case_(errorCase) {}
        Case case_;
    };

    // Checks the signature (InferenceError signatureMismatch); the sequence
    // length is what the model states for "input_ids", else defaultMaxLength.
    MandarinG2pwModel(std::shared_ptr<const platform::ml::Model> model, MandarinBertTokenizer tokenizer,
                      MandarinPolyphoneCatalog catalog,
                      std::int64_t defaultMaxLength = MandarinBertTokenizer::defaultMaxLength);
    // "vocab.txt", "POLYPHONIC_CHARS.txt" and "g2pw.onnx" of the folder, on the CPU.
    static std::shared_ptr<MandarinG2pwModel> load(const std::filesystem::path& folder);

    // The stated "input_ids" length, or nothing (absent or symbolic). Throws signatureMismatch.
    static std::optional<std::int64_t> validateSignature(const platform::ml::ModelDescription& description,
                                                         std::size_t labelCount);

    // Positions of chars to resolve; dictReadings (first = the dictionary's pick)
    // constrain the answer. A position is absent when skipped or when the model
    // agrees with the dictionary. Errors end the call with no partial answer.
    std::map<std::int64_t, std::string> disambiguate(
        const std::vector<std::string>& chars, const std::vector<std::int64_t>& targets,
        const std::map<std::int64_t, std::vector<MandarinPinyinNormalizer::Syllable>>& dictReadings);

    const MandarinBertTokenizer& tokenizer() const { return tokenizer_; }
    const MandarinPolyphoneCatalog& catalog() const { return catalog_; }
    std::int64_t maxLength() const { return maxLength_; }
    const platform::ml::Model& model() const { return *model_; }

private:
    struct TargetInputs;
    std::vector<float> runModel(const std::shared_ptr<platform::ml::MultiArray>& inputIds,
                                const std::shared_ptr<platform::ml::MultiArray>& attentionMask,
                                const std::shared_ptr<platform::ml::MultiArray>& tokenTypeIds, TargetInputs& target,
                                const std::vector<float>& phonemeMask, std::int32_t charIndex,
                                std::int32_t tokenPosition) const;

    std::shared_ptr<const platform::ml::Model> model_;
    MandarinBertTokenizer tokenizer_;
    MandarinPolyphoneCatalog catalog_;
    std::int64_t maxLength_;
    std::mutex mutex_;
};

}  // namespace ombrisonic
