/*
 * Loads the Sortformer model from a local path or through ModelHub and runs it on one chunk at a
 * time. Both ways of loading choose compute units, time the work and end in the same constructor,
 * which allocates the input arrays. runMainModel() refills those arrays on each call, so calls on
 * one object must not overlap. It then looks up the outputs by name and throws when one it needs
 * is missing.
 */
#include "ombrisonic/diarization/sortformer/SortformerModels.h"

#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/Repo.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

// The logger is built on first use, so callers do not depend on the order in which static objects
// of different files are initialized.
const AppLogger& sortformerModelsLog() {
    static const AppLogger logger("SortformerModels");
    return logger;
}

// The format must take exactly one double. Results longer than 63 characters are cut, because
// snprintf keeps the last byte for the terminator.
std::string sortformerFormat(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A steady clock keeps the measured span right even if the system time is changed during a long
// load.
double sortformerSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Base-10 with an optional sign and nothing else.
std::optional<std::int64_t> sortformerMetadataInteger(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Refuses empty text, a lone sign and a doubled sign such as "+-5" before any digits are
    // parsed.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Parsing has to consume the whole text: "12a" and "12 " stop early and give nullopt, as does
    // a number too large for 64 unsigned bits.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative range reaches one further than the positive one. 9223372036854775808 is
        // accepted only with a minus sign, and is returned as the minimum directly because that
        // magnitude does not fit a signed value that could then be negated.
        if (magnitude > top + 1) return std::nullopt;
        return magnitude == top + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > top) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// Looks for the name with "_out" first, then for the plain name. An array of another data type
// counts as absent, so the search goes on to the next candidate, and nullptr means that neither
// one fits.
std::shared_ptr<ml::MultiArray> sortformerOutput(const ml::DictionaryFeatureProvider& output, const std::string& name,
                                                 ml::DataType type) {
    for (const auto& candidate : {name + "_out", name}) {
        auto array = output.multiArrayValue(candidate);
        if (array && array->dataType() == type) return array;
    }
    return nullptr;
}

std::vector<float> sortformerFloats(const ml::MultiArray& array) {
    std::vector<float> values(static_cast<std::size_t>(array.count()));
    // The fast path reads the memory as float, so the array must be float32; sortformerOutput()
    // has checked this for the arrays passed here. An array with gaps between its elements is read
    // by logical index instead, which keeps the padding out of the result.
    if (array.isContiguous()) {
        const float* data = array.data<float>();
        std::copy(data, data + array.count(), values.begin());
    } else {
        for (std::int64_t i = 0; i < array.count(); ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    }
    return values;
}
}  // namespace

// Allocates the six model inputs once, with shapes fixed by the config, so that later runs only
// rewrite their contents. The config must therefore describe the same model that is passed in. The
// duration is just stored, as measured by the load method.
SortformerModels::SortformerModels(const SortformerConfig& config, std::shared_ptr<const ml::Model> model,
                                   double duration)
    : mainModel(std::move(model)), compilationDuration(duration), memoryOptimizer(std::make_shared<ANEMemoryOptimizer>()) {
    chunkArray = memoryOptimizer->createAlignedArray({1, config.chunkMelFrames(), config.melFeatures},
                                                     ml::DataType::float32);
    fifoArray = memoryOptimizer->createAlignedArray({1, config.fifoLen, config.preEncoderDims}, ml::DataType::float32);
    spkcacheArray =
        memoryOptimizer->createAlignedArray({1, config.spkcacheLen, config.preEncoderDims}, ml::DataType::float32);
    chunkLengthArray = memoryOptimizer->createAlignedArray({1}, ml::DataType::int32);
    fifoLengthArray = memoryOptimizer->createAlignedArray({1}, ml::DataType::int32);
    spkcacheLengthArray = memoryOptimizer->createAlignedArray({1}, ml::DataType::int32);
}

SortformerModels::MainModelOutput SortformerModels::runMainModel(std::span<const float> chunk,
                                                                 std::int64_t chunkLength,
                                                                 std::span<const float> spkcache,
                                                                 std::int64_t spkcacheLength,
                                                                 std::span<const float> fifo, std::int64_t fifoLength,
                                                                 const SortformerConfig& /*config*/) const {
    // The whole array is rewritten: copied values, zeros after them.
    const auto fill = [](std::span<const float> values, ml::MultiArray& array) {
        // Values beyond the capacity of the array are dropped, which keeps the copy within bounds.
        // For a 10-element array, 12 values are cut to the first 10, while 7 values are followed
        // by three zeros.
        ANEMemoryOptimizer::optimizedCopy(values.first(std::min<std::size_t>(values.size(), static_cast<std::size_t>(array.count()))),
                                          array, 0, true);
    };
    fill(chunk, *chunkArray);
    fill(fifo, *fifoArray);
    fill(spkcache, *spkcacheArray);
    // The arrays keep their full shape whatever the input, so these counts are what separates real
    // frames from zero padding. They count frames, not floats, and are narrowed to the 32-bit type
    // of the arrays.
    chunkLengthArray->data<std::int32_t>()[0] = static_cast<std::int32_t>(chunkLength);
    fifoLengthArray->data<std::int32_t>()[0] = static_cast<std::int32_t>(fifoLength);
    spkcacheLengthArray->data<std::int32_t>()[0] = static_cast<std::int32_t>(spkcacheLength);

    const ml::DictionaryFeatureProvider input(ml::FeatureDictionary{{"chunk", chunkArray},
                                                                    {"chunk_lengths", chunkLengthArray},
                                                                    {"spkcache", spkcacheArray},
                                                                    {"spkcache_lengths", spkcacheLengthArray},
                                                                    {"fifo", fifoArray},
                                                                    {"fifo_lengths", fifoLengthArray}});
    const auto output = mainModel->prediction(input);
    MainModelOutput result;
    const auto preds = sortformerOutput(output, "speaker_preds", ml::DataType::float32);
    if (!preds) throw SortformerError::inferenceFailed("Missing speaker_preds or speaker_preds_out");
    result.predictions = sortformerFloats(*preds);

    // An optional keeps a reported length of 0, which is a valid answer, apart from an output that
    // is absent. An array with the wrong type or no elements is passed over in favour of the
    // second name.
    std::optional<std::int64_t> length;
    for (const auto& name : {"chunk_pre_encoder_lengths_out", "chunk_pre_encoder_lengths"}) {
        const auto array = output.multiArrayValue(name);
        if (array && array->dataType() == ml::DataType::int32 && array->count() > 0) {
            length = static_cast<std::int64_t>(array->value(0));
            break;
        }
    }
    if (!length) {
        throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    }
    result.chunkLength = *length;
    const auto embeddings = sortformerOutput(output, "chunk_pre_encoder_embs", ml::DataType::float32);
    if (!embeddings) throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_embs_out");
    result.chunkEmbeddings = sortformerFloats(*embeddings);
    return result;
}

// All or nothing: one key that is absent or not a plain integer makes the whole result nullopt, so
// a caller never sees a partly filled config.
std::optional<SortformerModels::EmbeddedConfig> SortformerModels::embeddedConfig() const {
    const auto& metadata = mainModel->modelDescription().creatorDefinedMetadata;
    std::int64_t values[5] = {};
    // The order here must match the field order of EmbeddedConfig, because the values are handed
    // over by position at the end.
    const char* keys[5] = {"chunk_len", "chunk_left_context", "chunk_right_context", "fifo_len", "spkcache_len"};
    for (int i = 0; i < 5; ++i) {
        const auto found = metadata.find(keys[i]);
        if (found == metadata.end()) return std::nullopt;
        const auto value = sortformerMetadataInteger(found->second);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return EmbeddedConfig{values[0], values[1], values[2], values[3], values[4]};
}

std::optional<std::uint64_t> SortformerModels::physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which must be caught before the conversion to unsigned would
    // turn it into a huge size. As an example, 2097152 pages of 4096 bytes make 8 GiB.
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// Gives cpuOnly only when three things hold together: a high-context variant, fp16 precision and
// less than 8 GiB of memory. An unset variant or an unknown memory size leads to all. The probe,
// when set, replaces the system query.
ml::ComputeUnits SortformerModels::recommendedComputeUnits(const SortformerConfig& config,
                                                           const MemoryProbe& physicalMemory) {
    using Variant = SortformerConfig::Variant;
    if (!config.modelVariant || config.precision != SortformerConfig::ModelPrecision::fp16 ||
        (*config.modelVariant != Variant::highContextV2 && *config.modelVariant != Variant::highContextV2_1)) {
        return ml::ComputeUnits::all;
    }
    const auto bytes = physicalMemory ? physicalMemory() : physicalMemoryBytes();
    if (!bytes) return ml::ComputeUnits::all;
    // Bytes are divided by 2^30, so 6442450944 gives 6.0 and falls back to the CPU, while exactly
    // 8.0 still gets all units.
    const double gib = static_cast<double>(*bytes) / 1073741824.0;
    if (gib >= 8.0) return ml::ComputeUnits::all;
    const std::string variant = *config.modelVariant == Variant::highContextV2 ? "highContextV2" : "highContextV2_1";
    sortformerModelsLog().warning(
        "Loading large fp16 " + variant + " head on a " + sortformerFormat("%.1f", gib) +
        "GB device with .cpuOnly to avoid the multi-minute ANE compile hang (issue #726). Use "
        "SortformerConfig.precision = .palettized for an ANE-friendly ~330MB build, or pass computeUnits "
        "explicitly to override.");
    return ml::ComputeUnits::cpuOnly;
}

ml::ModelConfiguration SortformerModels::defaultConfiguration() {
    ml::ModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits =
        environmentValue("CI").has_value() ? ml::ComputeUnits::cpuAndNeuralEngine : ml::ComputeUnits::all;
    return configuration;
}

SortformerModels SortformerModels::load(const SortformerConfig& config, const std::filesystem::path& mainModelPath,
                                        std::optional<ml::ComputeUnits> computeUnits) {
    const auto& log = sortformerModelsLog();
    log.info("Loading Sortformer models from local paths (combined pipeline mode)");
    const auto start = std::chrono::steady_clock::now();
    log.info("Compiling main model...");
    ml::ModelConfiguration configuration;
    // Units passed by the caller win over the recommendation. The configuration starts out plain
    // rather than from defaultConfiguration(), so the low-precision setting made there does not
    // apply here.
    configuration.computeUnits = computeUnits.value_or(recommendedComputeUnits(config));
    std::shared_ptr<const ml::Model> model = ml::Model::load(mainModelPath, configuration);
    log.info("Loaded main Sortformer model (computeUnits=" +
             std::to_string(static_cast<std::int32_t>(configuration.computeUnits)) + ")");
    const double duration = sortformerSecondsSince(start);
    log.info("Models loaded in " + sortformerFormat("%.2f", duration) + "s");
    return {config, std::move(model), duration};
}

SortformerModels SortformerModels::loadFromHuggingFace(const SortformerConfig& config,
                                                       const std::optional<std::filesystem::path>& cacheDirectory,
                                                       std::optional<ml::ComputeUnits> computeUnits,
                                                       const ProgressHandler& progressHandler) {
    const auto& log = sortformerModelsLog();
    log.info("Loading Sortformer models from HuggingFace...");
    const auto start = std::chrono::steady_clock::now();
    const auto directory = cacheDirectory ? *cacheDirectory : applicationSupportDirectory() / "Ombrisonic" / "Models";
    // The variant is part of what selects the file name, so a config without one has to fail here,
    // before anything is downloaded.
    if (!config.modelVariant) throw SortformerError::modelLoadFailed("Unsupported Sortformer configuration");
    const std::string fileName = ModelNames::Sortformer::fileName(*config.modelVariant, config.precision);
    log.info("Downloading Sortformer models from HuggingFace from bundle: " + fileName + "...");
    const auto units = computeUnits.value_or(recommendedComputeUnits(config));
    auto models = ModelHub::loadModels(Repo::sortformer, {fileName}, directory, units, std::nullopt,
                                       DownloadConfig::defaultConfig(), progressHandler);
    const auto found = models.find(fileName);
    // The entry must exist and also hold a model, since the constructor stores the pointer
    // unchecked and runMainModel() dereferences it.
    if (found == models.end() || !found->second) {
        throw SortformerError::modelLoadFailed("Failed to load Sortformer models from HuggingFace");
    }
    // The clock started before ModelHub was called, so this duration also includes any time spent
    // downloading.
    const double duration = sortformerSecondsSince(start);
    log.info("Sortformer models loaded from HuggingFace in " + sortformerFormat("%.2f", duration) + "s");
    return {config, found->second, duration};
}

}  // namespace ombrisonic
