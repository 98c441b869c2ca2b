/*
 * Loads a diarization model with its binary side assets and runs it one chunk at a time, giving
 * back plain float vectors. Loading picks the model file, reads the silence embedding and, for a
 * split graph, a projection matrix, and hands them to the constructor, which allocates the input
 * arrays and output buffers once. Both run methods then overwrite those arrays, call the shared
 * prediction helper and copy the results out. Since the arrays belong to the object and not to a
 * call, two runs on one object must not overlap. The config given to a run must match the one used
 * for construction, because the array shapes are fixed there.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Models.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"

#include <cblas.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

const AppLogger& nemotron3ModelsLog() {
    static const AppLogger logger("Nemotron3Models");
    return logger;
}

// Moves the mark forward to the same instant it measured to, so successive calls yield adjacent
// intervals without a gap or overlap between them.
double nemotron3Since(std::chrono::steady_clock::time_point& mark) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

// The copy is clamped to the array's element count, so input longer than the array is cut instead
// of being written past its end.
void nemotron3Fill(std::span<const float> values, ml::MultiArray& array) {
    const auto n = std::min<std::size_t>(values.size(), static_cast<std::size_t>(array.count()));
    ANEMemoryOptimizer::optimizedCopy(values.first(n), array, 0, true);
}

// An empty result means the file could not be opened. An empty file still yields an empty vector,
// so callers have to check the size themselves.
std::optional<std::vector<char>> nemotron3ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Four bytes make one float and a remainder of one to three bytes is dropped: 2049 bytes give 512
// values, 2044 give 511.
std::vector<float> nemotron3LittleEndianFloats(const std::vector<char>& bytes) {
    std::vector<float> values(bytes.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits = 0;
        // Starts from the highest byte, which makes the result independent of the host's byte
        // order. Bytes 00 00 80 3F build 0x3F800000, which is 1.0. The cast to unsigned char stops
        // bytes above 0x7F from being sign-extended into the upper bits.
        for (int b = 3; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(bytes[i * 4 + static_cast<std::size_t>(b)]);
        // Copying the bits avoids the undefined behaviour of reading an integer through a float
        // pointer.
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    return values;
}
}  // namespace

// Allocates what the run methods reuse. The model has to be stored before the body runs, because
// makeOutputBacking reads the output types from it.
Nemotron3Models::Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<const ml::Model> model,
                                 std::vector<float> silenceEmbedding,
                                 std::optional<std::vector<float>> preEncodeProjection, double compilationDuration)
    : model_(std::move(model)),
      silenceEmbedding_(std::make_shared<const std::vector<float>>(std::move(silenceEmbedding))),
      compilationDuration_(compilationDuration),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()),
      options_(std::make_shared<ml::PredictionOptions>()) {
    // Stays null for a model without a projection, which is one of the conditions runSplit tests
    // before it starts.
    if (preEncodeProjection) {
        preEncodeProjection_ = std::make_shared<const std::vector<float>>(std::move(*preEncodeProjection));
    }
    const std::int64_t S = config.numSpeakers;
    const std::int64_t D = config.preEncoderDims;
    chunkArray_ = memoryOptimizer_->createAlignedArray({1, config.chunkMelFrames(), config.melFeatures},
                                                       ml::DataType::float32);
    spkcacheArray_ = memoryOptimizer_->createAlignedArray({1, config.spkcacheLen, D}, ml::DataType::float32);
    fifoArray_ = memoryOptimizer_->createAlignedArray({1, config.fifoLen, D}, ml::DataType::float32);
    // The length arrays tell the model how many leading rows of the fixed-size inputs hold real
    // data, since the shapes themselves do not change between calls.
    chunkLengthArray_ = memoryOptimizer_->createAlignedArray({1}, ml::DataType::int32);
    spkcacheLengthArray_ = memoryOptimizer_->createAlignedArray({1}, ml::DataType::int32);
    fifoLengthArray_ = memoryOptimizer_->createAlignedArray({1}, ml::DataType::int32);
    // These three arrays exist just for a split graph. In the other mode the pointers stay null
    // and runSplit refuses to work.
    if (config.splitGraph) {
        packedArray_ = memoryOptimizer_->createAlignedArray({1, config.packedFrames(), D}, ml::DataType::float32);
        attnBiasArray_ = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 1, 1, config.packedFrames()},
                                                          ml::DataType::float32);
        outputMaskArray_ = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, config.packedFrames(), 1},
                                                            ml::DataType::float32);
    }
    // Output buffers cover the full packed length, not the number of rows in use. With 541 packed
    // rows, an upsampling factor of 8 and 8 speakers they hold 541 x 8 and 4328 x 8 values.
    predsBacking_ = makeOutputBacking("speaker_preds", {1, config.packedFrames(), S});
    hiresBacking_ = makeOutputBacking("speaker_preds_10ms", {1, config.packedFrames() * config.upsampleFactor, S});
    // The options hold the same arrays as the members, so results written into these buffers can
    // be read through the members afterwards.
    options_->outputBackings = {{"speaker_preds", predsBacking_}, {"speaker_preds_10ms", hiresBacking_}};
    // In split mode runSplit computes the chunk embeddings itself, so no buffer is registered for
    // them and embsBacking_ stays null.
    if (!config.splitGraph) {
        embsBacking_ = makeOutputBacking("chunk_pre_encode_embs", {1, config.chunkEncFrames(), D});
        options_->outputBackings.emplace("chunk_pre_encode_embs", embsBacking_);
    }
}

// The element type has to follow the model's declared output type. An output name absent from the
// description falls back to float16.
std::shared_ptr<ml::MultiArray> Nemotron3Models::makeOutputBacking(const std::string& name,
                                                                   std::vector<std::int64_t> shape) const {
    const auto& outputs = model_->modelDescription().outputDescriptionsByName;
    const auto found = outputs.find(name);
    const auto type = found != outputs.end() ? found->second.dataType : ml::DataType::float16;
    return std::make_shared<ml::MultiArray>(std::move(shape), type);
}

// Tries with the registered output buffers first and, on failure, drops them and tries once more.
// The method is const but changes the object behind options_, so the drop lasts: later calls go
// straight to a prediction without buffers and the warning is not repeated. An exception from the
// second attempt reaches the caller.
ml::DictionaryFeatureProvider Nemotron3Models::predict(const ml::FeatureProvider& input) const {
    try {
        return model_->prediction(input, *options_);
    } catch (const std::exception& error) {
        // With no buffers left to drop, a retry would repeat the same call, so the error is passed
        // on.
        if (options_->outputBackings.empty()) throw;
        nemotron3ModelsLog().warning(std::string("Output backings rejected (") + error.what() +
                                     "); retrying without them");
        options_->outputBackings.clear();
        return model_->prediction(input, *options_);
    }
}

// Prefers the array the prediction returned and falls back to the registered buffer when the
// output has no entry of that name. The result is null if the backing is null too.
std::shared_ptr<ml::MultiArray> Nemotron3Models::outputOrBacking(const ml::DictionaryFeatureProvider& output,
                                                                 const std::string& name,
                                                                 const std::shared_ptr<ml::MultiArray>& backing) const {
    if (auto array = output.multiArrayValue(name)) return array;
    return backing;
}

// Flattens an array to floats in logical order, whatever its strides. Float32 data with adjacent
// last-dimension elements is copied in blocks; everything else is read element by element.
std::vector<float> Nemotron3Models::readFloats(const ml::MultiArray& array) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    const auto count = array.count();
    std::vector<float> values(static_cast<std::size_t>(count));
    if (array.dataType() == ml::DataType::float32 && !shape.empty() && strides.back() == 1) {
        const float* data = array.data<float>();
        bool leadingOnes = shape.size() >= 2;
        // Tests the dimensions before the last two. If they are all 1 the array is a plain matrix,
        // and one row stride is enough to walk it.
        for (std::size_t i = 0; leadingOnes && i + 2 < shape.size(); ++i) leadingOnes = shape[i] == 1;
        if (leadingOnes) {
            const auto rows = shape[shape.size() - 2];
            const auto columns = shape.back();
            const auto rowStride = strides[strides.size() - 2];
            for (std::int64_t r = 0; r < rows; ++r) {
                // The source advances by the row stride and the target by the column count, which
                // removes padding between rows. With 8 columns and a row stride of 16, row 2 is
                // read from offset 32 and stored at offset 16.
                std::copy(data + r * rowStride, data + r * rowStride + columns, values.begin() + r * columns);
            }
            return values;
        }
        // Reached for one-dimensional arrays or for leading dimensions above 1. A single copy is
        // correct here just when the strides leave no gaps.
        if (strides == ml::denseStrides(shape)) {
            std::copy(data, data + count, values.begin());
            return values;
        }
    }
    // Handles the remaining types, such as float16, and layouts with gaps, at the cost of one
    // lookup per element.
    for (std::int64_t i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    return values;
}

// Runs the model that takes chunk, cache and FIFO as separate inputs and returns the chunk
// embeddings as an output of its own. The state is read but not changed;
// Nemotron3StateUpdater::update advances it from the returned values.
Nemotron3Models::Output Nemotron3Models::run(std::span<const float> chunk, std::int64_t chunkLength,
                                             const Nemotron3StreamingState& state,
                                             const Nemotron3Config& config) const {
    auto mark = std::chrono::steady_clock::now();
    Output out;
    nemotron3Fill(chunk, *chunkArray_);
    nemotron3Fill(state.spkcache, *spkcacheArray_);
    nemotron3Fill(state.fifo, *fifoArray_);
    chunkLengthArray_->data<std::int32_t>()[0] = static_cast<std::int32_t>(chunkLength);
    spkcacheLengthArray_->data<std::int32_t>()[0] = static_cast<std::int32_t>(state.spkcacheLength);
    fifoLengthArray_->data<std::int32_t>()[0] = static_cast<std::int32_t>(state.fifoLength);
    const ml::DictionaryFeatureProvider input(ml::FeatureDictionary{{"chunk", chunkArray_},
                                                                    {"chunk_lengths", chunkLengthArray_},
                                                                    {"spkcache", spkcacheArray_},
                                                                    {"spkcache_lengths", spkcacheLengthArray_},
                                                                    {"fifo", fifoArray_},
                                                                    {"fifo_lengths", fifoLengthArray_}});
    out.inputPrepSeconds = nemotron3Since(mark);
    const auto output = predict(input);
    out.predictSeconds = nemotron3Since(mark);
    const auto preds = outputOrBacking(output, "speaker_preds", predsBacking_);
    const auto hires = outputOrBacking(output, "speaker_preds_10ms", hiresBacking_);
    const auto embs = outputOrBacking(output, "chunk_pre_encode_embs", embsBacking_);
    // The constructor creates the two prediction buffers in both modes, so those results cannot be
    // null. The embedding buffer is missing in split mode, hence the check before it is
    // dereferenced.
    if (!embs) throw Nemotron3Error::inferenceFailed("Missing chunk_pre_encode_embs output");
    out.predictions = readFloats(*preds);
    out.highResPredictions = readFloats(*hires);
    out.chunkEmbeddings = readFloats(*embs);
    // Rounds up so that a partly filled group of mel frames still counts as a row. With a factor
    // of 8, 100 mel frames give (100 + 7) / 8 = 13.
    out.chunkLength = (chunkLength + config.subsamplingFactor - 1) / config.subsamplingFactor;
    out.readbackSeconds = nemotron3Since(mark);
    return out;
}

// Does the first projection on the CPU and then joins cache, FIFO and chunk rows without gaps into
// one input, with a bias and a mask that mark the used rows. The returned embeddings cover all R
// rows of the window, of which the first chunkLength are valid.
Nemotron3Models::Output Nemotron3Models::runSplit(std::span<const float> chunk, std::int64_t chunkLength,
                                                  const Nemotron3StreamingState& state,
                                                  const Nemotron3Config& config) const {
    if (!packedArray_ || !attnBiasArray_ || !outputMaskArray_ || !preEncodeProjection_) {
        throw Nemotron3Error::invalidState("runSplit called on a non-split configuration");
    }
    auto mark = std::chrono::steady_clock::now();
    Output out;
    const std::int64_t D = config.preEncoderDims;
    const std::int64_t R = config.chunkMelFrames() / config.subsamplingFactor;
    // A row spans eight frames of 128 mel values. The width is fixed here and in the projection
    // file, so other mel or subsampling settings would not line up with it.
    constexpr std::int64_t inner = 1024;
    // The window as R rows of 1024 (eight mel frames each), zero-padded to the full window.
    std::vector<float> window(static_cast<std::size_t>(R * inner), 0.0F);
    std::copy_n(chunk.begin(), std::min<std::size_t>(chunk.size(), window.size()), window.begin());
    out.chunkEmbeddings.assign(static_cast<std::size_t>(R * D), 0.0F);
    // Multiplies the R x 1024 window by the 1024 x D projection, both row-major, into R x D
    // embeddings. The projection must therefore hold 1024 * D floats.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(R), static_cast<int>(D),
                static_cast<int>(inner), 1.0F, window.data(), static_cast<int>(inner), preEncodeProjection_->data(),
                static_cast<int>(D), 0.0F, out.chunkEmbeddings.data(), static_cast<int>(D));
    // Three valid mel frames still give one row. The cap at R keeps the copy below from reading
    // past the computed embeddings.
    const std::int64_t E = std::min((chunkLength + config.subsamplingFactor - 1) / config.subsamplingFactor, R);

    float* packed = packedArray_->data<float>();
    const std::int64_t P = config.packedFrames();
    std::int64_t n = 0;
    // Appends rows at position n and moves n on. It does no bounds check, so cache, FIFO and chunk
    // rows together must fit in P.
    const auto put = [&](const float* rows, std::int64_t count) {
        std::copy(rows, rows + count * D, packed + n * D);
        n += count;
    };
    // The order cache, FIFO, chunk is a contract with the state updater, which finds a chunk's
    // predictions at row spkcacheLength + fifoLength.
    put(state.spkcache.data(), state.spkcacheLength);
    put(state.fifo.data(), state.fifoLength);
    put(out.chunkEmbeddings.data(), E);
    // The array still holds rows from the previous call, so the unused tail has to be cleared.
    std::fill(packed + n * D, packed + P * D, 0.0F);
    float* bias = attnBiasArray_->data<float>();
    float* mask = outputMaskArray_->data<float>();
    for (std::int64_t i = 0; i < P; ++i) {
        // Used rows get bias 0 and mask 1, the rest -30000 and 0. With n = 1, row 0 is open and
        // rows from 1 on are shut out.
        bias[i] = i < n ? 0.0F : -30000.0F;
        mask[i] = i < n ? 1.0F : 0.0F;
    }
    const ml::DictionaryFeatureProvider input(ml::FeatureDictionary{
        {"packed", packedArray_}, {"attn_bias", attnBiasArray_}, {"output_mask", outputMaskArray_}});
    out.inputPrepSeconds = nemotron3Since(mark);
    const auto output = predict(input);
    out.predictSeconds = nemotron3Since(mark);
    out.predictions = readFloats(*outputOrBacking(output, "speaker_preds", predsBacking_));
    out.highResPredictions = readFloats(*outputOrBacking(output, "speaker_preds_10ms", hiresBacking_));
    out.chunkLength = E;
    out.readbackSeconds = nemotron3Since(mark);
    return out;
}

// One directory serves as both the model's folder and the folder of the binary assets.
Nemotron3Models Nemotron3Models::load(const Nemotron3Config& config, const std::filesystem::path& directory,
                                      ml::ComputeUnits computeUnits) {
    return loadModel(config, directory / config.modelFileName, directory, computeUnits);
}

// Finds and loads the model first, then the assets, and throws modelLoadFailed at the first thing
// missing or wrongly sized, so a returned object has all that its mode needs.
Nemotron3Models Nemotron3Models::loadModel(const Nemotron3Config& config, const std::filesystem::path& modelLocation,
                                           const std::filesystem::path& assetFolder, ml::ComputeUnits computeUnits) {
    const auto start = std::chrono::steady_clock::now();
    ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    // A compiled folder and its package name the same runnable file here.
    auto package = modelLocation;
    package.replace_extension(".mlpackage");
    // The path is taken by value, so changing the extension leaves the caller's path as it was.
    const auto runnable = [](std::filesystem::path p) { return p.replace_extension(".onnx"); };
    std::shared_ptr<const ml::Model> model;
    // For a name ending in .mlmodelc, either that path or its .onnx sibling is enough. The
    // .mlpackage is tried just when both are absent.
    if (std::filesystem::exists(runnable(modelLocation)) || std::filesystem::exists(modelLocation)) {
        model = ml::Model::load(modelLocation, configuration);
    } else if (std::filesystem::exists(package)) {
        model = ml::Model::load(package, configuration);
    } else {
        throw Nemotron3Error::modelLoadFailed("Neither " + config.modelFileName + " nor its .mlpackage found at " +
                                              modelLocation.parent_path().string());
    }
    const auto silenceBytes = nemotron3ReadFile(assetFolder / ModelNames::Nemotron3::silenceEmbeddingFile);
    if (!silenceBytes) {
        throw Nemotron3Error::modelLoadFailed("Missing learnable_sil_emb.bin in " + assetFolder.string());
    }
    auto silence = nemotron3LittleEndianFloats(*silenceBytes);
    // The count is compared after conversion to floats, so one to three stray bytes at the end of
    // the file do not cause a refusal.
    if (static_cast<std::int64_t>(silence.size()) != config.preEncoderDims) {
        throw Nemotron3Error::modelLoadFailed("learnable_sil_emb.bin has " + std::to_string(silence.size()) +
                                              " floats, expected " + std::to_string(config.preEncoderDims));
    }
    std::optional<std::vector<float>> projection;
    if (config.splitGraph) {
        const auto bytes = nemotron3ReadFile(assetFolder / ModelNames::Nemotron3::preEncodeProjectionFile);
        // 1024 x 512 floats of 4 bytes are 2097152 bytes. This check is on bytes and exact, so a
        // file that is off by a single byte is refused.
        if (!bytes || bytes->size() != 2097152U) {
            throw Nemotron3Error::modelLoadFailed(
                "Split-graph mode requires pre_encode_proj_t.bin ([1024,512] fp32) in " + assetFolder.string());
        }
        projection = nemotron3LittleEndianFloats(*bytes);
    }
    // Covers loading the model and reading the assets, but not the array allocation in the
    // constructor.
    const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", duration);
    nemotron3ModelsLog().info(std::string("Loaded Nemotron 3 diarization model in ") + text + "s");
    return {config, std::move(model), std::move(silence), std::move(projection), duration};
}

}  // namespace ombrisonic
