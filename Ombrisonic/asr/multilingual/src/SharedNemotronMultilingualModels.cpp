/*
 * Loads one variant folder of multilingual models into a set that several engines can hold at
 * once, and answers questions about such folders and files. Loading reads the metadata first, as
 * the tokenizer needs its language tag ids, checks the ids, then loads one encoder and whichever
 * decoder and joint assets are present. Missing optional assets stay null, and isComplete tells
 * whether enough are there to decode. The models are shared by pointer, while makeStepModels gives
 * each caller output arrays and step buffers of its own, since runs write into them.
 */
#include "ombrisonic/asr/multilingual/SharedNemotronMultilingualModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <set>

namespace ombrisonic {

namespace ml = platform::ml;
namespace fs = std::filesystem;

namespace {

namespace names = ModelNames::NemotronMultilingualStreaming;

// Null means that the asset is absent; an error while looking for the file counts as absent too,
// as exists then returns false.
std::shared_ptr<ml::Model> modelSetOptional(const fs::path& folder, const std::string& name,
                                            const ml::ModelConfiguration& configuration) {
    std::error_code error;
    const fs::path path = folder / (name + ".onnx");
    if (!fs::exists(path, error)) return nullptr;
    return ml::Model::load(path, configuration);
}

bool modelSetFitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// Ids reach the models as 32-bit integers; a wider one would wrap silently.
void modelSetCheckIds(const NemotronMultilingualStreamingConfig& config, const NemotronMultilingualTokenizer& tokenizer,
                      const fs::path& folder) {
    bool fits = modelSetFitsInt32(config.blankIdx) && modelSetFitsInt32(config.vocabSize) &&
                modelSetFitsInt32(config.defaultPromptId);
    for (const auto& [code, id] : config.promptDictionary) fits = fits && modelSetFitsInt32(id);
    for (const std::int64_t id : config.langTagTokenIds) fits = fits && modelSetFitsInt32(id);
    const auto& vocabulary = tokenizer.base().vocabulary();
    // The vocabulary is ordered by id, so its first and last keys bound the others; an empty one
    // has neither, hence the check.
    if (!vocabulary.empty()) {
        fits = fits && modelSetFitsInt32(vocabulary.begin()->first) && modelSetFitsInt32(vocabulary.rbegin()->first);
    }
    if (!fits) throw ASRError::processingFailed("Token or prompt ids outside 32 bits in " + folder.string());
}

}  // namespace

// Decoding needs an encoder plus either one fused decoder-joint model or both halves of the split
// pair. jointNoEncProjBatched does not count, as it is a joint without a decoder.
bool SharedNemotronMultilingualModels::isComplete() const {
    const bool hasEncoder = std::visit([](const auto& form) { return form != nullptr; }, encoder.form());
    const bool fused = decoderJoint || decoderJointArgmax || decoderJointNoEncProj;
    return hasEncoder && (fused || (decoder && joint));
}

NemotronMultilingualStepModels SharedNemotronMultilingualModels::makeStepModels() const {
    const auto backings = [](const std::shared_ptr<ml::Model>& model) {
        return model ? nemotronMultilingualOutputBackings(*model) : std::nullopt;
    };
    NemotronMultilingualStepModels steps{
        .decoderJointNoEncProj = decoderJointNoEncProj,
        .decoderJointArgmax = decoderJointArgmax,
        .decoderJoint = decoderJoint,
        .decoder = decoder,
        .joint = joint,
        .decoderJointNoEncProjOptions = backings(decoderJointNoEncProj),
        .decoderJointArgmaxOptions = backings(decoderJointArgmax),
        .decoderJointOptions = backings(decoderJoint),
        .decoderOptions = backings(decoder),
        .jointOptions = backings(joint),
        .encoderStepBuf = nullptr,
        .encoderProjStepBuf = nullptr,
        .tokenInputBuf = nullptr,
        .tokenLenBuf = nullptr,
    };
    // Without a buffer a step allocates its own arrays.
    try {
        // If an allocation fails, the buffers made before it are kept and the rest stay null. The
        // shapes hold one encoder frame, one 640-wide projection row, one token and its length.
        steps.encoderStepBuf =
            std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, config.encoderDim, 1}, ml::DataType::float32);
        steps.encoderProjStepBuf =
            std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 1, 640}, ml::DataType::float32);
        steps.tokenInputBuf = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 1}, ml::DataType::int32);
        steps.tokenLenBuf = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
        // Written once here, since each step feeds a single token; the windowed decoder passes it
        // on unchanged.
        steps.tokenLenBuf->data<std::int32_t>()[0] = 1;
    } catch (const ml::ModelError&) {
    }
    return steps;
}

