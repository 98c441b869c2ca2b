#pragma once
// The CTC keyword-spotting model set: a mel front end ("MelSpectrogram"), an
// encoder with a CTC head ("AudioEncoder") and the token table "vocab.json".
// A loaded set is an immutable value whose copies share the models. The
// static operations keep no state, block (run them off the user-interface
// thread) and may run concurrently from any thread.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/vocabulary/CtcDecoding.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"

#include <array>
#include <cstddef>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

class CtcModelVariant {
public:
    enum class Case { ctc110m, ctc06b };

    static const CtcModelVariant ctc110m;
    static const CtcModelVariant ctc06b;

    constexpr CtcModelVariant(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    // Exactly "ctc110m" or "ctc06b" (case-sensitive); anything else none.
    static std::optional<CtcModelVariant> fromRawValue(std::string_view rawValue);
    static std::array<CtcModelVariant, 2> allCases();

    constexpr Case value() const noexcept { return case_; }
    std::string rawValue() const;
    std::string displayName() const;
    Repo repo() const;

    constexpr bool operator==(const CtcModelVariant&) const = default;

private:
    Case case_;
};

inline constexpr CtcModelVariant CtcModelVariant::ctc110m{CtcModelVariant::Case::ctc110m};
inline constexpr CtcModelVariant CtcModelVariant::ctc06b{CtcModelVariant::Case::ctc06b};

class CtcModels {
public:
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    CtcModels(ModelPointer melSpectrogram, ModelPointer encoder, platform::ml::ModelConfiguration configuration,
              CtcVocabulary vocabulary, CtcModelVariant variant, std::optional<std::filesystem::path> directory);

    const ModelPointer& melSpectrogram() const { return melSpectrogram_; }
    const ModelPointer& encoder() const { return encoder_; }
    // The configuration the encoder was loaded with.
    const platform::ml::ModelConfiguration& configuration() const { return configuration_; }
    // Token id to token text; its size is the spotter's blank id.
    const CtcVocabulary& vocabulary() const { return vocabulary_; }
    CtcModelVariant variant() const { return variant_; }
    // The folder the set belongs to (where its tokenizer files are).
    const std::optional<std::filesystem::path>& directory() const { return directory_; }

    // <application support>/Ombrisonic/Models/<repository folder>. Throws
    // std::runtime_error when there is no home folder to derive it from.
    static std::filesystem::path defaultCacheDirectory(CtcModelVariant variant);
    // The encoder's: cpuAndNeuralEngine, low-precision accumulation allowed.
    static platform::ml::ModelConfiguration defaultConfiguration();
    // The mel front end's: cpuOnly, low-precision accumulation allowed.
    static platform::ml::ModelConfiguration melSpectrogramConfiguration();

    // A complete folder, never downloading. Throws AsrModelsError::modelNotFound
    // for a missing model or vocabulary; load and read errors pass through.
    static CtcModels loadDirect(const std::filesystem::path& directory,
                                CtcModelVariant variant = CtcModelVariant::ctc110m);
    // Fetches what is missing and loads the mel front end, then the encoder,
    // each with its own recovery; progress runs 0 ... 0.5 over the first and
    // 0.5 ... 1 over the second. The models come from the repository folder
    // beside `directory` (the returned directory), the vocabulary from `directory`.
    static CtcModels load(const std::filesystem::path& directory, CtcModelVariant variant = CtcModelVariant::ctc110m,
                          const ProgressHandler& progressHandler = {});
    // Makes the folder hold a complete, loadable set; returns it. A complete
    // folder returns at once unless `force`, which removes it first.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                          CtcModelVariant variant = CtcModelVariant::ctc110m, bool force = false,
                                          const ProgressHandler& progressHandler = {});
    // load() on `directory`, or on the variant's default folder.
    static CtcModels downloadAndLoad(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                     CtcModelVariant variant = CtcModelVariant::ctc110m,
                                     const ProgressHandler& progressHandler = {});
    // True when no required file is missing or incomplete. Never throws.
    static bool modelsExist(const std::filesystem::path& directory);
    // "vocab.json" of the folder: decimal keys ("+" and "-" allowed) to strings;
    // other keys skipped; anything but an object of strings is empty. Throws
    // AsrModelsError::modelNotFound when absent; read and parse errors pass through.
    static CtcVocabulary loadVocabulary(const std::filesystem::path& directory);

private:
    ModelPointer melSpectrogram_;
    ModelPointer encoder_;
    platform::ml::ModelConfiguration configuration_;
    CtcVocabulary vocabulary_;
    CtcModelVariant variant_;
    std::optional<std::filesystem::path> directory_;
};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::CtcModelVariant> {
    std::size_t operator()(const ombrisonic::CtcModelVariant& variant) const {
        return std::hash<std::string>{}(variant.rawValue());
    }
};