SharedNemotronMultilingualModels SharedNemotronMultilingualModels::load(
    const fs::path& variantFolder, const std::optional<fs::path>& splitEncoderFolder,
    const ml::ModelConfiguration& configuration) {
    auto config = NemotronMultilingualStreamingConfig::fromFile(variantFolder / names::metadata);
    auto tokenizer =
        std::make_shared<const NemotronMultilingualTokenizer>(variantFolder / names::tokenizer, config.langTagTokenIds);
    // Comes before the models are loaded, so unusable ids fail before the slow part.
    modelSetCheckIds(config, *tokenizer, variantFolder);

    std::optional<NemotronMultilingualEncoder> encoder;
    bool stateful = false;
    // A split encoder folder takes the place of the variant's own encoder, and the set is then
    // marked as not stateful. Otherwise the v2 file is preferred and the plain encoder is the
    // fallback.
    if (splitEncoderFolder) {
        encoder.emplace(NemotronSplitEncoder::load(*splitEncoderFolder, configuration));
    } else {
        std::error_code error;
        const fs::path v2 = variantFolder / names::encoderV2File;
        auto single = ml::Model::load(fs::exists(v2, error) ? v2 : variantFolder / names::encoderFile, configuration);
        // Has to be read before the move below, after which single no longer holds the model.
        stateful = single->modelDescription().isStateful();
        encoder.emplace(std::move(single));
    }
    return SharedNemotronMultilingualModels{
        .encoder = std::move(*encoder),
        .decoder = modelSetOptional(variantFolder, "decoder", configuration),
        .joint = modelSetOptional(variantFolder, "joint", configuration),
        .decoderJoint = modelSetOptional(variantFolder, "decoder_joint", configuration),
        .decoderJointArgmax = modelSetOptional(variantFolder, "decoder_joint_argmax", configuration),
        .decoderJointNoEncProj = modelSetOptional(variantFolder, "decoder_joint_noencproj", configuration),
        .jointNoEncProjBatched = modelSetOptional(variantFolder, "joint_noencproj_batched", configuration),
        .encoderIsStateful = stateful,
        .config = std::move(config),
        .tokenizer = std::move(tokenizer),
        .mlConfiguration = configuration,
    };
}

// Matched by prefix without regard to case, so en-US gives latin, while ja-JP, auto and an empty
// code give multilingual.
std::string nemotronMultilingualLanguageDirectory(const std::string& languageCode) {
    std::string lower = languageCode;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* prefix : {"en", "es", "fr", "it", "pt", "de"}) {
        if (lower.starts_with(prefix)) return "latin";
    }
    return "multilingual";
}

// Packages are skipped in every case. The plain encoder is skipped when a v2 encoder is listed for
// this chunk size, or when no encoder is wanted; other files are kept.
bool nemotronMultilingualDownloadSkipsFile(const std::string& remotePath, int chunkMs, bool includeEncoder) {
    if (remotePath.find(".mlpackage") != std::string::npos) return true;
    const bool hasV2 = std::find(names::encoderV2ChunkMs.begin(), names::encoderV2ChunkMs.end(), chunkMs) !=
                       names::encoderV2ChunkMs.end();
    if (includeEncoder && !hasV2) return false;
    // Any "/"-separated component naming the plain encoder: the folder and all inside it.
    std::size_t start = 0;
    // Whole path parts are compared: a/encoder.mlmodelc/x matches at its second part, while
    // my-encoder.mlmodelc does not match. After the last slash find gives npos, which min turns
    // into the end of the path, so start then passes the size and the loop ends.
    while (start <= remotePath.size()) {
        const std::size_t end = std::min(remotePath.find('/', start), remotePath.size());
        const std::string_view component(remotePath.data() + start, end - start);
        if (component == "encoder.mlmodelc" || component == names::encoderFile) return true;
        start = end + 1;
    }
    return false;
}

// True only when the tokenizer file maps the blank piece to an id other than the metadata's
// blankIdx, for example key "7" with blankIdx 100. Whatever prevents a verdict, such as unreadable
// metadata, a missing file or broken JSON, gives false.
bool nemotronMultilingualTokenizerHasCorruptBlank(const fs::path& tokenizerPath, const fs::path& metadataPath) {
    std::int64_t blankIdx = 0;
    try {
        blankIdx = NemotronMultilingualStreamingConfig::fromFile(metadataPath).blankIdx;
    } catch (const std::exception&) {
        return false;
    }
    std::ifstream input(tokenizerPath, std::ios::binary);
    if (!input) return false;
    // The last argument turns exceptions off; a parse error shows as a discarded value instead.
    const nlohmann::json document = nlohmann::json::parse(input, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return false;
    // Checked for the whole object first, since get_ref below throws on a value that is not a
    // string.
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) return false;
    }
    for (const auto& [key, value] : document.items()) {
        if (value.get_ref<const std::string&>() != "<blank>") continue;
        std::string_view digits = key;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) continue;
        if (id != blankIdx) return true;
    }
    return false;
}

std::optional<ml::PredictionOptions> nemotronMultilingualOutputBackings(const ml::Model& model) {
    // These outputs are carried over and fed into the next run, so with one fixed array a run
    // would write over what it still reads as input.
    static const std::set<std::string> carried{"h_out",          "c_out",         "cache_channel_out",
                                               "cache_time_out", "cache_len_out", "mel_cache_out"};
    ml::PredictionOptions options;
    for (const auto& [name, output] : model.modelDescription().outputDescriptionsByName) {
        if (carried.contains(name) || output.shape.empty()) continue;
        // An array can be made ahead only when every dimension has a positive size.
        if (!std::all_of(output.shape.begin(), output.shape.end(), [](std::int64_t d) { return d > 0; })) continue;
        try {
            options.outputBackings[name] = std::make_shared<ml::MultiArray>(output.shape, output.dataType);
        } catch (const ml::ModelError&) {
            // Left to the runtime to allocate.
        }
    }
    if (options.outputBackings.empty()) return std::nullopt;
    return options;
}

// The window width is axis 1 of encoder_proj, so a shape of 1, 8, 640 gives 8. A missing input,
// too few axes or a size that is not positive gives the fallback.
std::int64_t nemotronMultilingualBatchWidth(const ml::Model& batchedJoint, std::int64_t fallback) {
    const auto& inputs = batchedJoint.modelDescription().inputDescriptionsByName;
    const auto found = inputs.find("encoder_proj");
    if (found == inputs.end() || found->second.shape.size() < 2 || found->second.shape[1] <= 0) return fallback;
    return found->second.shape[1];
}

}  // namespace ombrisonic
